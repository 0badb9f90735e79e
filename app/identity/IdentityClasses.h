#pragma once
// Registers the identity library's screens with host::ClassRegistry, so that the flows of other
// libraries open them by name, and fills the request layer's and the station link's slots for the
// report bodies and the station report request. The application's main library calls both at start-up.
void registerIdentityClasses();
// Per environment: VeltraRequestServices::reportParams and ZQStationServices' aiReport and sendAiReport.
void installIdentityServices();
