#pragma once
// Registers the automatic test services and detectors with host::ClassRegistry, so that the
// quality-check run creates them by the class names its items carry. The application's main library
// calls it once at start-up (static initialisers would be dropped from a static library).
void registerAutoTestClasses();
