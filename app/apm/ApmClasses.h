#pragma once
// Registers the monitoring library's classes with host::ClassRegistry (called once by the
// application's main library at start-up).
void registerApmClasses();
