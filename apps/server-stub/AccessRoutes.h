#pragma once
// The stub's checks of operator access, done for real: the authorisation QR codes (issued in the
// version information when the fixture "gateway/authorization" requires them, checked, refreshed and
// confirmed by a member of staff), the operator lookup against the staff list, and the pre-check
// match against the questions it sent.
namespace stub {

class StubServer;

void installAccessRoutes(StubServer& stub);

} // namespace stub
