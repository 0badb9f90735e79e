#include "app/core/DataManager.h"
#include "app/station/ZQQCRobotViewModel.h"
#include "app/station/ZQStationNotifications.h"

#include "host/device/Handset.h"
#include "host/foundation/AppEnvironment.h"
#include "host/foundation/DispatchQueue.h"
#include "host/foundation/NotificationCenter.h"
#include "host/net/EchoTransport.h"
#include "tests/support/LogCapture.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace {

using host::Seconds;
using nlohmann::json;

// The default phone's gateway 192.168.1.1 answers; its en0 link counters start at 5242880 received
// and 1048576 sent. The ticks run on the main queue here, so the ManualClock drives them exactly.
class PingMonitorTest : public ::testing::Test {
protected:
    host::ScopedAppEnvironment env;
    testsupport::LogCapture log;
    std::shared_ptr<ZQQCRobotViewModel> handler;

    void SetUp() override
    {
        setStationSwitch(true);
        handler = makeHandler();
    }

    static std::shared_ptr<ZQQCRobotViewModel> makeHandler()
    {
        auto h = ZQQCRobotViewModel::initWith(nullptr);
        h->bind();
        h->setMonitorQueue(std::make_shared<host::MainQueue>(host::RunLoop::main()));
        return h;
    }

    static void setStationSwitch(bool on)
    {
        DataManager::sharedInstance().setVersionInfo(
            json{{"channelParameters", {{"hasTarvoEntry", json::array({on ? "1" : "0"})}}}});
    }

    static void post(bool start)
    {
        host::NotificationCenter::defaultCenter().post(kPingGatewayNotification, nullptr, json{{"object", start}});
    }

    host::device::Handset& phone() { return host::device::Handset::current(); }
    std::size_t echoesSent() { return host::net::EchoTransport::shared()->sentCount(); }
};

TEST_F(PingMonitorTest, NoTimerWithoutTheStationSwitch)
{
    setStationSwitch(false);
    std::size_t before = echoesSent();
    post(true);
    env.advance(Seconds(1));
    EXPECT_FALSE(handler->isMonitoring());
    EXPECT_EQ(handler->pingCount(), 0);
    EXPECT_EQ(echoesSent(), before);
    EXPECT_FALSE(log.contains("开始ping了"));
}

TEST_F(PingMonitorTest, WithoutAGatewayItRetriesEveryThreeSecondsUntilOneAppears)
{
    ASSERT_TRUE(phone().apply(R"({"network": {"gateway": null}})").ok());
    post(true);
    EXPECT_EQ(log.count("get gateway failed"), 1u);
    env.advance(Seconds(2.9));
    EXPECT_EQ(log.count("get gateway failed"), 1u);
    env.advance(Seconds(0.1));
    EXPECT_EQ(log.count("get gateway failed"), 2u);
    env.advance(Seconds(3));
    EXPECT_EQ(log.count("get gateway failed"), 3u);
    EXPECT_FALSE(handler->isMonitoring());

    ASSERT_TRUE(phone().apply(R"({"network": {"gateway": "192.168.1.1"}})").ok());
    env.advance(Seconds(3));
    EXPECT_EQ(log.count("get gateway failed"), 3u);
    EXPECT_TRUE(handler->isMonitoring());
    EXPECT_EQ(handler->monitoredGateway(), "192.168.1.1");
}

TEST_F(PingMonitorTest, ANoEndsTheGatewayRetries)
{
    ASSERT_TRUE(phone().apply(R"({"network": {"gateway": null}})").ok());
    post(true);
    env.advance(Seconds(1));
    post(false);
    env.advance(Seconds(10));
    EXPECT_EQ(log.count("get gateway failed"), 1u);
    // No timer ran, so there was nothing to pause.
    EXPECT_FALSE(log.contains("ping暂停"));
}

TEST_F(PingMonitorTest, FortyNinePingsThenAReportEveryFiftyTicks)
{
    std::size_t before = echoesSent();
    post(true);
    EXPECT_TRUE(log.contains("开始ping了"));
    // Ticks at 0.0, 0.1, ..., 4.8 s: 49 pings, each answered.
    env.advance(Seconds(4.85));
    EXPECT_EQ(handler->pingCount(), 49);
    EXPECT_EQ(echoesSent() - before, 49u);
    EXPECT_FALSE(log.contains("5s 一监控："));
    // The gateway moves before the 50th tick: the report picks it up.
    ASSERT_TRUE(phone().apply(R"({"network": {"gateway": "192.168.1.254", "icmp": {"answering": ["192.168.1.254"]}}})").ok());
    env.advance(Seconds(0.1));
    EXPECT_EQ(handler->pingCount(), 0);
    EXPECT_EQ(echoesSent() - before, 49u) << "no ping on the report's tick";
    EXPECT_TRUE(log.contains("5s 一监控：状态"));
    // The traffic since the start: en0's counters as they are, less the zeros held at start.
    EXPECT_TRUE(log.contains("上行：5.00MB, 下行速度:1.00MB"));
    EXPECT_EQ(handler->monitoredGateway(), "192.168.1.254");
    // Every ping was answered: no failure logged.
    EXPECT_FALSE(log.contains("ping失败"));
}

