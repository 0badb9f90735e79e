#pragma once
// A test environment with the server stub on loopback (BusinessStub.h): every business host points at
// it, and what the higher libraries lend (overlays, alerts, log upload, fingerprint, ...) are recording
// fakes.
#include "StubServer.h"

#include "app/core/Util.h"
#include "app/request/VeltraBaseApi.h"
#include "app/request/VeltraServerConfig.h"
#include "host/foundation/AppEnvironment.h"
#include "tests/app/SeamFakes.h"
#include "tests/support/BusinessStub.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

class StubTest : public ::testing::Test {
protected:
    host::ScopedAppEnvironment env;
    std::unique_ptr<stub::StubServer> server;
    std::unique_ptr<SeamFakes> fakes;

    void SetUp() override
    {
        // As the application's start-up does before anything stores a setting.
        Util::createSettingsStoreIfAbsent();
        server = std::make_unique<stub::StubServer>();
        ASSERT_TRUE(serveBusiness(*server));
        fakes = std::make_unique<SeamFakes>();
    }

    void TearDown() override
    {
        if (server)
            server->stop();
    }

    // Starts the request and runs the loop until one callback has run; true for the success callback.
    bool run(const std::shared_ptr<VeltraBaseApi>& api)
    {
        std::optional<bool> outcome;
        api->start([&](VeltraBaseApi&) { outcome = true; }, [&](VeltraBaseApi&) { outcome = false; });
        EXPECT_TRUE(env.runUntil([&] { return outcome.has_value(); }, host::Seconds(30)));
        return outcome.value_or(false);
    }

    // Runs the request and answers its saveResult (false when it failed in transport).
    bool runAndSave(const std::shared_ptr<VeltraBaseApi>& api) { return run(api) && api->saveResult(); }

    void setFixture(const std::string& name, const nlohmann::json& value)
    {
        auto set = server->fixtures().set(name, value);
        ASSERT_TRUE(set.ok()) << set.error().reason;
    }

    void addFault(const std::string& method, const std::string& path, stub::Fault::Kind kind, int status = 500,
                  nlohmann::json json = nullptr, double delay = 0, int times = -1)
    {
        server->faults().add(fault(method, path, kind, status, std::move(json), delay, times));
    }

    // The paths the stub saw, in order.
    std::vector<std::string> paths() const
    {
        std::vector<std::string> out;
        for (const auto& entry : server->requestLog().entries())
            out.push_back(entry.method + " " + entry.path);
        return out;
    }
};

} // namespace testsupport
