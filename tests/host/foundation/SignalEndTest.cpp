// A subject's end (completion or error) and the shared interval signal.
#include "host/foundation/AppEnvironment.h"
#include "host/foundation/IntervalSignal.h"
#include "host/foundation/Signal.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Runs one scenario twice, ending the subject once by completion and once by error, so both ways
// of ending are held to the same rules.
TEST(SubjectEndTest, CompletionAndErrorEndTheSubjectOnce)
{
    struct Case {
        const char* name;
        bool withError;
    };
    for (const Case& c : {Case{"completion", false}, Case{"error", true}}) {
        SCOPED_TRACE(c.name);
        host::Subject<int> subject;
        std::vector<std::string> seen;
        // Each call subscribes a named observer that logs a value as the name plus the number,
        // completion as " done" and an error as " error " plus its reason; the name is captured by
        // copy so every observer keeps its own label.
        auto record = [&](const std::string& who) {
            return subject.subscribe([&seen, who](const int& v) { seen.push_back(who + std::to_string(v)); },
                                     [&seen, who] { seen.push_back(who + " done"); },
                                     [&seen, who](const host::Error& e) { seen.push_back(who + " error " + e.reason); });
        };
        auto a = record("a");
        auto b = record("b");
        subject.sendNext(1);
        if (c.withError)
            subject.sendError({7, "broken"});
        else
            subject.sendCompleted();
        // Once the subject has ended, this value and the second completion must both be ignored,
        // which is why neither "a2" nor a second end entry appears in the expected log.
        subject.sendNext(2);
        subject.sendCompleted();
        // A subscriber that arrives after the end is told of the end at once; that is the only way
        // "late" plus the end can be the last entry, since nothing is sent afterwards.
        auto late = record("late");
        const std::string end = c.withError ? " error broken" : " done";
        EXPECT_EQ(seen, (std::vector<std::string>{"a1", "b1", "a" + end, "b" + end, "late" + end}));
        // Ending drops every subscriber, so the count is zero even though the a and b handles are
        // still alive.
        EXPECT_EQ(subject.subscriberCount(), 0u);
        EXPECT_TRUE(subject.hasEnded());
    }
}

TEST(SubjectEndTest, DisposedSubscriberHearsNoEnd)
{
    host::Subject<int> subject;
    bool told = false;
    // Disposing before the end removes the completion callback as well, so the later sendCompleted
    // reaches nobody.
    auto sub = subject.subscribe([](const int&) {}, [&] { told = true; });
    sub.dispose();
    subject.sendCompleted();
    EXPECT_FALSE(told);
}

class IntervalSignalTest : public ::testing::Test {
protected:
    host::ScopedAppEnvironment env;
};

TEST_F(IntervalSignalTest, StartsWithTheFirstAndStopsWithTheLastSubscriber)
{
    auto signal = host::IntervalSignal::create(host::Seconds(2));
    EXPECT_FALSE(signal->isRunning()) << "nothing runs before someone listens";
    std::vector<std::uint64_t> a, b;
    auto subA = signal->subscribe([&](std::uint64_t t) { a.push_back(t); });
    // With a 2 s interval, 4.5 s yields ticks 0 and 1 (at 2 s and 4 s), and the next 2 s yields
    // tick 2 (at 6 s). B joins before tick 2 and receives 2, not 0, so every subscriber shares one
    // counter.
    env.advance(host::Seconds(4.5));
    auto subB = signal->subscribe([&](std::uint64_t t) { b.push_back(t); });
    env.advance(host::Seconds(2));
    EXPECT_EQ(a, (std::vector<std::uint64_t>{0, 1, 2}));
    EXPECT_EQ(b, (std::vector<std::uint64_t>{2}));
    // Disposing A leaves B subscribed, so the timer keeps running; disposing B, the last
    // subscriber, stops it, and the following 10 s add nothing to a.
    subA.dispose();
    EXPECT_TRUE(signal->isRunning());
    subB.dispose();
    EXPECT_FALSE(signal->isRunning());
    env.advance(host::Seconds(10));
    EXPECT_EQ(a.size(), 3u);

    // A new first subscriber starts it over.
    std::vector<std::uint64_t> c;
    // The counter begins again at 0 for a new first subscriber, instead of carrying on from 2.
    auto subC = signal->subscribe([&](std::uint64_t t) { c.push_back(t); });
    env.advance(host::Seconds(2));
    EXPECT_EQ(c, (std::vector<std::uint64_t>{0}));
}

TEST_F(IntervalSignalTest, CountedSignalCompletes)
{
    // A count of 2 ends the signal after ticks 0 and 1: over 5 s it completes exactly once and
    // stops running.
    auto signal = host::IntervalSignal::create(host::Seconds(1), 2);
    std::vector<std::uint64_t> ticks;
    int completions = 0;
    auto sub = signal->subscribe([&](std::uint64_t t) { ticks.push_back(t); }, [&] { ++completions; });
    env.advance(host::Seconds(5));
    EXPECT_EQ(ticks, (std::vector<std::uint64_t>{0, 1}));
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(signal->isRunning());
}

} // namespace
