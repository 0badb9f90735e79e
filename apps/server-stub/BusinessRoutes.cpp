#include "BusinessRoutes.h"

#include "StubServer.h"

namespace stub {

void installBusinessRoutes(StubServer& stub)
{
    // A liveness probe for scripts and tests.
    stub.routeFixture("GET", "/health", "health");
}

} // namespace stub
