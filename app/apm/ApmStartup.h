#pragma once
// Start-up of the request-monitoring component and the request fingerprint.
#include <cstdint>

// Installs the "nuvra" fingerprint as the request layer's VeltraRequestFingerprint (once, before the
// first request).
void installRequestFingerprint();
// Puts the monitoring interceptor first in every HTTP client (the shared one included) and starts the
// component as "Veltra-iOS" with state 2 for production (server state 1) and 1 otherwise. Call once,
// early in start-up, before other clients are made; a second call only restarts the component with
// the state given.
void installRequestMonitoring(std::uint64_t serverState);
