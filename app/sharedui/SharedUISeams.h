#pragma once
// The seam the shared UI implements (app/core/AppSeam.h lists them all): its overlays as the request
// layer's VeltraRequestOverlays. The application installs it once at start-up.
void installSharedUISeams();
