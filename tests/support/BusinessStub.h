#pragma once
// The business stub the suites share: a stub server on loopback answering every business route, with
// every business host pointed at it.
#include "BusinessRoutes.h"
#include "StubServer.h"

#include "app/request/VeltraServerConfig.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <utility>

namespace testsupport {

// Puts every business route on server, starts it on loopback and points every business host at it.
inline ::testing::AssertionResult serveBusiness(stub::StubServer& server)
{
    stub::installBusinessRoutes(server);
    auto port = server.start();
    if (!port.ok())
        return ::testing::AssertionFailure() << "the stub did not start: " << port.error().reason;
    if (!VeltraServerConfig::sharedInstance().setServerURLOverride(server.url()))
        return ::testing::AssertionFailure() << "the business hosts were not pointed at " << server.url();
    return ::testing::AssertionSuccess();
}

// A fault for the stub's faults(): times -1 is every request from now on; a delay holds the reply for
// that long in real time.
inline stub::Fault fault(const std::string& method, const std::string& path, stub::Fault::Kind kind, int status,
                         nlohmann::json json, double delaySeconds, int times)
{
    stub::Fault fault;
    fault.method = method;
    fault.path = path;
    fault.kind = kind;
    fault.status = status;
    fault.json = std::move(json);
    fault.delaySeconds = delaySeconds;
    fault.times = times;
    return fault;
}

} // namespace testsupport
