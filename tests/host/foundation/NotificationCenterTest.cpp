/*
 * Checks that the default notification center delivers each post synchronously to every observer
 * registered for its name, in registration order, and carries the posted userInfo. It also checks
 * that an object filter limits an observer to posts from that object, and that observers added or
 * removed during a dispatch only affect later dispatches. Each test builds a ScopedAppEnvironment
 * before reaching the center. The tokens from addObserver are kept alive for the whole test
 * because destroying one unregisters its observer.
 */
#include "host/foundation/AppEnvironment.h"
#include "host/foundation/NotificationCenter.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

TEST(NotificationCenterTest, DeliversSynchronouslyInOrderWithUserInfo)
{
    host::ScopedAppEnvironment env;
    auto& center = host::NotificationCenter::defaultCenter();
    std::string trace;
    nlohmann::json seen;
    auto t1 = center.addObserver("Res_PC_For_Operation", [&](const host::Notification& n) {
        trace += "1";
        seen = n.userInfo;
    });
    auto t2 = center.addObserver("Res_PC_For_Operation", [&](const host::Notification&) { trace += "2"; });
    auto other = center.addObserver("other", [&](const host::Notification&) { trace += "x"; });
    nlohmann::json info = {{"type", 5}, {"data", nlohmann::json::binary({1, 2, 3})}};
    // The nullptr object reaches observers registered without a filter. Checking trace right after
    // post shows delivery is synchronous and follows registration order, and the "other" observer
    // stays silent.
    center.post("Res_PC_For_Operation", nullptr, info);
    EXPECT_EQ(trace, "12");
    EXPECT_EQ(seen, info);
}

TEST(NotificationCenterTest, ObjectFilter)
{
    host::ScopedAppEnvironment env;
    auto& center = host::NotificationCenter::defaultCenter();
    int a = 0, b = 0, hits = 0, any = 0;
    auto t = center.addObserver("n", &a, [&](const host::Notification&) { ++hits; });
    auto t2 = center.addObserver("n", [&](const host::Notification&) { ++any; });
    // The &a observer skips both the &b post and the post with no object, so hits ends at 1. The
    // unfiltered observer takes all three posts.
    center.post("n", &b);
    center.post("n", &a);
    center.post("n");
    EXPECT_EQ(hits, 1);
    EXPECT_EQ(any, 3);
}

TEST(NotificationCenterTest, ReentrancyRules)
{
    host::ScopedAppEnvironment env;
    auto& center = host::NotificationCenter::defaultCenter();
    std::string trace;
    std::optional<host::ObserverToken> late;
    std::optional<host::ObserverToken> victim;
    auto first = center.addObserver("n", [&](const host::Notification&) {
        trace += "A";
        // Added during the dispatch: not called in it.
        if (!late)
            late = center.addObserver("n", [&](const host::Notification&) { trace += "L"; });
        // Removed during the dispatch: not called afterwards.
        victim.reset();
    });
    victim = center.addObserver("n", [&](const host::Notification&) { trace += "V"; });
    // First post: A registers late, which is not called in this dispatch, then destroys V's token
    // before V's turn, so trace is "A". Second post: late is already set, so nothing is added and
    // A then L run, giving "AAL".
    center.post("n");
    EXPECT_EQ(trace, "A");
    center.post("n");
    EXPECT_EQ(trace, "AAL");
}

TEST(NotificationCenterTest, TokenUnregistersOnDestruction)
{
    host::ScopedAppEnvironment env;
    auto& center = host::NotificationCenter::defaultCenter();
    int count = 0;
    {
        auto token = center.addObserver("n", [&](const host::Notification&) { ++count; });
        EXPECT_EQ(center.observerCount("n"), 1u);
    }
    // Leaving the block destroyed the token, which removed the only observer for "n".
    EXPECT_EQ(center.observerCount("n"), 0u);
    center.post("n");
    EXPECT_EQ(count, 0);
}

} // namespace
