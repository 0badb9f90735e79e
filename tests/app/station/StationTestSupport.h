#pragma once
// Helpers of the station tests: a delegate that records what the socket server hands over, a
// started server on an ephemeral loopback port, the pairing self-check's recorder, and the
// business's servers (the log manager's uploads) on loopback.
#include "BusinessRoutes.h"
#include "StubServer.h"

#include "app/request/VeltraServerConfig.h"
#include "app/station/ServerSocketManager.h"
#include "app/station/StationCheckSocket.h"
#include "app/station/StationClient.h"
#include "app/station/ZQRoboticServer.h"
#include "host/foundation/AppEnvironment.h"
#include "tests/support/BusinessStub.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace stationtest {

// Both station servers on 127.0.0.1 with ports the system chooses, so that tests running side by
// side never meet.
inline void listenOnEphemeralLoopbackPorts()
{
    ServerSocketManager::sharedInstance().setListenAddress("127.0.0.1");
    ServerSocketManager::sharedInstance().setUsesEphemeralPort(true);
    ZQRoboticServer::sharedServer().setListenAddress("127.0.0.1");
    ZQRoboticServer::sharedServer().setUsesEphemeralPort(true);
}

// Records what the pairing self-check reports.
class CheckDelegate : public StationCheckSocketDelegate {
public:
    void socketDidConnectToHost(StationCheckSocket&, const std::string& host, std::uint16_t port) override
    {
        events.push_back("connect " + host + ":" + std::to_string(port));
    }
    void socketDidDisconnect(StationCheckSocket&, const std::optional<host::Error>& error) override
    {
        events.push_back(error ? "failed" : "closed");
    }
    std::vector<std::string> events;
};

// The server stub with every business host pointed at it; logPuts() are the log archives stored.
struct BusinessStub {
    std::unique_ptr<stub::StubServer> server = std::make_unique<stub::StubServer>();

    BusinessStub()
    {
        EXPECT_TRUE(testsupport::serveBusiness(*server));
    }
    ~BusinessStub() { server->stop(); }

    // The paths of the log archives put into object storage, in order.
    std::vector<std::string> logPuts() const
    {
        std::vector<std::string> out;
        for (const auto& entry : server->requestLog().entries())
            if (entry.method == "PUT" && entry.path.find(".zip") != std::string::npos)
                out.push_back(entry.path);
        return out;
    }
};

struct ReceivedCommand {
    TestHeader header;
    std::optional<std::string> payload;
    bool onMainThread = false;
};

class RecordingDelegate : public ServerSocketManagerDelegate {
public:
    void onReceiveCommands(const TestHeader& header, const std::optional<std::string>& payload) override
    {
        commands.push_back({header, payload, host::RunLoop::main().isCurrent()});
        if (reply)
            reply(header, payload);
    }
    void onBindSuccess() override { states.push_back(1); }
    void onClientConnect() override { states.push_back(2); }
    void onClientDisconnect() override { states.push_back(3); }
    void onServerClosed() override { states.push_back(4); }

    std::vector<ReceivedCommand> commands;
    std::vector<int> states;
    std::function<void(const TestHeader&, const std::optional<std::string>&)> reply;
};

// Runs the main loop until pred holds, waiting in real time (at most timeout) for the work that other
// threads hand to it: the wait counts as external work in flight, so the manual clock stands still.
inline bool pumpUntil(host::ScopedAppEnvironment& env, const std::function<bool()>& pred,
                      host::Seconds timeout = host::Seconds(5))
{
    auto inFlight = env.loop().beginExternalWork();
    return env.runUntil(
        [&] {
            if (!pred())
                return false;
            inFlight.release();
            return true;
        },
        timeout);
}

// The server of the environment, started on 127.0.0.1 with an ephemeral port.
inline ServerSocketManager& startedServer()
{
    auto& server = ServerSocketManager::sharedInstance();
    server.setUsesEphemeralPort(true);
    server.startServer();
    EXPECT_TRUE(server.isRunning());
    return server;
}

inline std::unique_ptr<StationClient> connectedStation(ServerSocketManager& server)
{
    auto client = std::make_unique<StationClient>();
    auto connected = client->connect("127.0.0.1", server.port());
    EXPECT_TRUE(connected.ok()) << (connected.ok() ? "" : connected.error().reason);
    return client;
}

// Runs the main loop until the station has received a frame that matches, and takes it out of the
// station's pending frames; nothing after timeout (real time).
inline std::optional<StationFrame> awaitFrame(host::ScopedAppEnvironment& env, StationClient& station,
                                              const std::function<bool(const StationFrame&)>& matches,
                                              host::Seconds timeout = host::Seconds(5))
{
    std::optional<StationFrame> found;
    auto take = [&] {
        auto& pending = station.pending();
        for (auto it = pending.begin(); it != pending.end(); ++it) {
            if (matches(*it)) {
                found = std::move(*it);
                pending.erase(it);
                return true;
            }
        }
        return false;
    };
    pumpUntil(
        env,
        [&] {
            if (take())
                return true;
            station.poll(host::Seconds(0.002));
            return take();
        },
        timeout);
    return found;
}

inline std::optional<StationFrame> awaitReply(host::ScopedAppEnvironment& env, StationClient& station,
                                              std::int16_t commandId, std::uint16_t serial)
{
    return awaitFrame(env, station, [&](const StationFrame& f) {
        return f.header.mCommandId == commandId && f.header.serialNumber() == serial;
    });
}

// Proves that a command got no answer: two heartbeats go through (the main loop runs in between,
// so whatever the command caused has been written before the second heartbeat's reply).
inline bool noReplyTo(host::ScopedAppEnvironment& env, StationClient& station, std::int16_t commandId, std::uint16_t serial)
{
    for (int round = 0; round < 2; ++round) {
        auto hb = station.send(10000);
        if (!hb || !awaitReply(env, station, 10000, *hb))
            return false;
        env.runUntilIdle();
    }
    station.poll(host::Seconds(0.002));
    for (const auto& f : station.pending())
        if (f.header.mCommandId == commandId && f.header.serialNumber() == serial)
            return false;
    return true;
}

inline nlohmann::json bodyOf(const StationFrame& frame)
{
    if (!frame.body)
        return nullptr;
    return nlohmann::json::parse(*frame.body, nullptr, false);
}

} // namespace stationtest
