#pragma once
// The seams of the application (app/core/AppSeam.h lists them all, with who declares and who
// implements each): installApplicationSeams() installs the main library's own (the permission helper
// for the station, the start-up steps for the delegate) and every other library's through its
// installer, once, before the start-up sequence.
#include <string>
#include <vector>

// Installs every seam; throws std::logic_error naming the seams left without an implementation.
void installApplicationSeams();
// The seams the application needs that have no implementation now (empty when it can start).
std::vector<std::string> missingApplicationSeams();
