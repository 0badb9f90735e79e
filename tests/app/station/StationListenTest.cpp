// The station servers on one of this machine's interfaces instead of 127.0.0.1 (stations on the local
// network). Another address of loopback stands for that interface: the interface lookup answers a
// small subnet for it, and stations connect from addresses inside and outside that subnet.
#include "StationTestSupport.h"

#include "app/core/Util.h"
#include "app/station/ZQFileManager.h"
#include "app/station/ZQRoboticServer.h"
#include "host/net/HttpClient.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

using namespace stationtest;
using host::Seconds;

namespace {

// The interface the tests pretend to listen on: 127.0.0.6/30 holds 127.0.0.4 to 127.0.0.7.
const std::string kInterfaceAddress = "127.0.0.6";

using stationtest::CheckDelegate;

class StationListenTest : public ::testing::Test {
protected:
    host::ScopedAppEnvironment env;
    testsupport::LogCapture log;
    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
    std::vector<std::string> lookedUp;

    // Listens on the test interface, whose lookup answers the given mask.
    ServerSocketManager& listeningWithMask(const std::string& netmask)
    {
        auto& server = ServerSocketManager::sharedInstance();
        server.setInterfaceLookup([this, netmask](const std::string& address) -> std::optional<host::net::InterfaceAddress> {
            lookedUp.push_back(address);
            if (address != kInterfaceAddress)
                return std::nullopt;
            return host::net::InterfaceAddress{"test0", kInterfaceAddress, netmask, false};
        });
        server.setListenAddress(kInterfaceAddress);
        server.setUsesEphemeralPort(true);
        server.setDelegate(delegate);
        server.startServer();
        EXPECT_TRUE(server.isRunning());
        return server;
    }
};

TEST_F(StationListenTest, OnAnotherInterfaceStationsComeFromItsSubnetOnly)
{
    auto& server = listeningWithMask("255.255.255.252");
    EXPECT_EQ(lookedUp, (std::vector<std::string>{kInterfaceAddress}));
    ASSERT_TRUE(server.stationInterface());
    EXPECT_EQ(server.stationInterface()->netmask, "255.255.255.252");

    struct Case {
        const char* source;
        bool served;
    };
    // 127.0.0.6/30 is 127.0.0.4 to 127.0.0.7. Being loopback no longer lets a peer in (127.0.0.1).
    const Case cases[] = {{"127.0.0.5", true}, {"127.0.0.9", false}, {"127.0.0.6", true},
                          {"127.0.0.1", false}, {"127.0.0.8", false}, {"127.0.0.7", true}};
    std::string lastServed;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        StationClient station;
        station.tcp().setSourceAddress(c.source);
        ASSERT_TRUE(station.connect(kInterfaceAddress, server.port()).ok());
        EXPECT_EQ(station.tcp().localEndpoint().address, c.source);
        if (c.served) {
            auto reply = station.request(10000);
            ASSERT_TRUE(reply.ok()) << reply.error().reason;
            EXPECT_EQ(reply->header.mResult, 1);
            lastServed = c.source;
        } else {
            // Closed at once, before a frame is read or written.
            EXPECT_TRUE(station.tcp().waitForClose(Seconds(5)));
            EXPECT_EQ(station.tcp().buffered(), 0u);
        }
    }
    ASSERT_TRUE(pumpUntil(env, [&] { return Util::stringValueForKey("PC_Client_Ip") == lastServed; }));
    EXPECT_EQ(lastServed, "127.0.0.7");
    // The refusals are logged on the socket queue, around the close.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        std::string line = std::string("refused station peer ") + c.source + ":";
        if (c.served)
            EXPECT_FALSE(log.contains(line));
        else
            EXPECT_TRUE(pumpUntil(env, [&] { return log.contains(line); }));
    }
    EXPECT_TRUE(log.contains("outside the subnet of test0 (127.0.0.6/255.255.255.252)"));
}

