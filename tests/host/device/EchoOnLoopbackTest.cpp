/*
 * Drives the phone's echo (ping) client over the shared echo transport. The handset profile
 * decides which addresses answer, how long the round trip appears, which loopback address the UDP
 * responder uses, and whether local-network permission lets echoes out. Each test starts an echo
 * with a Trace delegate that records callbacks as strings such as "sent 0" or "reply 0", then
 * advances the environment's clock so that replies arrive. The transport's and the echo's packet
 * counts show whether a request really left, apart from what the delegate was told.
 */
#include "host/device/Handset.h"
#include "host/device/IcmpEcho.h"
#include "host/foundation/AppEnvironment.h"
#include "host/foundation/NotificationCenter.h"
#include "host/device/HandsetApplication.h"
#include "host/net/EchoTransport.h"

#include <gtest/gtest.h>

#include <algorithm>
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

    // Records delegate callbacks in order, each with its sequence number or error code, so a test
    // can compare the whole history with one vector. The callbacks capture this Trace, so it must
    // outlive every callback of the echo that uses it.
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

    // Runs queued work after start, so the start event is already recorded when this returns.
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
    // Addresses marked true are the gateway, the phone's own address, an address the profile made
    // answer, and loopback. The others put no packet on the wire; the delegate still hears "sent
    // 0", but never a reply.
    const Case cases[] = {{"192.168.1.1", true}, {"192.168.1.23", true}, {"203.0.113.7", true},
                          {"127.0.0.1", true},   {"10.9.9.9", false},    {"192.168.1.2", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.host);
        Trace trace;
        auto echo = started(c.host, trace);
        // sentCount covers the whole shared transport, so only its change over this one ping is
        // compared.
        std::size_t before = EchoTransport::shared()->sentCount();
        echo->sendPing();
        EXPECT_EQ(echo->packetsOnWire(), c.onWire ? 1u : 0u);
        EXPECT_EQ(EchoTransport::shared()->sentCount() - before, c.onWire ? 1u : 0u);
        // Half a second is well past the default 4 ms round trip.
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
    // With a 2.5 s round trip the reply waits for 2.5 s of simulated time in total, so at 2.4 s
    // only the send has been reported.
    EXPECT_EQ(trace.events.back(), "sent 0");
    env.advance(Seconds(0.1));
    EXPECT_EQ(trace.events.back(), "reply 0");
}

