#pragma once
// The seam request monitoring implements (app/core/AppSeam.h lists them all): the "nuvra" fingerprint
// as the request layer's VeltraRequestFingerprint. The application installs it once, before the
// first request.
void installApmSeams();
