#pragma once
// The registration of every class the application makes by name, and the installation of the
// services that libraries above the core lend to the ones below them. Both run once, before the
// start-up sequence (static initialisers would be dropped from the static libraries).
void registerApplicationClasses();
void installApplicationServices();
