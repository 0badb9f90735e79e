#pragma once
// Registers the shared UI library's screens with host::ClassRegistry, so that screens and menus of
// any library can make them by name. The application's main library calls it once at start-up
// (static initialisers would be dropped from a static library).
void registerSharedUIClasses();
