#pragma once
// The registration of every class the application makes by name, and the installation of the
// implementations that libraries above lend to the ones below them (AppSeam). Both run once, before
// the start-up sequence (static initialisers would be dropped from the static libraries).
#include <string>
#include <vector>

void registerApplicationClasses();
// Installs every seam; throws std::logic_error naming the seams left without an implementation.
void installApplicationServices();
// The seams the application needs that have no implementation now (empty when it can start).
std::vector<std::string> missingApplicationSeams();
