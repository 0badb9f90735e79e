#pragma once
// Registers the telemetry library's classes with host::ClassRegistry (see registerCoreClasses).
void registerTelemetryClasses();
