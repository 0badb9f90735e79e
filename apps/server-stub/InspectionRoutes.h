#pragma once
// The application gateway's and query gateway's requests of the inspection: the start-up chain
// (channel match, trace id, version information, model match, item codes, pre-check), the inspection
// requests (report, operator, regulatory model, mirror and station support, IMEI, SIM count,
// re-check), the engineering screen's channel list and the coverage lookup. Each answers from a
// fixture under gateway/ or query/.
namespace stub {

class StubServer;

void installInspectionRoutes(StubServer& stub);

} // namespace stub
