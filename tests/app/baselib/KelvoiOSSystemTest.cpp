/*
 * Tests the platform helpers for permission questions on microphone, camera, location and
 * Bluetooth, and the language and version facts read from the simulated handset. Each question
 * answers through a callback. The callback fires at once when the status is already decided, or
 * later from another queue when the handset has to prompt. Each test runs inside a
 * ScopedAppEnvironment, whose loop must be driven with runUntil or runUntilIdle before deferred
 * answers arrive. The pending test shows that ending the environment releases answer blocks that
 * are still waiting.
 */
#include "app/baselib/KelvoiOSSystem.h"
#include "host/device/Handset.h"
#include "host/device/HandsetProfile.h"
#include "host/foundation/AppEnvironment.h"
#include "host/foundation/DispatchQueue.h"
#include "host/foundation/UserDefaults.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace {

using host::device::Handset;
using host::device::PermissionKind;

// Each test gets its own environment, so handset state and queued work set here do not carry over
// into the next test.
class KelvoiOSSystemTest : public ::testing::Test {
protected:
    host::ScopedAppEnvironment env;
};

TEST_F(KelvoiOSSystemTest, CapturePermissions)
{
    // Status 2 is treated as already decided against: the callback runs before authMic returns and
    // the handset records no prompt.
    Handset::current().setPermissionStatus(PermissionKind::Microphone, 2);
    std::optional<bool> answer;
    KelvoiOSSystem::authMic([&](bool granted) { answer = granted; });
    EXPECT_EQ(answer, false) << "denied answers at once";
    EXPECT_EQ(Handset::current().promptCount(PermissionKind::Microphone), 0);

    // Camera status 0 is undecided, so the helper must prompt, and the scripted handset then
    // grants.
    Handset::current().setPermissionStatus(PermissionKind::Camera, 0);
    std::atomic<int> answered{0};
    std::atomic<bool> granted{false};
    KelvoiOSSystem::authVideo([&](bool g) {
        granted = g;
        ++answered;
    });
    // The operator's answer arrives on another queue.
    ASSERT_TRUE(env.runUntil([&] { return answered.load() == 1; }));
    EXPECT_TRUE(granted.load());
    // Exactly one prompt shows the answer came from asking rather than from a stored status.
    EXPECT_EQ(Handset::current().promptCount(PermissionKind::Camera), 1);
}

TEST_F(KelvoiOSSystemTest, LocationAndBluetooth)
{
    std::optional<bool> location;
    // Location 0 is undecided, so the first request goes through the handset's scripted prompt and
    // completes only when the loop runs.
    Handset::current().setLocationAuthorization(0);
    KelvoiOSSystem::authLocation([&](bool ok) { location = ok; });
    ASSERT_TRUE(env.runUntil([&] { return location.has_value(); }));
    EXPECT_TRUE(*location) << "the scripted answer: when in use";

    location.reset();
    // The second request finds an authorization already recorded, so the optional is filled before
    // the call returns with no loop run.
    KelvoiOSSystem::authLocation([&](bool ok) { location = ok; });
    EXPECT_EQ(location, true) << "decided: answered at once";

    std::optional<bool> bluetooth;
    KelvoiOSSystem::authBluetootch([&](bool on) { bluetooth = on; });
    ASSERT_TRUE(env.runUntil([&] { return bluetooth.has_value(); }));
    EXPECT_TRUE(*bluetooth);
    // Drains the remaining queued work so nothing from this test runs after its environment ends.
    env.runUntilIdle();
}

TEST(KelvoiOSSystemPendingTest, AQuestionNeverAnsweredEndsWithTheEnvironment)
{
    // Each question waits for an answer that never comes while the loop does not run; the end of the
    // environment lets the asker go with its answer block (nothing of it outlives the application).
    struct Case {
        const char* name;
        std::function<void(KelvoiOSSystem::Answer)> ask;
    };
    const std::vector<Case> cases = {
        {"location", [](KelvoiOSSystem::Answer a) { KelvoiOSSystem::authLocation(std::move(a)); }},
        {"bluetooth", [](KelvoiOSSystem::Answer a) { KelvoiOSSystem::authBluetootch(std::move(a)); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the answer block captures the token; once the local copy is reset, the weak pointer
        // shows whether the asker still holds that block.
        auto token = std::make_shared<int>(0);
        std::weak_ptr<int> watched = token;
        bool answered = false;
        {
            host::ScopedAppEnvironment env;
            Handset::current().setLocationAuthorization(0);
            // Location is left undecided and the loop never runs, so neither question can be
            // answered.
            c.ask([token, &answered](bool) { answered = true; });
            token.reset();
            EXPECT_FALSE(watched.expired()) << "the asker waits with its block";
        }
        // The block was never called, because no loop turn ran before the environment ended.
        EXPECT_FALSE(answered);
        EXPECT_TRUE(watched.expired()) << "the asker outlived its environment";
    }
}

TEST(KelvoiOSSystemFactsTest, LanguageAndVersion)
{
    // The first preferred language decides, and a trailing region that matches the given region is
    // dropped, so "zh-Hans-CN" with "CN" gives "zh-Hans".
    EXPECT_EQ(KelvoiOSSystem::sysLanguageFrom({"zh-Hans-CN", "en"}, "CN"), "zh-Hans");
    EXPECT_EQ(KelvoiOSSystem::sysLanguageFrom({"en-US"}, "US"), "en");
    EXPECT_EQ(KelvoiOSSystem::sysLanguageFrom({"ja"}, "JP"), "ja");
    // An empty preference list gives no language at all rather than a default.
    EXPECT_FALSE(KelvoiOSSystem::sysLanguageFrom({}, "CN").has_value());
    host::ScopedAppEnvironment env;
    // The version is passed through from the handset unchanged.
    EXPECT_EQ(KelvoiOSSystem::sysVersion(), Handset::current().systemVersion());
}

// The phone's own languages and region, as its settings list them; the application's own
// "AppleLanguages" (the language chosen inside it) comes first, as the platform answers.
TEST(KelvoiOSSystemFactsTest, LanguageOfThePhone)
{
    struct Case {
        std::vector<std::string> preferred;
        const char* region;
        std::optional<std::string> expected;
    };
    // "en-GB" appears twice: with region GB the suffix is dropped, giving "en", while with US it
    // is kept whole.
    const Case cases[] = {
        {{"zh-Hans-CN", "en-CN"}, "CN", "zh-Hans"}, {{"en-GB"}, "GB", "en"},  {{"en-GB"}, "US", "en-GB"},
        {{"ja-JP"}, "JP", "ja"},                    {{}, "CN", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.preferred.empty() ? std::string("(none)") : c.preferred.front() + " in " + c.region);
        host::ScopedAppEnvironment env;
        // Each case starts from the default profile and overrides only languages and region before
        // installing it as the current handset.
        auto profile = host::device::HandsetProfile::load(host::device::defaultProfilePath());
        ASSERT_TRUE(profile.ok());
        auto phone = profile.value();
        phone.identity.preferredLanguages = c.preferred;
        phone.identity.region = c.region;
        Handset::install(phone);
        EXPECT_EQ(KelvoiOSSystem::sysLanguage(), c.expected);
    }
    host::ScopedAppEnvironment env;
    // A language list in the user defaults of a fresh environment takes precedence over the
    // handset's own list.
    host::UserDefaults::standard().setArray("AppleLanguages", nlohmann::json::array({"ru"}));
    EXPECT_EQ(KelvoiOSSystem::sysLanguage(), "ru");
}

} // namespace
