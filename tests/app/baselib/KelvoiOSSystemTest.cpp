#include "app/baselib/KelvoiOSSystem.h"
#include "host/device/Handset.h"
#include "host/foundation/AppEnvironment.h"
#include "host/foundation/DispatchQueue.h"

#include <gtest/gtest.h>

#include <atomic>

namespace {

using host::device::Handset;
using host::device::PermissionKind;

class KelvoiOSSystemTest : public ::testing::Test {
protected:
    host::ScopedAppEnvironment env;
};

TEST_F(KelvoiOSSystemTest, CapturePermissions)
{
    Handset::current().setPermissionStatus(PermissionKind::Microphone, 2);
    std::optional<bool> answer;
    KelvoiOSSystem::authMic([&](bool granted) { answer = granted; });
    EXPECT_EQ(answer, false) << "denied answers at once";
    EXPECT_EQ(Handset::current().promptCount(PermissionKind::Microphone), 0);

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
    EXPECT_EQ(Handset::current().promptCount(PermissionKind::Camera), 1);
}

TEST_F(KelvoiOSSystemTest, LocationAndBluetooth)
{
    std::optional<bool> location;
    Handset::current().setLocationAuthorization(0);
    KelvoiOSSystem::authLocation([&](bool ok) { location = ok; });
    ASSERT_TRUE(env.runUntil([&] { return location.has_value(); }));
    EXPECT_TRUE(*location) << "the scripted answer: when in use";

    location.reset();
    KelvoiOSSystem::authLocation([&](bool ok) { location = ok; });
    EXPECT_EQ(location, true) << "decided: answered at once";

    std::optional<bool> bluetooth;
    KelvoiOSSystem::authBluetootch([&](bool on) { bluetooth = on; });
    ASSERT_TRUE(env.runUntil([&] { return bluetooth.has_value(); }));
    EXPECT_TRUE(*bluetooth);
    env.runUntilIdle();
}

TEST(KelvoiOSSystemFactsTest, LanguageAndVersion)
{
    EXPECT_EQ(KelvoiOSSystem::sysLanguageFrom({"zh-Hans-CN", "en"}, "CN"), "zh-Hans");
    EXPECT_EQ(KelvoiOSSystem::sysLanguageFrom({"en-US"}, "US"), "en");
    EXPECT_EQ(KelvoiOSSystem::sysLanguageFrom({"ja"}, "JP"), "ja");
    EXPECT_FALSE(KelvoiOSSystem::sysLanguageFrom({}, "CN").has_value());
    host::ScopedAppEnvironment env;
    EXPECT_EQ(KelvoiOSSystem::sysVersion(), Handset::current().systemVersion());
}

} // namespace
