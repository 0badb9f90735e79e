#pragma once
// Registers the quality-check library's screens with host::ClassRegistry, so that the home screen and
// the start-up screens open the quality-check screen by name. The application's main library calls it
// once at start-up.
void registerQualityCheckClasses();
