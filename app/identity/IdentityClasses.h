#pragma once
// Registers the identity library's screens with host::ClassRegistry, so that the flows of other
// libraries open them by name, and installs the report builder as the station link's ZQStationReports.
// The application's main library calls both at start-up.
void registerIdentityClasses();
void installIdentityServices();