TEST_F(PingMonitorTest, FailedPingsLogTheTrafficExceptOnEveryTenthTick)
{
    ASSERT_TRUE(phone().apply(R"({"network": {"icmp": {"gatewayAnswers": false}}})").ok());
    post(true);
    // Ticks 1..20 at 0.0 .. 1.9 s; their time-outs end at 2.0 .. 3.9 s.
    env.advance(Seconds(1.95));
    post(false);
    EXPECT_TRUE(log.contains("ping暂停"));
    env.advance(Seconds(2.5));
    EXPECT_EQ(log.count("ping失败，原因：超时； 当前连接IP地址：192.168.1.23, 网关：192.168.1.1"), 20u);
    // Ticks 10 and 20 have silent callbacks; the 18 others log the traffic (the first with all of
    // it, the rest with nothing new).
    EXPECT_EQ(log.count("上行："), 18u);
    EXPECT_EQ(log.count("上行：0B, 下行速度:0B"), 17u);
}

TEST_F(PingMonitorTest, ASecondYesRestartsWithAFreshGatewayAndKeepsTheCount)
{
    post(true);
    env.advance(Seconds(0.25)); // ticks at 0, 0.1, 0.2
    EXPECT_EQ(handler->pingCount(), 3);
    ASSERT_TRUE(phone().apply(R"({"network": {"gateway": "192.168.1.254"}})").ok());
    post(true);
    env.advance(Seconds(0.05)); // the new timer's first tick at once
    EXPECT_EQ(handler->pingCount(), 4);
    EXPECT_EQ(handler->monitoredGateway(), "192.168.1.254");
    env.advance(Seconds(0.1));
    EXPECT_EQ(handler->pingCount(), 5) << "one timer, not two";
}

TEST_F(PingMonitorTest, ReleasingTheHandlerStopsTheTicks)
{
    post(true);
    env.advance(Seconds(0.25));
    std::weak_ptr<ZQQCRobotViewModel> weak = handler;
    handler.reset();
    env.advance(Seconds(2.5)); // the pings in flight end
    EXPECT_TRUE(weak.expired());
    std::size_t before = echoesSent();
    env.advance(Seconds(1));
    EXPECT_EQ(echoesSent(), before);
}

TEST_F(PingMonitorTest, TicksRunOffTheMainThreadOnTheirOwnQueue)
{
    auto own = ZQQCRobotViewModel::initWith(nullptr);
    own->bind();
    std::size_t before = echoesSent();
    handler.reset();
    post(true);
    // The first tick comes at once on the monitor's own thread and hands its ping to the main
    // thread; the wait holds the manual clock (work in flight) while it does.
    auto inFlight = env.loop().beginExternalWork();
    ASSERT_TRUE(env.runUntil([&] { return own->pingCount() >= 1 && echoesSent() >= before + 1; }, Seconds(10)));
    inFlight.release();
    post(false);
    env.runUntilIdle();
    EXPECT_FALSE(own->isMonitoring());
}

TEST(PingMonitorUnits, ByteCountsInTheirUnit)
{
    struct Case {
        std::int32_t bytes;
        const char* text;
    };
    const Case cases[] = {{0, "0B"},           {1023, "1023B"},          {1024, "1.0KB"},        {1536, "1.5KB"},
                          {1048575, "1024.0KB"}, {1048576, "1.00MB"},    {1073741823, "1024.00MB"},
                          {1073741824, "1.000GB"}, {-5, "-5B"},          {INT32_MIN, "-2147483648B"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(ZQQCRobotViewModel::bytesToAvaiUnit(c.bytes), c.text);
    }
}

TEST_F(PingMonitorTest, TrafficDifferencesAreTakenInThirtyTwoBits)
{
    auto setCounters = [&](std::uint64_t in, std::uint64_t out) {
        json patch = {{"network", {{"interfaces", json::array({{{"name", "en0"}, {"family", "link"}, {"inputBytes", in}, {"outputBytes", out}},
                                                                {{"name", "en0"}, {"family", "ipv4"}, {"address", "192.168.1.23"}}})}}}};
        ASSERT_TRUE(phone().apply(patch).ok());
    };
    setCounters(4294967000u, 2048);
    EXPECT_EQ(handler->checkNetworkflow(), "上行：-296B, 下行速度:2.0KB");
    // The received counter wrapped past 2^32: 296 + 100 bytes since.
    setCounters(100, 2048);
    EXPECT_EQ(handler->checkNetworkflow(), "上行：396B, 下行速度:0B");
    // Without an en0 link entry that is up or running there is no text.
    json down = {{"network", {{"interfaces", json::array({{{"name", "en0"}, {"family", "link"}, {"up", false}, {"running", false}}})}}}};
    ASSERT_TRUE(phone().apply(down).ok());
    EXPECT_EQ(handler->checkNetworkflow(), "");
}

} // namespace
