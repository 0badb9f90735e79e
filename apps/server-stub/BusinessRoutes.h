#pragma once
// The business's API as the stub serves it. Each group of requests adds its routes here.
namespace stub {

class StubServer;

void installBusinessRoutes(StubServer& stub);

} // namespace stub
