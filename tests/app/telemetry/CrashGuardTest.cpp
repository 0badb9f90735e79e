#include "tests/app/core/CoreTestSupport.h"

#include "app/telemetry/ZQCrashGuard.h"
#include "host/foundation/AppEnvironment.h"
#include "host/foundation/NotificationCenter.h"
#include "host/foundation/RunLoop.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

TEST(CrashGuardTest, AnExceptionInATaskIsLoggedAnnouncedAndTheLoopGoesOn)
{
    host::ScopedAppEnvironment env;
    core_test::LogCapture capture;
    ZQCrashGuard::makeAllEffective();
    struct Restore {
        ~Restore() { ZQCrashGuard::disable(); }
    } restore;
    std::vector<nlohmann::json> notes;
    auto token = host::NotificationCenter::defaultCenter().addObserver(
        std::string(kZQCrashGuardNotification), [&](const host::Notification& n) { notes.push_back(n.userInfo); });
    bool later = false;
    env.loop().post([] { throw std::out_of_range("index 3 beyond bounds [0 .. 1]"); });
    env.loop().post([&] { later = true; });
    env.runUntilIdle();
    EXPECT_TRUE(later);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0]["errorName"], "std::out_of_range");
    EXPECT_EQ(notes[0]["errorReason"], "index 3 beyond bounds [0 .. 1]");
    EXPECT_TRUE(capture.contains("index 3 beyond bounds"));
}

} // namespace
