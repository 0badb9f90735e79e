#pragma once
// Start-up of the request-monitoring component.
#include <string>

// Puts the monitoring interceptor first in every HTTP client (the shared one included) and starts the
// component with the application name and the SDK state the application delegate decided. Call once,
// early in start-up, before other clients are made; a second call only restarts the component with
// the state given.
void installRequestMonitoring(const std::string& appName, int sdkState);
