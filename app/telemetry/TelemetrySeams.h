#pragma once
// The seams telemetry implements (app/core/AppSeam.h lists them all): the log manager as the request
// layer's VeltraLogUploader and the analytics wrapper as the inspection record's ZQUsageEvents. The
// application installs them once, before the first request.
void installTelemetrySeams();
