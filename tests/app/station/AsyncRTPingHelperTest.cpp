/*
 * Tests the round-trip ping helper against the simulated handset and a manual clock. The fixture
 * builds a helper, moves its timer to the main queue, attaches a Recorder delegate and starts it.
 * Each test changes the phone's network with a JSON patch and advances the clock. It then checks
 * which times and error codes the delegate heard, which ping items are still pending and what was
 * logged.
 */
#include "app/station/AsyncRTPingHelper.h"

#include "host/device/Handset.h"
#include "host/foundation/AppEnvironment.h"
#include "host/foundation/DispatchQueue.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using host::Seconds;

// Keeps every delegate callback in arrival order. The code is 0 when the optional error is empty
// and the error's code otherwise, so tests can compare it with kTimeoutCode or the no-route code.
struct Recorder : AsyncRTPingDelegate {
    struct Heard {
        float ms;
        long long code; // 0: no error
    };
    std::vector<Heard> heard;
    // The override keyword makes the build fail if this name differs from the delegate's, so the
    // spelling follows the declaration.
    void didPingSucccessWithTime(float ms, const std::optional<host::Error>& error) override
    {
        heard.push_back({ms, error ? error->code : 0});
    }
};

// The default phone: gateway 192.168.1.1, answering after 4 ms. The timer runs on the main queue so
// that the manual clock drives it.
class AsyncRTPingHelperTest : public ::testing::Test {
protected:
    host::ScopedAppEnvironment env;
    testsupport::LogCapture log;
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();

    std::shared_ptr<AsyncRTPingHelper> started(const char* host)
    {
        auto helper = AsyncRTPingHelper::initWithHostName(host);
        helper->setTimerQueue(std::make_shared<host::MainQueue>(host::RunLoop::main()));
        helper->setDelegate(recorder);
        helper->startPing();
        return helper;
    }
    host::device::Handset& phone() { return host::device::Handset::current(); }
};

TEST_F(AsyncRTPingHelperTest, EachAnswerGivesItsRoundTripInMilliseconds)
{
    ASSERT_TRUE(phone().apply(R"({"network": {"icmp": {"roundTrip": 0.035}}})").ok());
    auto helper = started("192.168.1.1");
    // Ticks at 0.1, 0.2, 0.3 s; answers 35 ms after each.
    env.advance(Seconds(0.35));
    // Ticks at 0.1, 0.2 and 0.3 s answer at 0.135, 0.235 and 0.335 s, all before 0.35 s, so
    // exactly three reports arrive.
    ASSERT_EQ(recorder->heard.size(), 3u);
    for (const auto& h : recorder->heard) {
        EXPECT_NEAR(h.ms, 35.0, 0.01);
        EXPECT_EQ(h.code, 0);
    }
    // An answered request leaves pingItems, so nothing is pending once all three are heard.
    EXPECT_TRUE(helper->pingItems().empty());
    helper->stopPing();
    env.advance(Seconds(1));
    // After stopPing, a further second of ticks adds no reports.
    EXPECT_EQ(recorder->heard.size(), 3u);
}

TEST_F(AsyncRTPingHelperTest, SilenceIsTold2SecondsLaterWithCode111)
{
    ASSERT_TRUE(phone().apply(R"({"network": {"icmp": {"gatewayAnswers": false}}})").ok());
    auto helper = started("192.168.1.1");
    env.advance(Seconds(0.15)); // one request at 0.1 s
    helper->stopPing();
    // Stopping leaves the unanswered request pending; its timeout still runs.
    EXPECT_EQ(helper->pingItems().size(), 1u);
    // The request went out at 0.1 s, so its 2 s timeout falls at 2.1 s. The clock stands at 2.09 s
    // here and at 2.11 s after the next step.
    env.advance(Seconds(1.94));
    EXPECT_TRUE(recorder->heard.empty());
    env.advance(Seconds(0.02));
    ASSERT_EQ(recorder->heard.size(), 1u);
    // A timeout reports 0 ms with the timeout code.
    EXPECT_EQ(recorder->heard[0].ms, 0);
    EXPECT_EQ(recorder->heard[0].code, AsyncRTPingHelper::kTimeoutCode);
    EXPECT_TRUE(log.contains("ping失败，原因：超时； 当前连接IP地址：192.168.1.23, 网关：192.168.1.1"));
    EXPECT_TRUE(helper->pingItems().empty());
}

TEST_F(AsyncRTPingHelperTest, ARequestThatCannotBeSentIsToldWithItsError)
{
    auto helper = started("192.168.1.1");
    // Drains what startPing queued before the network is changed.
    env.runUntilIdle();
    // The Wi-Fi goes: nothing can carry the next request.
    ASSERT_TRUE(phone().apply(R"({"network": {"interfaces": [{"name": "lo0", "family": "ipv4", "address": "127.0.0.1"}]}})").ok());
    // The tick at 0.1 s finds only the loopback interface, so the send fails and is reported at
    // once with the no-route code.
    env.advance(Seconds(0.15));
    helper->stopPing();
    ASSERT_EQ(recorder->heard.size(), 1u);
    EXPECT_EQ(recorder->heard[0].code, host::device::IcmpEcho::kErrorNoRoute);
    EXPECT_TRUE(log.contains("发包失败--->code[65]-No route to host"));
}

} // namespace