TEST_F(StationListenTest, TheSelfCheckComesFromTheListenAddressAndIsNoStation)
{
    // Even with a subnet of one address the self-check gets in: it connects from the listen address.
    auto& server = listeningWithMask("255.255.255.255");
    auto check = std::make_shared<CheckDelegate>();
    server.startCheckServer(check);
    ASSERT_TRUE(pumpUntil(env, [&] { return !check->events.empty(); }));
    EXPECT_EQ(check->events[0], "connect 127.0.0.6:" + std::to_string(server.port()));
    ASSERT_TRUE(pumpUntil(env, [&] { return server.hasClientRetainedSock(); }));
    env.runUntilIdle();
    EXPECT_EQ(delegate->states, (std::vector<int>{1}));
    EXPECT_EQ(server.getServerSocketState(), 1);
}

TEST_F(StationListenTest, AnAddressThatNoInterfaceHoldsIsNotListenedOn)
{
    auto& server = ServerSocketManager::sharedInstance();
    server.setInterfaceLookup([](const std::string&) { return std::optional<host::net::InterfaceAddress>(); });
    server.setListenAddress(kInterfaceAddress);
    server.setUsesEphemeralPort(true);
    server.startServer();
    EXPECT_FALSE(server.isRunning());
    EXPECT_EQ(server.getServerSocketState(), 4);
    EXPECT_TRUE(log.contains("socket错误：Error starting server: no interface of this machine has the address 127.0.0.6"));

    // Back on 127.0.0.1 the simulated phone's rules hold again, whatever the lookup says.
    server.setListenAddress("127.0.0.1");
    server.startServer();
    EXPECT_TRUE(server.isRunning());
    EXPECT_FALSE(server.stationInterface());
    EXPECT_TRUE(server.acceptsPeer("127.0.0.9"));
    EXPECT_TRUE(server.acceptsPeer("192.168.1.77"));
}

TEST_F(StationListenTest, StationsAreGivenTheAddressThatReachesTheServers)
{
    // On 127.0.0.1 the servers stand for the simulated phone: stations hear of its Wi-Fi address
    // (en0 of the default profile) and the file server's fixed port.
    EXPECT_EQ(ServerSocketManager::addressForStations("127.0.0.1"), "192.168.1.23");
    EXPECT_EQ(ZQFileManager::stationFileURL("RoboticFile/1.jpg"), "http://192.168.1.23:10125/RoboticFile/1.jpg");
    EXPECT_EQ(ServerSocketManager::addressForStations(kInterfaceAddress), kInterfaceAddress);

    auto& files = ZQRoboticServer::sharedServer();
    files.setListenAddress(kInterfaceAddress);
    files.setUsesEphemeralPort(true);
    files.setup();
    ASSERT_TRUE(files.httpServer()->isRunning());
    const std::uint16_t port = files.httpServer()->listeningPort();
    EXPECT_EQ(files.checkURL(), "http://127.0.0.6:" + std::to_string(port) + "/fakeFileName");

    auto saved = ZQFileManager::saveFile("photo bytes", "jpg");
    ASSERT_TRUE(saved);
    const std::string url = ZQFileManager::stationFileURL(*saved);
    EXPECT_EQ(url, "http://127.0.0.6:" + std::to_string(port) + "/" + *saved);

    // A station fetches the file at exactly the address it was given.
    std::optional<host::net::HttpResponse> fetched;
    host::net::HttpRequest request("GET", url);
    request.headers.set("Connection", "close");
    host::net::HttpClient::shared().send(std::move(request),
                                         [&](const host::net::HttpResponse& response) { fetched = response; });
    ASSERT_TRUE(pumpUntil(env, [&] { return fetched.has_value(); }));
    ASSERT_FALSE(fetched->error) << fetched->error->description;
    EXPECT_EQ(fetched->statusCode, 200);
    EXPECT_EQ(fetched->body, "photo bytes");
}

} // namespace