TEST_F(EchoOnLoopbackTest, StopDropsARequestInFlight)
{
    Trace trace;
    auto echo = started("192.168.1.1", trace);
    echo->sendPing();
    // Stopping right after the send drops both the reply and the sent notification; a pendingCount
    // of zero shows the transport holds nothing for the echo.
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
    // The transport is chosen once per process, so if it was already chosen otherwise, the test is
    // skipped rather than failed.
    if (transport->kind() != EchoTransportKind::Udp)
        GTEST_SKIP() << "this process chose its echo transport before the test could force UDP";
    // The UDP responder listens on the loopback address the profile names; both pings are answered
    // within 0.1 s, in the order they were sent.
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

TEST_F(EchoOnLoopbackTest, LocalNetworkEchoesWaitForTheirPermission)
{
    // The gateway (192.168.1.1) is on the local network; 203.0.113.7 (made to answer) and loopback are
    // not. Each case sends two echoes to each address in turn.
    ASSERT_TRUE(handset().apply(R"({"network": {"icmp": {"answering": ["203.0.113.7"]}}})").ok());
    struct Case {
        const char* name;
        const char* permission; // the profile's localNetwork script
        int prompts;            // local-network prompts raised by the whole case
        bool gatewayAnswers;    // the gateway's echoes come back
        int statusAfter;
    };
    // Only a fresh status raises a prompt, and the operator's answer becomes the new status. A
    // status already set (denied, restricted or granted) is kept, and the answer is ignored.
    const Case cases[] = {
        {"fresh, the operator allows", R"({"status": 0, "answer": 3})", 1, true, 3},
        {"fresh, the operator refuses", R"({"status": 0, "answer": 2})", 1, false, 2},
        {"denied before", R"({"status": 2, "answer": 3})", 0, false, 2},
        {"restricted", R"({"status": 1, "answer": 3})", 0, false, 1},
        {"granted before", R"({"status": 3, "answer": 3})", 0, true, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case applies its own permission script, replacing the status left by the case
        // before.
        ASSERT_TRUE(handset().apply(std::string_view(std::string(R"({"permissions": {"localNetwork": )") + c.permission + "}}")).ok());
        const int promptsBefore = handset().promptCount(PermissionKind::LocalNetwork);
        for (const char* host : {"127.0.0.1", "203.0.113.7", "192.168.1.1"}) {
            SCOPED_TRACE(host);
            const bool local = std::string(host) == "192.168.1.1";
            Trace trace;
            auto echo = started(host, trace);
            echo->sendPing();
            echo->sendPing();
            env.advance(Seconds(0.5));
            // The other addresses need no permission and raise no prompt, whatever it says.
            const bool answers = !local || c.gatewayAnswers;
            std::vector<std::string> expected{std::string("start ") + host, "sent 0", "sent 1"};
            if (answers)
                expected.insert(expected.end(), {"reply 0", "reply 1"});
            // Everything after the start event is sorted, because the sends and replies of two
            // pings may interleave; start must still come first.
            std::sort(expected.begin() + 1, expected.end());
            std::sort(trace.events.begin() + 1, trace.events.end());
            EXPECT_EQ(trace.events, expected);
            EXPECT_EQ(echo->packetsOnWire(), answers ? 2u : 0u);
            // The gateway runs last, so the prompt count taken at the start of the case is 0 after
            // each non-local host and equals the case's prompts after the gateway.
            EXPECT_EQ(handset().promptCount(PermissionKind::LocalNetwork) - promptsBefore, local ? c.prompts : 0);
        }
        EXPECT_EQ(handset().localNetworkAuthorization(), c.statusAfter);
    }
}

TEST_F(EchoOnLoopbackTest, AHeldLocalNetworkPromptLetsNothingThroughUntilAllowed)
{
    // These observers record the app going inactive and becoming active again around the held
    // prompt.
    std::vector<std::string> lifecycle;
    auto& center = host::NotificationCenter::defaultCenter();
    auto t1 = center.addObserver(std::string(kApplicationWillResignActiveNotification),
                                 [&](const host::Notification&) { lifecycle.push_back("resign"); });
    auto t2 = center.addObserver(std::string(kApplicationDidBecomeActiveNotification),
                                 [&](const host::Notification&) { lifecycle.push_back("active"); });
    // A held prompt stays up until answerPrompt is called; until then the gateway's echoes wait.
    handset().setHoldPrompts(true);
    Trace trace;
    auto echo = started("192.168.1.1", trace);
    // A pinger goes on sending while the alert is up: one prompt, nothing answered.
    for (int i = 0; i < 3; ++i)
        echo->sendPing();
    // The three sends made while the prompt is held raise a single prompt and put nothing on the
    // wire.
    env.advance(Seconds(1));
    EXPECT_TRUE(handset().isPromptHeld(PermissionKind::LocalNetwork));
    EXPECT_EQ(handset().promptCount(PermissionKind::LocalNetwork), 1);
    EXPECT_EQ(handset().promptOrder(), std::vector<PermissionKind>{PermissionKind::LocalNetwork});
    EXPECT_EQ(echo->packetsOnWire(), 0u);
    EXPECT_EQ(lifecycle, std::vector<std::string>{"resign"});

    ASSERT_TRUE(handset().answerPrompt(PermissionKind::LocalNetwork, true));
    env.runUntilIdle();
    EXPECT_EQ(lifecycle, (std::vector<std::string>{"resign", "active"}));
    EXPECT_EQ(handset().localNetworkAuthorization(), kPermissionAuthorized);
    echo->sendPing();
    env.advance(Seconds(0.5));
    EXPECT_EQ(echo->packetsOnWire(), 1u);
    // The reply is numbered 3 because the three held sends used sequence numbers 0 to 2, and none
    // of them went out.
    EXPECT_EQ(trace.events.back(), "reply 3");
    EXPECT_EQ(handset().promptCount(PermissionKind::LocalNetwork), 1);
}

TEST(LocalNetworkAddressTest, PrivateLinkLocalAndMulticastAddressesAreLocal)
{
    struct Case {
        const char* address;
        bool local;
    };
    const Case cases[] = {{"192.168.1.1", true},  {"10.0.0.8", true},        {"172.16.0.1", true},
                          {"172.31.255.255", true}, {"172.32.0.1", false},   {"169.254.10.1", true},
                          {"224.0.0.251", true},  {"255.255.255.255", true}, {"8.8.8.8", false},
                          {"192.169.0.1", false}, {"127.0.0.1", false},      {"::1", false},
                          {"fe80::1", true},      {"fd00::5", true},         {"ff02::1", true},
                          {"2001:db8::1", false}, {"www.example.com", false}, {"", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(isLocalNetworkAddress(c.address), c.local);
    }
}

} // namespace
