#pragma once
// The platform vendor's public coverage-check page as the warranty lookup meets it: a form under
// "/hk/zh/" (serial number, captcha picture with a button for a new one, two error elements, a
// submit label) whose post answers with the form and an error, or with the result page. Serials,
// validity texts, end dates and captcha answers come from the fixture "vendor/coverage".
namespace stub {

class StubServer;

void installVendorCoverageRoutes(StubServer& stub);

} // namespace stub
