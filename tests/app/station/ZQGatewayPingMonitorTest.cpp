#include "app/core/DataManager.h"
#include "app/station/ZQGatewayPingMonitor.h"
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
class ZQGatewayPingMonitorTest : public ::testing::Test {
protected:
    host::ScopedAppEnvironment env;
    testsupport::LogCapture log;
    std::shared_ptr<ZQGatewayPingMonitor> monitor;

    void SetUp() override
    {
        setStationSwitch(true);
        monitor = ZQGatewayPingMonitor::create();
        monitor->setMonitorQueue(std::make_shared<host::MainQueue>(host::RunLoop::main()));
    }

    static void setStationSwitch(bool on)
    {
        DataManager::sharedInstance().setVersionInfo(
            json{{"channelParameters", {{"hasTarvoEntry", json::array({on ? "1" : "0"})}}}});
    }

    void post(bool start) { monitor->pingGateway(start); }

    // The station handler's switch: the notification every sender posts.
    static void notify(bool start)
    {
        host::NotificationCenter::defaultCenter().post(kPingGatewayNotification, nullptr, json{{"object", start}});
    }

    host::device::Handset& phone() { return host::device::Handset::current(); }
    std::size_t echoesSent() { return host::net::EchoTransport::shared()->sentCount(); }

    // Releases owner: once the pings in flight end it is gone, and no echo request goes out any more.
    template <class T>
    void releaseAndExpectSilence(std::shared_ptr<T>& owner)
    {
        std::weak_ptr<T> weak = owner;
        owner.reset();
        env.advance(Seconds(2.5));
        EXPECT_TRUE(weak.expired());
        std::size_t before = echoesSent();
        env.advance(Seconds(1));
        EXPECT_EQ(echoesSent(), before);
    }
};

TEST_F(ZQGatewayPingMonitorTest, NoTimerWithoutTheStationSwitch)
{
    setStationSwitch(false);
    std::size_t before = echoesSent();
    post(true);
    env.advance(Seconds(1));
    EXPECT_FALSE(monitor->isMonitoring());
    EXPECT_EQ(monitor->pingCount(), 0);
    EXPECT_EQ(echoesSent(), before);
    EXPECT_FALSE(log.contains("开始ping了"));
}

TEST_F(ZQGatewayPingMonitorTest, WithoutAGatewayItRetriesEveryThreeSecondsUntilOneAppears)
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
    EXPECT_FALSE(monitor->isMonitoring());

    ASSERT_TRUE(phone().apply(R"({"network": {"gateway": "192.168.1.1"}})").ok());
    env.advance(Seconds(3));
    EXPECT_EQ(log.count("get gateway failed"), 3u);
    EXPECT_TRUE(monitor->isMonitoring());
    EXPECT_EQ(monitor->monitoredGateway(), "192.168.1.1");
}

// The routing table cannot be read: the ping goes to the usual home-router address, which answers
// here (on loopback) as the profile's answering addresses do.
TEST_F(ZQGatewayPingMonitorTest, AnUnreadableRoutingTableStillStartsThePingOnTheFallbackGateway)
{
    ASSERT_TRUE(phone().apply(R"({"network": {"routingTableReadable": false, "icmp": {"answering": ["192.168.0.1"]}}})").ok());
    std::size_t before = echoesSent();
    post(true);
    env.advance(Seconds(0.45));
    EXPECT_FALSE(log.contains("get gateway failed"));
    EXPECT_TRUE(monitor->isMonitoring());
    EXPECT_EQ(monitor->monitoredGateway(), "192.168.0.1");
    EXPECT_EQ(echoesSent() - before, 5u);
    env.advance(Seconds(1));
    EXPECT_FALSE(log.contains("ping失败"));
}

TEST_F(ZQGatewayPingMonitorTest, ANoEndsTheGatewayRetries)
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

TEST_F(ZQGatewayPingMonitorTest, FortyNinePingsThenAReportEveryFiftyTicks)
{
    std::size_t before = echoesSent();
    post(true);
    EXPECT_TRUE(log.contains("开始ping了"));
    // Ticks at 0.0, 0.1, ..., 4.8 s: 49 pings, each answered.
    env.advance(Seconds(4.85));
    EXPECT_EQ(monitor->pingCount(), 49);
    EXPECT_EQ(echoesSent() - before, 49u);
    EXPECT_FALSE(log.contains("5s 一监控："));
    // The gateway moves before the 50th tick: the report picks it up.
    ASSERT_TRUE(phone().apply(R"({"network": {"gateway": "192.168.1.254", "icmp": {"answering": ["192.168.1.254"]}}})").ok());
    env.advance(Seconds(0.1));
    EXPECT_EQ(monitor->pingCount(), 0);
    EXPECT_EQ(echoesSent() - before, 49u) << "no ping on the report's tick";
    EXPECT_TRUE(log.contains("5s 一监控：状态"));
    // The traffic since the start: en0's counters as they are, less the zeros held at start.
    EXPECT_TRUE(log.contains("上行：5.00MB, 下行速度:1.00MB"));
    EXPECT_EQ(monitor->monitoredGateway(), "192.168.1.254");
    // Every ping was answered: no failure logged.
    EXPECT_FALSE(log.contains("ping失败"));
}

