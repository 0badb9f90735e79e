#pragma once
// Registers the station library's classes with host::ClassRegistry, so that higher libraries (the
// home screen's tiles and menus) make them by name. The application's main library calls it once at
// start-up.
void registerStationClasses();
