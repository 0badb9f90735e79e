// A burst of stations on the station link: all let in, each answered.
#include "StationTestSupport.h"

#include <gtest/gtest.h>

using namespace stationtest;

namespace {

TEST(StationManyConnectionsTest, TwoHundredStationsConnectAtOnceAndEachGetsItsReply)
{
    host::ScopedAppEnvironment env;
    auto& server = startedServer();
    constexpr int kStations = 200;
    std::vector<std::unique_ptr<StationClient>> stations;
    for (int i = 0; i < kStations; ++i) {
        auto station = std::make_unique<StationClient>();
        auto connected = station->connect("127.0.0.1", server.port());
        ASSERT_TRUE(connected.ok()) << i << ": " << connected.error().reason;
        stations.push_back(std::move(station));
    }
    // Every station its own serial number: the replies go to every station, and each finds its own.
    for (int i = 0; i < kStations; ++i)
        ASSERT_TRUE(stations[static_cast<std::size_t>(i)]->send(10000, {}, static_cast<std::uint16_t>(i + 1)).ok()) << i;
    for (int i = 0; i < kStations; ++i) {
        SCOPED_TRACE(i);
        auto& station = *stations[static_cast<std::size_t>(i)];
        auto reply = station.readReply(10000, static_cast<std::uint16_t>(i + 1), host::Seconds(10));
        ASSERT_TRUE(reply.ok()) << reply.error().reason;
        EXPECT_EQ(reply->header.mResult, 1);
        station.pending().clear();
    }
    EXPECT_EQ(server.connectionCount(), static_cast<std::size_t>(kStations));
    stations.clear();
    EXPECT_TRUE(pumpUntil(env, [&] { return server.connectionCount() == 0; }, host::Seconds(10)));
}

} // namespace
