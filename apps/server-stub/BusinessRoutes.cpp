/*
 * Registers the whole business API on one stub: a health route served from the "health" fixture,
 * then the inspection, access, object-storage, report, telemetry and vendor-coverage route groups
 * in turn.
 */
#include "BusinessRoutes.h"

#include "AccessRoutes.h"
#include "InspectionRoutes.h"
#include "ObjectStorageRoutes.h"
#include "ReportRoutes.h"
#include "StubServer.h"
#include "TelemetryRoutes.h"
#include "VendorCoverageRoutes.h"

namespace stub {

void installBusinessRoutes(StubServer& stub)
{
    // A liveness probe for scripts and tests.
    stub.routeFixture("GET", "/health", "health");
    installInspectionRoutes(stub);
    installAccessRoutes(stub);
    installObjectStorageRoutes(stub);
    installReportRoutes(stub);
    installTelemetryRoutes(stub);
    installVendorCoverageRoutes(stub);
}

} // namespace stub
