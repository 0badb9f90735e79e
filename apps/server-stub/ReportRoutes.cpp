/*
 * Registers the station's AI report save route, answered by the gateway/ai_report fixture.
 */
#include "ReportRoutes.h"

#include "StubServer.h"

namespace stub {

void installReportRoutes(StubServer& stub)
{
    stub.routeFixture("POST", "/opt-app-service/+inspection/appinspection/ai-save", "gateway/ai_report");
}

} // namespace stub
