/*
 * Registers the collection services' routes, each answered by its telemetry fixture.
 */
#include "TelemetryRoutes.h"

#include "StubServer.h"

namespace stub {

void installTelemetryRoutes(StubServer& stub)
{
    // The token may hold only letters, digits and hyphens; other tokens match no route here.
    stub.routeFixture("POST", R"(/open-apis/bot/v2/hook/[A-Za-z0-9-]+)", "telemetry/chat_webhook");
    stub.routeFixture("POST", "/trace/log/?", "telemetry/analytics");
    stub.routeFixture("POST", "/frontapilog", "telemetry/monitoring");
    stub.routeFixture("POST", R"(/api/[0-9]+/crash-report/?)", "telemetry/crash");
}

} // namespace stub
