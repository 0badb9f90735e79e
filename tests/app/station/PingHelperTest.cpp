/*
 * Exercises PingHelper, a one-shot reachability check against one address, on a simulated phone
 * whose network and clock each test drives. A helper is made with create and setHost, then
 * pingWithBlock queues callbacks. Each attempt ends with one bool per waiting callback: true on a
 * reply, false after a two-second time-out or a resolve or send error, with failures logged.
 * Callers that arrive before the answer share one echo request. The helper stays alive until its
 * attempt ends, even with no outside owner.
 */
#include "app/station/PingHelper.h"

#include "host/device/Handset.h"
#include "host/foundation/AppEnvironment.h"
#include "host/foundation/DispatchQueue.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <vector>

namespace {

using host::Seconds;

// The default phone: Wi-Fi address 192.168.1.23, gateway 192.168.1.1 answering after 4 ms.
class PingHelperTest : public ::testing::Test {
protected:
    // Created per test; advance, runUntil and runUntilIdle on it move the simulated clock and run
    // queued work.
    host::ScopedAppEnvironment env;
    // Collects the log lines written during the test so contains and count can check them.
    testsupport::LogCapture log;

    host::device::Handset& phone() { return host::device::Handset::current(); }

    // Every test sets the target address before its first pingWithBlock call.
    static std::shared_ptr<PingHelper> helperFor(const std::string& address)
    {
        auto helper = PingHelper::create();
        helper->setHost(address);
        return helper;
    }
};

// Tests append the pinged host to this prefix when counting time-out lines.
constexpr const char* kTimeoutLine = "ping失败，原因：超时； 当前连接IP地址：192.168.1.23, 网关：";

TEST_F(PingHelperTest, AnsweringGatewayGivesYesBeforeTheTimeOut)
{
    std::vector<bool> results;
    auto helper = helperFor("192.168.1.1");
    helper->pingWithBlock([&](bool ok) { results.push_back(ok); });
    EXPECT_TRUE(helper->isPinging());
    // runUntil gives up after one simulated second; the default gateway answers after 4 ms, so the
    // result comes well within it.
    ASSERT_TRUE(env.runUntil([&] { return !results.empty(); }, Seconds(1)));
    EXPECT_EQ(results, std::vector<bool>{true});
    EXPECT_FALSE(helper->isPinging());
    // The time-out was cancelled: nothing more is heard, nothing logged.
    env.advance(Seconds(3));
    EXPECT_EQ(results.size(), 1u);
    EXPECT_FALSE(log.contains("ping失败"));
}

TEST_F(PingHelperTest, SilentOrSlowHostsTimeOutAfterTwoSecondsWithOneLinePerWaitingCallback)
{
    struct Case {
        const char* name;
        const char* patch;
        const char* host;
    };
    // Each case reaches the time-out a different way: nothing at that address, a gateway that does
    // not answer, or a reply at 2.5 s, after the 2 s limit.
    const Case cases[] = {
        {"silent address", "{}", "10.9.9.9"},
        {"gateway that does not answer", R"({"network": {"icmp": {"gatewayAnswers": false}}})", "192.168.1.1"},
        {"gateway slower than the time-out", R"({"network": {"icmp": {"roundTrip": 2.5}}})", "192.168.1.1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh environment and log per case, so one case's patch and line counts do not carry
        // into the next.
        host::ScopedAppEnvironment scoped;
        testsupport::LogCapture lines;
        ASSERT_TRUE(host::device::Handset::current().apply(c.patch).ok());
        std::vector<bool> results;
        auto helper = helperFor(c.host);
        helper->pingWithBlock([&](bool ok) { results.push_back(ok); });
        helper->pingWithBlock([&](bool ok) { results.push_back(ok); });
        // Stepping 1.999 s and then 0.001 s pins the time-out at exactly 2 s: nothing before it,
        // both callbacks at it.
        scoped.advance(Seconds(1.999));
        EXPECT_TRUE(results.empty());
        scoped.advance(Seconds(0.001));
        EXPECT_EQ(results, (std::vector<bool>{false, false}));
        EXPECT_EQ(lines.count(std::string(kTimeoutLine) + c.host), 2u);
        // A late reply changes nothing.
        scoped.advance(Seconds(1));
        EXPECT_EQ(results.size(), 2u);
    }
}

TEST_F(PingHelperTest, TwoCallersBeforeTheAnswerShareOneEchoRequest)
{
    std::vector<int> heard;
    auto helper = helperFor("192.168.1.1");
    helper->pingWithBlock([&](bool ok) { heard.push_back(ok ? 1 : 0); });
    // Taken after the first call so the second call can be checked to reuse the same component.
    auto echo = helper->pingFoundation();
    helper->pingWithBlock([&](bool ok) { heard.push_back(ok ? 11 : 10); });
    EXPECT_EQ(helper->pingFoundation(), echo);
    EXPECT_EQ(helper->waitingCount(), 2u);
    std::size_t sent = 0;
    ASSERT_TRUE(env.runUntil([&] {
        if (echo)
            sent = echo->packetsSent();
        return heard.size() == 2;
    }, Seconds(1)));
    // One packet served both callers, and the callbacks ran in the order they were queued, so 1
    // comes before 11.
    EXPECT_EQ(sent, 1u);
    EXPECT_EQ(heard, (std::vector<int>{1, 11}));
    // Ending dropped the component; the next call is a new attempt.
    EXPECT_EQ(helper->pingFoundation(), nullptr);
}

TEST_F(PingHelperTest, UnknownNameAndNoRouteEndWithNoAndTheReason)
{
    std::optional<bool> result;
    auto unknown = helperFor("www.example.invalid");
    unknown->pingWithBlock([&](bool ok) { result = ok; });
    env.runUntilIdle();
    ASSERT_TRUE(result.has_value());
    EXPECT_FALSE(*result);
    EXPECT_TRUE(log.contains("ping失败，原因：code[8]-"));
    EXPECT_TRUE(log.contains("网关：www.example.invalid"));

    // No interface up to carry the request: the send fails at once.
    ASSERT_TRUE(phone().apply(R"({"network": {"interfaces": [{"name": "lo0", "family": "ipv4", "address": "127.0.0.1"}]}})").ok());
    result.reset();
    auto offline = helperFor("192.168.1.1");
    offline->pingWithBlock([&](bool ok) { result = ok; });
    env.runUntilIdle();
    ASSERT_TRUE(result.has_value());
    EXPECT_FALSE(*result);
    EXPECT_TRUE(log.contains("ping失败，原因：code[65]-No route to host"));
}

TEST_F(PingHelperTest, AHelperNobodyHoldsLivesUntilItsAttemptEnds)
{
    std::optional<bool> result;
    std::weak_ptr<PingHelper> weak;
    {
        auto helper = helperFor("10.9.9.9");
        // Observes the helper's lifetime without holding it.
        weak = helper;
        helper->pingWithBlock([&](bool ok) { result = ok; });
    }
    // The helper's only outside owner has left scope, yet the pending attempt still keeps it
    // alive.
    EXPECT_FALSE(weak.expired());
    env.advance(Seconds(2));
    EXPECT_EQ(result, std::optional<bool>(false));
    env.runUntilIdle();
    EXPECT_TRUE(weak.expired());
}

TEST_F(PingHelperTest, PingFromAnotherThreadStartsOnMainWithoutWaiting)
{
    auto helper = helperFor("192.168.1.1");
    auto mainThread = std::this_thread::get_id();
    std::atomic<bool> returned{false};
    std::optional<bool> result;
    std::thread::id calledOn;
    std::thread worker([&] {
        helper->pingWithBlock([&](bool ok) {
            calledOn = std::this_thread::get_id();
            result = ok;
        });
        returned = true;
    });
    // Joining before the main loop runs shows pingWithBlock does not wait on the main thread.
    worker.join();
    // The call returned although the main loop has not turned.
    EXPECT_TRUE(returned);
    // The start is queued to the main thread, so nothing is pinging yet.
    EXPECT_FALSE(helper->isPinging());
    ASSERT_TRUE(env.runUntil([&] { return result.has_value(); }, Seconds(1)));
    EXPECT_TRUE(*result);
    EXPECT_EQ(calledOn, mainThread);
}

TEST_F(PingHelperTest, DoubleCheckPingsTheSecondAddressWithoutATimeOut)
{
    std::optional<bool> result;
    auto helper = helperFor("192.168.1.1");
    helper->setHostForCheck("10.9.9.9");
    // A first attempt with a null callback, run to its end before doubleCheck.
    helper->pingWithBlock(nullptr);
    env.runUntilIdle();
    helper->pingWithBlock([&](bool ok) { result = ok; });
    helper->doubleCheck();
    ASSERT_NE(helper->pingFoundation(), nullptr);
    EXPECT_EQ(helper->pingFoundation()->hostName(), "10.9.9.9");
    env.advance(Seconds(5));
    EXPECT_FALSE(result.has_value());
    helper->endWithFlag(true);
    EXPECT_EQ(result, std::optional<bool>(true));
}

} // namespace
