#pragma once
// The collection services around the application, as the stub plays them (each request is kept in
// the request log like any other):
//
//   POST /open-apis/bot/v2/hook/TOKEN      the group chat's bot webhook (telemetry/chat_webhook)
//   POST /trace/log/                       the usage-analytics collection (telemetry/analytics)
//   POST /frontapilog                      the request-monitoring collector (telemetry/monitoring)
//   POST /api/PROJECT/crash-report/        the crash collection (telemetry/crash)
//
// Bodies are not checked here: tests read what arrived from the request log.
namespace stub {

class StubServer;

void installTelemetryRoutes(StubServer& stub);

} // namespace stub
