#pragma once
// Registers the shared UI library's screens with host::ClassRegistry, so that screens and menus of
// any library can make them by name, and installs the shared UI's overlays as the request layer's
// VeltraRequestOverlays. The application's main library calls both once at start-up (static
// initialisers would be dropped from a static library).
void registerSharedUIClasses();
void installSharedUIServices();
