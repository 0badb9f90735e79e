#include "BusinessRoutes.h"

#include "InspectionRoutes.h"
#include "ObjectStorageRoutes.h"
#include "StubServer.h"
#include "TelemetryRoutes.h"

namespace stub {

void installBusinessRoutes(StubServer& stub)
{
    // A liveness probe for scripts and tests.
    stub.routeFixture("GET", "/health", "health");
    installInspectionRoutes(stub);
    installObjectStorageRoutes(stub);
    installTelemetryRoutes(stub);
}

} // namespace stub
