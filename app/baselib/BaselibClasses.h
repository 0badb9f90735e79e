#pragma once
// Registers the base library's classes with host::ClassRegistry (called once at start-up by the
// application's main library).
void registerBaselibClasses();
