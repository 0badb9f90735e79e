#pragma once
// The registration of every class the application makes by name, with the language-aware main
// bundle. It runs once, before the seams are installed and the start-up sequence runs (static
// initialisers would be dropped from the static libraries). The seams: app/main/ApplicationSeams.h.
void registerApplicationClasses();
