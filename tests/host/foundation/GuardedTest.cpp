/*
 * Tests that Guarded keeps its value consistent under concurrent changes, and that with(), get()
 * and exchange() return copies or old values as expected.
 */
#include "host/foundation/Guarded.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

TEST(GuardedTest, ChangesFromManyThreadsAreEachMadeOnceAndReadWhole)
{
    struct Pair {
        long first = 0;
        long second = 0;
    };
    // Four threads each make 10000 changes, so each field must end at 40000.
    host::Guarded<Pair> pair;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 10000; ++i) {
                pair.with([](Pair& p) {
                    ++p.first;
                    ++p.second;
                });
                // Both fields are incremented inside one with() call. A get() from any thread must
                // therefore never see them differ.
                auto seen = pair.get();
                EXPECT_EQ(seen.first, seen.second);
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(pair.get().first, 40000);
    EXPECT_EQ(pair.with([](const Pair& p) { return p.second; }), 40000);
}

TEST(GuardedTest, WithAnswersACopyAndExchangeTheOldValue)
{
    host::Guarded<std::string> text("before");
    // with() answers by value: changing what it answered leaves the guarded value alone.
    auto copy = text.with([](std::string& s) -> std::string& { return s; });
    copy = "changed outside";
    EXPECT_EQ(text.get(), "before");
    // exchange returns the previous value and stores the new one.
    EXPECT_EQ(text.exchange("after"), "before");
    text.with([](std::string& s) { s += "!"; });
    EXPECT_EQ(text.get(), "after!");
    const auto& constant = text;
    // Through a const reference, with() passes the lambda a const value and returns what the
    // lambda returns.
    EXPECT_EQ(constant.with([](const std::string& s) { return s.size(); }), 6u);
}

} // namespace
