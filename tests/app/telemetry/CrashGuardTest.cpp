/*
 * Tests ZQCrashGuard, which catches certain exceptions thrown by tasks on the environment's run
 * loop and lets all others escape from the loop. A caught exception is logged and announced as a
 * notification whose userInfo carries its type name and its what() text. GuardOn turns every guard
 * on and registers class names when it is built, and when it is destroyed it turns the guard off
 * and clears the list. That list is static state shared by every test, so clearing it matters.
 * Each test posts a faulting task and then a flag-setting task; the flag is set only if the loop
 * carried on past the fault.
 */
#include "tests/app/core/CoreTestSupport.h"

#include "app/telemetry/ZQCrashGuard.h"
#include "host/foundation/AppEnvironment.h"
#include "host/foundation/NotificationCenter.h"
#include "host/foundation/RunLoop.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

struct GuardOn {
    // The default list is what makes the unknown-message rows of the table below guarded;
    // UnknownMessagesAreGuardedOnlyForTheRegisteredClasses shows that an empty list leaves them
    // unguarded.
    explicit GuardOn(std::vector<std::string> classes = {"NSString", "NSDictionary"})
    {
        ZQCrashGuard::makeAllEffective();
        ZQCrashGuard::setupNoneSelClassStringsArr(std::move(classes));
    }
    ~GuardOn()
    {
        ZQCrashGuard::disable();
        // The list is set through a static call, so without this reset a later test would inherit
        // the classes registered here.
        ZQCrashGuard::setupNoneSelClassStringsArr({});
    }
};

TEST(CrashGuardTest, AnExceptionInATaskIsLoggedAnnouncedAndTheLoopGoesOn)
{
    host::ScopedAppEnvironment env;
    core_test::LogCapture capture;
    // Declared after env and capture, so it is destroyed first and the guard is off before the
    // environment is torn down.
    GuardOn guard;
    std::vector<nlohmann::json> notes;
    // The observer lives as long as token and records every userInfo it receives; the count below
    // shows a single caught exception gives exactly one notification.
    auto token = host::NotificationCenter::defaultCenter().addObserver(
        std::string(kZQCrashGuardNotification), [&](const host::Notification& n) { notes.push_back(n.userInfo); });
    bool later = false;
    // std::out_of_range is one of the guarded kinds; its type name becomes errorName and its
    // what() text becomes errorReason.
    env.loop().post([] { throw std::out_of_range("index 3 beyond bounds [0 .. 1]"); });
    env.loop().post([&] { later = true; });
    // Drains both tasks. If the guard let the exception escape, this would throw before the second
    // task ran and later would stay false.
    env.runUntilIdle();
    EXPECT_TRUE(later);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0]["errorName"], "std::out_of_range");
    EXPECT_EQ(notes[0]["errorReason"], "index 3 beyond bounds [0 .. 1]");
    EXPECT_TRUE(capture.contains("index 3 beyond bounds"));
}

// The guard covers the misuse of texts and collections and the registered classes' unknown messages;
// anything else leaves the loop for the crash path.
TEST(CrashGuardTest, OnlyTheMisuseOfTextsAndCollectionsIsGuarded)
{
    using nlohmann::json;
    // guarded true means runUntilIdle must not throw and the next task must still run; false means
    // the exception must leave runUntilIdle.
    struct Case {
        const char* name;
        std::function<void()> fault;
        bool guarded;
    };
    // Six guarded rows: std::out_of_range from substr and vector::at, and the JSON library's
    // errors for a missing key, a misused iterator, and a value of the wrong type asked for text
    // or for a key. Five unguarded rows: plain logic, runtime and invalid_argument errors, a JSON
    // parse error and a thrown int.
    const std::vector<Case> cases = {
        {"text index out of range", [] { (void)std::string("abc").substr(7); }, true},
        {"list index out of range", [] { (void)std::vector<int>{1, 2}.at(3); }, true},
        {"dictionary key missing", [] { (void)json::object().at("imei"); }, true},
        {"collection iterator misused", [] { (void)json(1).begin().key(); }, true},
        {"a dictionary asked for text", [] { (void)json::object().get<std::string>(); }, true},
        {"a text asked for a key", [] { json text = "x"; (void)text["key"]; }, true},
        {"a logic fault", [] { throw std::logic_error("You must override loadInitDataSuccess in a subclass"); }, false},
        {"a runtime failure", [] { throw std::runtime_error("message digest failed"); }, false},
        {"a bad argument", [] { throw std::invalid_argument("RunLoop needs a clock"); }, false},
        {"unreadable JSON", [] { json parsed = json::parse("{"); }, false},
        {"not an exception class", [] { throw 42; }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh environment and guard for each case, so a case whose exception escaped leaves no
        // loop state or guard settings to the next.
        host::ScopedAppEnvironment env;
        GuardOn guard;
        bool later = false;
        env.loop().post(c.fault);
        env.loop().post([&] { later = true; });
        if (c.guarded) {
            EXPECT_NO_THROW(env.runUntilIdle());
            EXPECT_TRUE(later);
        } else {
            // Only the escape is checked; whether the second task ran is left open.
            EXPECT_ANY_THROW(env.runUntilIdle());
        }
    }
}

TEST(CrashGuardTest, UnknownMessagesAreGuardedOnlyForTheRegisteredClasses)
{
    host::ScopedAppEnvironment env;
    // With no classes registered, asking a JSON object for text is not guarded.
    GuardOn guard(std::vector<std::string>{});
    env.loop().post([] { (void)nlohmann::json::object().get<std::string>(); });
    EXPECT_ANY_THROW(env.runUntilIdle());
    // Registering on the live guard takes effect for the next task on the same loop, with no
    // rebuild needed.
    ZQCrashGuard::setupNoneSelClassStringsArr({"NSDictionary"});
    env.loop().post([] { (void)nlohmann::json::object().get<std::string>(); });
    EXPECT_NO_THROW(env.runUntilIdle());
}

} // namespace
