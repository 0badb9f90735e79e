#pragma once
// Registers the core library's classes with host::ClassRegistry, so that higher libraries and the
// station can make them by name. The application's main library calls it once at start-up (static
// initialisers would be dropped from a static library).
void registerCoreClasses();
