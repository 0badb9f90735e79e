#pragma once
// The seam the identity library implements (app/core/AppSeam.h lists them all): the report builder as
// the station link's ZQStationReports. The application installs it once at start-up.
void installIdentitySeams();
