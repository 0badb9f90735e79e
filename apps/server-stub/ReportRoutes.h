#pragma once
// The report requests that end an inspection besides create-report: the station's AI report.
namespace stub {

class StubServer;

void installReportRoutes(StubServer& stub);

} // namespace stub
