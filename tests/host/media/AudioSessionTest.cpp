/*
 * Tests the audio session that each app environment owns: its starting state (solo-ambient and
 * inactive), changes of category and activation, refusal of category names it does not know, and
 * the handset profile's sessionFails flag, which makes changes fail while leaving the state as it
 * was. The fixture gives every test a fresh ScopedAppEnvironment, and sharedInstance() resolves
 * through the current environment. A session left active by one test is therefore gone in the
 * next. A nested environment hides the outer one's session until the nested one is destroyed.
 */
#include "host/media/AudioSession.h"

#include "host/device/Handset.h"
#include "host/foundation/AppEnvironment.h"

#include <gtest/gtest.h>

namespace {

using namespace host::media;

class AudioSessionTest : public ::testing::Test {
protected:
    // Built before each test body and destroyed after it, so the session and handset the test sees
    // start from the profile defaults.
    host::ScopedAppEnvironment env;
};

TEST_F(AudioSessionTest, SharedSessionStartsInactiveAndTakesPlaybackThenActivates)
{
    auto& session = AudioSession::sharedInstance();
    // Within one environment, every call returns the same object.
    EXPECT_EQ(&session, &AudioSession::sharedInstance());
    EXPECT_EQ(session.category(), kAudioSessionCategorySoloAmbient);
    EXPECT_FALSE(session.isActive());

    // The category is set before activation, and both steps must succeed before the state checks
    // below mean anything.
    ASSERT_TRUE(session.setCategory(kAudioSessionCategoryPlayback).ok());
    ASSERT_TRUE(session.setActive(true).ok());
    EXPECT_EQ(session.category(), kAudioSessionCategoryPlayback);
    EXPECT_TRUE(session.isActive());

    ASSERT_TRUE(session.setActive(false).ok());
    EXPECT_FALSE(session.isActive());
}

TEST_F(AudioSessionTest, EachEnvironmentHasItsOwnSession)
{
    ASSERT_TRUE(AudioSession::sharedInstance().setActive(true).ok());
    {
        // While it is in scope, this inner environment is the current one, and its session starts
        // inactive.
        host::ScopedAppEnvironment inner;
        EXPECT_FALSE(AudioSession::sharedInstance().isActive());
    }
    // Once the inner environment is destroyed, the outer session is visible again and is still
    // active.
    EXPECT_TRUE(AudioSession::sharedInstance().isActive());
}

TEST_F(AudioSessionTest, UnknownCategoryIsAParameterErrorAndChangesNothing)
{
    auto& session = AudioSession::sharedInstance();
    ASSERT_TRUE(session.setCategory(kAudioSessionCategoryPlayback).ok());
    // Every string is refused, including the empty one, one with a trailing space and a lower-case
    // one, so only the exact category names are accepted.
    for (const char* name : {"", "Playback", "AVAudioSessionCategoryPlayback ", "avaudiosessioncategoryrecord"}) {
        SCOPED_TRACE(name);
        auto result = session.setCategory(name);
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error().code, kAudioSessionErrorBadParam);
        // A refused name leaves the previously set Playback category in place.
        EXPECT_EQ(session.category(), kAudioSessionCategoryPlayback);
    }
}

TEST_F(AudioSessionTest, RefusingHandsetLeavesCategoryAndActivationUnchanged)
{
    auto& phone = host::device::Handset::current();
    EXPECT_FALSE(phone.audioSessionFails());
    // The patch changes only the named key, and the handset reports the flag at once.
    ASSERT_TRUE(phone.apply(R"({"audio": {"sessionFails": true}})").ok());
    EXPECT_TRUE(phone.audioSessionFails());
    // The rest of the audio facts stay as the profile had them.
    EXPECT_EQ(phone.audioOutputPorts(), std::vector<std::string>{"Speaker"});

    auto& session = AudioSession::sharedInstance();
    auto category = session.setCategory(kAudioSessionCategoryPlayback);
    ASSERT_FALSE(category.ok());
    EXPECT_EQ(category.error().code, kAudioSessionErrorUnspecified);
    // A failed change keeps the default category.
    EXPECT_EQ(session.category(), kAudioSessionCategorySoloAmbient);

    auto activated = session.setActive(true);
    ASSERT_FALSE(activated.ok());
    // Activation fails with its own code, which is different from the category failure's.
    EXPECT_EQ(activated.error().code, kAudioSessionErrorCannotInterruptOthers);
    EXPECT_FALSE(session.isActive());
    // Letting go of the session is never refused.
    EXPECT_TRUE(session.setActive(false).ok());

    // Once the handset accepts again, so does the session.
    ASSERT_TRUE(phone.apply(R"({"audio": {"sessionFails": false}})").ok());
    // No reset of the session is needed. Both calls succeed as soon as the flag is cleared.
    EXPECT_TRUE(session.setCategory(kAudioSessionCategoryPlayback).ok());
    EXPECT_TRUE(session.setActive(true).ok());
}

TEST_F(AudioSessionTest, ProfileFlagMustBeABoolean)
{
    auto& phone = host::device::Handset::current();
    auto result = phone.apply(R"({"audio": {"sessionFails": "yes"}})");
    ASSERT_FALSE(result.ok());
    EXPECT_NE(result.error().reason.find("sessionFails"), std::string::npos) << result.error().reason;
    EXPECT_FALSE(phone.audioSessionFails());
}

} // namespace
