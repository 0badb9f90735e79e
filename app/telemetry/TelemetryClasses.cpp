/*
 * Registers the three telemetry screens with the shared class registry, each under its class name
 * and the kind "screen".
 */
#include "app/telemetry/TelemetryClasses.h"

#include "app/telemetry/ZQErrorReportViewController.h"
#include "app/telemetry/ZQLogViewController.h"
#include "app/telemetry/ZQRequestLogViewController.h"
#include "host/foundation/ClassRegistry.h"

void registerTelemetryClasses()
{
    auto& registry = host::ClassRegistry::shared();
    registry.registerClass<ZQErrorReportViewController>("ZQErrorReportViewController", "screen");
    registry.registerClass<ZQLogViewController>("ZQLogViewController", "screen");
    registry.registerClass<ZQRequestLogViewController>("ZQRequestLogViewController", "screen");
}