TEST_F(ZQGatewayPingMonitorTest, FailedPingsLogTheTrafficExceptOnEveryTenthTick)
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

TEST_F(ZQGatewayPingMonitorTest, ASecondYesRestartsWithAFreshGatewayAndKeepsTheCount)
{
    post(true);
    env.advance(Seconds(0.25)); // ticks at 0, 0.1, 0.2
    EXPECT_EQ(monitor->pingCount(), 3);
    ASSERT_TRUE(phone().apply(R"({"network": {"gateway": "192.168.1.254"}})").ok());
    post(true);
    env.advance(Seconds(0.05)); // the new timer's first tick at once
    EXPECT_EQ(monitor->pingCount(), 4);
    EXPECT_EQ(monitor->monitoredGateway(), "192.168.1.254");
    env.advance(Seconds(0.1));
    EXPECT_EQ(monitor->pingCount(), 5) << "one timer, not two";
}

TEST_F(ZQGatewayPingMonitorTest, ReleasingTheMonitorStopsTheTicks)
{
    post(true);
    env.advance(Seconds(0.25));
    releaseAndExpectSilence(monitor);
}

// The station handler owns a monitor: "NOTI_Ping_Gateway" switches it, and the handler's release
// stops its ticks.
TEST_F(ZQGatewayPingMonitorTest, TheHandlersNotificationSwitchesItsMonitorAndItsReleaseStopsIt)
{
    auto handler = ZQQCRobotViewModel::initWith(nullptr);
    handler->bind();
    handler->gatewayMonitor().setMonitorQueue(std::make_shared<host::MainQueue>(host::RunLoop::main()));
    std::size_t before = echoesSent();
    notify(true);
    EXPECT_TRUE(handler->gatewayMonitor().isMonitoring());
    env.advance(Seconds(0.25)); // ticks at 0, 0.1, 0.2
    EXPECT_EQ(handler->gatewayMonitor().pingCount(), 3);
    EXPECT_EQ(echoesSent() - before, 3u);
    notify(false);
    EXPECT_FALSE(handler->gatewayMonitor().isMonitoring());
    EXPECT_TRUE(log.contains("ping暂停"));
    env.advance(Seconds(1));
    EXPECT_EQ(handler->gatewayMonitor().pingCount(), 3);

    notify(true);
    env.advance(Seconds(0.25));
    EXPECT_EQ(handler->gatewayMonitor().pingCount(), 6);
    releaseAndExpectSilence(handler);
}

TEST_F(ZQGatewayPingMonitorTest, TicksRunOffTheMainThreadOnTheirOwnQueue)
{
    auto own = ZQQCRobotViewModel::initWith(nullptr);
    own->bind();
    std::size_t before = echoesSent();
    monitor.reset();
    notify(true);
    // The first tick comes at once on the monitor's own thread and hands its ping to the main
    // thread; the wait holds the manual clock (work in flight) while it does.
    auto inFlight = env.loop().beginExternalWork();
    ASSERT_TRUE(env.runUntil([&] { return own->gatewayMonitor().pingCount() >= 1 && echoesSent() >= before + 1; }, Seconds(10)));
    inFlight.release();
    notify(false);
    env.runUntilIdle();
    EXPECT_FALSE(own->gatewayMonitor().isMonitoring());
}

TEST(ZQGatewayPingMonitorUnits, ByteCountsInTheirUnit)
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
        EXPECT_EQ(ZQGatewayPingMonitor::bytesToAvaiUnit(c.bytes), c.text);
    }
}

TEST_F(ZQGatewayPingMonitorTest, TrafficDifferencesAreTakenInThirtyTwoBits)
{
    auto setCounters = [&](std::uint64_t in, std::uint64_t out) {
        json patch = {{"network", {{"interfaces", json::array({{{"name", "en0"}, {"family", "link"}, {"inputBytes", in}, {"outputBytes", out}},
                                                                {{"name", "en0"}, {"family", "ipv4"}, {"address", "192.168.1.23"}}})}}}};
        ASSERT_TRUE(phone().apply(patch).ok());
    };
    setCounters(4294967000u, 2048);
    EXPECT_EQ(monitor->checkNetworkflow(), "上行：-296B, 下行速度:2.0KB");
    // The received counter wrapped past 2^32: 296 + 100 bytes since.
    setCounters(100, 2048);
    EXPECT_EQ(monitor->checkNetworkflow(), "上行：396B, 下行速度:0B");
    // Without an en0 link entry that is up or running there is no text.
    json down = {{"network", {{"interfaces", json::array({{{"name", "en0"}, {"family", "link"}, {"up", false}, {"running", false}}})}}}};
    ASSERT_TRUE(phone().apply(down).ok());
    EXPECT_EQ(monitor->checkNetworkflow(), "");
}

} // namespace
