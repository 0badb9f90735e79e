/*
 * Checks the handset torch and system-sound completions. The torch can be switched on only between
 * lockForConfiguration and unlockForConfiguration, stays on after unlocking, and goes out once the
 * app enters the background. Camera profiles applied through Handset::apply decide whether there
 * is a torch at all and whether the lock succeeds. System-sound completions are delivered on the
 * simulated clock, never inside the play call.
 */
#include "host/device/Handset.h"
#include "host/foundation/AppEnvironment.h"

#include <gtest/gtest.h>

namespace {

using host::device::Handset;

TEST(TorchAndSystemSoundTest, TheTorchNeedsTheLockAndGoesOutInTheBackground)
{
    host::ScopedAppEnvironment env;
    auto& phone = Handset::current();
    ASSERT_TRUE(phone.hasTorch()) << "the default phone's first back camera has one";
    // Without the configuration lock the request is refused.
    EXPECT_FALSE(phone.setTorchOn(true)) << "not without the lock";
    ASSERT_TRUE(phone.lockForConfiguration());
    EXPECT_TRUE(phone.setTorchOn(true));
    phone.unlockForConfiguration();
    EXPECT_TRUE(phone.isTorchOn());
    phone.enterBackground();
    // Turning off after backgrounding takes clock time, so the torch is checked only after
    // advancing.
    env.advance(host::Seconds(0.1));
    EXPECT_FALSE(phone.isTorchOn());
}

TEST(TorchAndSystemSoundTest, ProfilesWithoutATorchOrWhoseLockFails)
{
    struct Case {
        const char* cameras;
        bool torch;
        bool locks;
    } cases[] = {
        {R"({"cameras": []})", false, false},
        {R"({"cameras": [{"position": "front", "torch": true}]})", false, false},
        {R"({"cameras": [{"position": "back", "torch": false}]})", false, true},
        {R"({"cameras": [{"position": "back", "torch": true, "torchLockFails": true}]})", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cameras);
        host::ScopedAppEnvironment env;
        auto& phone = Handset::current();
        auto applied = phone.apply(c.cameras);
        ASSERT_TRUE(applied.ok()) << applied.error().reason;
        EXPECT_EQ(phone.hasTorch(), c.torch);
        EXPECT_EQ(phone.lockForConfiguration(), c.locks);
        // No case here offers both a torch and a working lock, so switching on fails every time.
        EXPECT_FALSE(phone.setTorchOn(true));
        EXPECT_FALSE(phone.isTorchOn());
    }
}

TEST(TorchAndSystemSoundTest, SystemSoundsCompleteLaterOnMain)
{
    host::ScopedAppEnvironment env;
    auto& phone = Handset::current();
    int blocks = 0;
    int registered = 0;
    // The first play passes its own block; the second vibrate play has none, so the completion
    // registered for that sound handles it.
    phone.playSystemSound(host::device::kSystemSoundVibrate, [&] { ++blocks; });
    phone.addSystemSoundCompletion(host::device::kSystemSoundVibrate, [&] { ++registered; });
    phone.playSystemSound(host::device::kSystemSoundVibrate);
    phone.playSystemSound(1007);
    EXPECT_EQ(blocks + registered, 0) << "never inside the call";
    env.advance(host::Seconds(host::device::kSystemSoundDuration));
    EXPECT_EQ(blocks, 1);
    EXPECT_EQ(registered, 1) << "the registered completion only where no block was given";
    // Both vibrate plays count as vibrations; all three plays are recorded in call order.
    EXPECT_EQ(phone.vibrationCount(), 2);
    EXPECT_EQ(phone.playedSystemSounds(), (std::vector<unsigned>{4095, 4095, 1007}));

    // Disposing removes the registered completion, so a later play of the same sound leaves
    // registered at 1.
    phone.disposeSystemSound(host::device::kSystemSoundVibrate);
    phone.playSystemSound(host::device::kSystemSoundVibrate);
    env.advance(host::Seconds(1));
    EXPECT_EQ(registered, 1);
}

} // namespace
