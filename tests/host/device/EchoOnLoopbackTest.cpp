#include "host/device/Handset.h"
#include "host/device/IcmpEcho.h"
#include "host/foundation/AppEnvironment.h"
#include "host/net/EchoTransport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using host::Seconds;
using namespace host::device;
using host::net::EchoTransport;
using host::net::EchoTransportKind;

// The default phone: gateway 192.168.1.1 answering after 4 ms, own address 192.168.1.23.
class EchoOnLoopbackTest : public ::testing::Test {
protected:
    host::ScopedAppEnvironment env;
    Handset& handset() { return Handset::current(); }

    struct Trace {
        std::vector<std::string> events;
        IcmpEcho::Delegate delegate()
        {
            return IcmpEcho::Delegate{
                [this](const std::string& a) { events.push_back("start " + a); },
                [this](int code, const std::string&) { events.push_back("fail " + std::to_string(code)); },
                [this](std::uint16_t s) { events.push_back("sent " + std::to_string(s)); },
                [this](std::uint16_t s, int code, const std::string&) {
                    events.push_back("sendfail " + std::to_string(s) + " " + std::to_string(code));
                },
                [this](std::uint16_t s) { events.push_back("reply " + std::to_string(s)); },
            };
        }
    };

    std::shared_ptr<IcmpEcho> started(const std::string& host, Trace& trace)
    {
        auto echo = IcmpEcho::create(host);
        echo->setDelegate(trace.delegate());
        echo->start();
        env.runUntilIdle();
        return echo;
    }
};

TEST_F(EchoOnLoopbackTest, AnsweringAddressesSendARealRequestSilentOnesNone)
{
    ASSERT_NE(EchoTransport::shared(), nullptr);
    ASSERT_TRUE(handset().apply(R"({"network": {"icmp": {"answering": ["203.0.113.7"]}}})").ok());
    struct Case {
        const char* host;
        bool onWire;
    };
    const Case cases[] = {{"192.168.1.1", true}, {"192.168.1.23", true}, {"203.0.113.7", true},
                          {"127.0.0.1", true},   {"10.9.9.9", false},    {"192.168.1.2", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.host);
        Trace trace;
        auto echo = started(c.host, trace);
        std::size_t before = EchoTransport::shared()->sentCount();
        echo->sendPing();
        EXPECT_EQ(echo->packetsOnWire(), c.onWire ? 1u : 0u);
        EXPECT_EQ(EchoTransport::shared()->sentCount() - before, c.onWire ? 1u : 0u);
        env.advance(Seconds(0.5));
        std::vector<std::string> expected{std::string("start ") + c.host, "sent 0"};
        if (c.onWire)
            expected.push_back("reply 0");
        EXPECT_EQ(trace.events, expected);
    }
}

TEST_F(EchoOnLoopbackTest, ReplyIsReportedNoEarlierThanTheRoundTrip)
{
    ASSERT_TRUE(handset().apply(R"({"network": {"icmp": {"roundTrip": 2.5}}})").ok());
    Trace trace;
    auto echo = started("192.168.1.1", trace);
    echo->sendPing();
    // The real reply is back within microseconds; the phone's gateway is slow.
    env.advance(Seconds(2.4));
    EXPECT_EQ(trace.events.back(), "sent 0");
    env.advance(Seconds(0.1));
    EXPECT_EQ(trace.events.back(), "reply 0");
}

TEST_F(EchoOnLoopbackTest, StopDropsARequestInFlight)
{
    Trace trace;
    auto echo = started("192.168.1.1", trace);
    echo->sendPing();
    echo->stop();
    env.advance(Seconds(1));
    EXPECT_EQ(trace.events, std::vector<std::string>{"start 192.168.1.1"});
    EXPECT_EQ(EchoTransport::shared()->pendingCount(), 0u);
}

TEST_F(EchoOnLoopbackTest, UdpProbeGoesToTheResponderOnTheProfilesLoopbackAddress)
{
    // Each test runs in a process of its own: the transport is chosen here, forced to UDP.
    ::setenv(EchoTransport::kForceVariable, "udp", 1);
    auto* transport = EchoTransport::shared();
    ASSERT_NE(transport, nullptr);
    if (transport->kind() != EchoTransportKind::Udp)
        GTEST_SKIP() << "this process chose its echo transport before the test could force UDP";
    ASSERT_TRUE(handset().apply(R"({"network": {"icmp": {"loopback": "127.0.0.3"}}})").ok());
    EXPECT_EQ(handset().echoLoopback(), "127.0.0.3");
    Trace trace;
    auto echo = started("192.168.1.1", trace);
    echo->sendPing();
    echo->sendPing();
    env.advance(Seconds(0.1));
    EXPECT_EQ(trace.events,
              (std::vector<std::string>{"start 192.168.1.1", "sent 0", "sent 1", "reply 0", "reply 1"}));
}

TEST_F(EchoOnLoopbackTest, ProfileRefusesALoopbackStandInOffLoopback)
{
    EXPECT_FALSE(handset().apply(R"({"network": {"icmp": {"loopback": "192.168.1.1"}}})").ok());
    EXPECT_FALSE(handset().apply(R"({"network": {"icmp": {"loopback": "::1"}}})").ok());
    EXPECT_EQ(handset().echoLoopback(), "127.0.0.1");
}

} // namespace
