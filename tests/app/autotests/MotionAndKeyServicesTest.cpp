/*
 * Tests the proximity, motion and key services and the mute-switch detector against the simulated
 * handset. PSensorTestService calls its success block on each change from near to far.
 * GSensorTestService gives a verdict from accelerometer readings within 2 s. KeyTestService
 * reports to a Watcher: 1 for volume up, 2 for volume down, 3 for a mute-switch change and 4 for a
 * screenshot. Along the way the tests check the shared MPVolumeObserver, the audio session and the
 * probe sounds that MuteSwitchDetector plays. Each KeyTestService case ends with keyTestServiceEnd
 * or a release, and then checks that the shared observers are left idle.
 */
#include "AutoTestSupport.h"

#include "app/autotests/GSensorTestService.h"
#include "app/autotests/KeyTestService.h"
#include "app/autotests/MPVolumeObserver.h"
#include "app/autotests/MuteSwitchDetector.h"
#include "app/autotests/PSensorTestService.h"
#include "host/media/AudioSession.h"
#include "host/media/MusicPlayer.h"

using namespace autotest;
using nlohmann::json;

namespace {

// ---- Proximity ----

class PSensorTestServiceTest : public AutoTestBench {};

// Covering the sensor only logs; each later uncover calls the block once. After pSensorTestEnd,
// monitoring is off and uncovering calls nothing.
TEST_F(PSensorTestServiceTest, EveryUncoverCallsTheBlockAndCoveringAloneNothing)
{
    auto& phone = host::device::Handset::current();
    auto service = host::ClassRegistry::shared().create<PSensorTestService>("PSensorTestService");
    ASSERT_TRUE(service);
    int calls = 0;
    service->setSuccessedBlock([&] { ++calls; });
    EXPECT_TRUE(service->checkProximityAvailable());
    LogCapture log;
    service->pSensorTestStart();
    EXPECT_TRUE(phone.proximityMonitoringEnabled());
    phone.setProximityNear(true);
    turn();
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(log.contains("距离感应器失败：Device is close to user"));
    // Worked: uncover 1 makes calls 1 and uncover 2 makes calls 2; the covering in between adds
    // nothing.
    for (int uncover = 1; uncover <= 2; ++uncover) {
        phone.setProximityNear(false);
        turn();
        EXPECT_EQ(calls, uncover);
        phone.setProximityNear(true);
        turn();
    }
    EXPECT_TRUE(log.contains("Device is not close to user"));
    service->pSensorTestEnd();
    EXPECT_FALSE(phone.proximityMonitoringEnabled());
    phone.setProximityNear(false);
    turn();
    EXPECT_EQ(calls, 2) << "nothing after the end";
}

TEST_F(PSensorTestServiceTest, APhoneWithoutTheSensorHasNone)
{
    // With the sensor disabled on the handset, the availability check must answer false.
    applyHandset(json{{"sensors", {{"proximity", false}}}});
    PSensorTestService service;
    EXPECT_FALSE(service.checkProximityAvailable());
}

// ---- Motion ----

class GSensorTestServiceTest : public AutoTestBench {
protected:
    // Builds the service through make with key GSensor and id 0x800, then starts it.
    std::shared_ptr<GSensorTestService> start()
    {
        // No item names the service; the flow would give it one all the same.
        auto service = make<GSensorTestService>("GSensorTestService", "GSensor", 0x800);
        service->startTest();
        return service;
    }
};

// Per the case comment, per-axis noise of 0.00015 keeps the summed difference under the threshold,
// so a still phone fails at 2 s. Noise of 0.01 per axis exceeds it and passes by 0.3 s, a shake
// passes by 0.4 s, and a phone with no accelerometer fails on the first turn.
TEST_F(GSensorTestServiceTest, StillFailsAtTwoSecondsAShakePassesNoAccelerometerFailsAtOnce)
{
    struct Case {
        const char* name;
        json handset;
        bool shake;
        double at;
        TestResultCode code;
    } cases[] = {
        // Three axes each within 0.00015 of the reading: differences sum to at most 0.0009.
        {"still, with noise under the sum", {{"sensors", {{"noise", {0.00015, 0.00015, 0.00015}}}}}, false, 2.0, 2},
        {"still, no noise", {{"sensors", {{"noise", {0, 0, 0}}}}}, false, 2.0, 2},
        {"noise above the sum", {{"sensors", {{"noise", {0.01, 0.01, 0.01}}}}}, false, 0.3, 1},
        {"shaken", {{"sensors", {{"noise", {0.00015, 0.00015, 0.00015}}}}}, true, 0.4, 1},
        {"no accelerometer", {{"sensors", {{"accelerometer", false}}}}, false, 0.0, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        delegate->codes.clear();
        // Turning the accelerometer back on first undoes the previous case's "accelerometer
        // false".
        applyHandset(json{{"sensors", {{"accelerometer", true}}}});
        applyHandset(c.handset);
        auto service = start();
        if (c.shake) {
            advance(0.15);   // the reference sample first
            host::device::Handset::current().shake();
        }
        if (c.at > 0) {
            // Worked for the still cases: 1.95 s with no code, then 0.1 s more to 2.05 s. For the
            // shake: 0.15 s is already spent, so 0.4 - 0.05 - 0.15 = 0.2 s more reaches 0.35 s,
            // then 0.45 s.
            advance(c.at - 0.05 - (c.shake ? 0.15 : 0));
            if (c.code == 2) {
                EXPECT_TRUE(delegate->codes.empty());
            }
            advance(0.1);
        } else {
            turn();
        }
        EXPECT_EQ(delegate->codes, std::vector<TestResultCode>{c.code});
        EXPECT_FALSE(service->motionManager()->isAccelerometerActive()) << "stopped with the verdict";
    }
}

TEST_F(GSensorTestServiceTest, StationOperationsAreLoggedAndChangeNothing)
{
    // A station-triggered run is never started by the application; its station operations have no
    // handler and are only logged. In an ordinary run they are not even observed.
    LogCapture log;
    auto service = start();
    // The posted operation must not even produce the ignored-operation log line, and the run still
    // fails as a still phone once 2.1 s have passed.
    host::NotificationCenter::defaultCenter().post(kHandlePCOperationNotification, nullptr, json{{"operationId", 1001}});
    EXPECT_FALSE(log.contains("station operation ignored"));
    advance(2.1);
    EXPECT_EQ(delegate->codes, std::vector<TestResultCode>{2});
}

// ---- Keys and volume ----

class Watcher : public KeyTestServiceDelegate {
public:
    // Keeps each reported code in order, so tests can compare whole sequences.
    void eventAction(int code) override { events.push_back(code); }
    void updatePromptInfo() override { ++prompts; }
    std::vector<int> events;
    int prompts = 0;
};

class KeyTestServiceTest : public AutoTestBench {
protected:
    std::shared_ptr<KeyTestService> startWatcher()
    {
        // Every start creates a service, hands it the shared watcher and starts it; prompts must
        // be updated during that start.
        auto service = KeyTestService::create();
        service->setDelegate(watcher);
        service->keyTestServiceStart();
        return service;
    }
    host::device::Handset& phone() { return host::device::Handset::current(); }
    std::shared_ptr<Watcher> watcher = std::make_shared<Watcher>();
};

// The reference volume is the start volume, moved 0.05 inward at either end (0.0 to 0.05, 1.0 to
// 0.95). Each press is reported and the volume is put back exactly, with the session in the
// ambient category; ending stops observation and deactivates the session.
TEST_F(KeyTestServiceTest, VolumePressesAreReportedAndTheVolumePutBack)
{
    struct Case {
        const char* name;
        double startVolume;
        double reference;
    } cases[] = {
        {"middle", 0.5, 0.5},
        {"silent: the reference moves up", 0.0, 0.05},
        {"loudest: the reference moves down", 1.0, 0.95},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        watcher->events.clear();
        phone().setOutputVolume(c.startVolume);
        turn();
        auto service = startWatcher();
        EXPECT_GT(watcher->prompts, 0);
        // Observing from 0.25 s; changes count from 99 ms later.
        advance(0.4);
        auto& observer = MPVolumeObserver::sharedInstance();
        ASSERT_TRUE(observer.isObservingVolumeButtons());
        EXPECT_EQ(observer.launchVolume(), c.reference);
        EXPECT_EQ(phone().outputVolume(), c.reference) << "set to the reference";
        EXPECT_EQ(host::media::AudioSession::sharedInstance().category(), host::media::kAudioSessionCategoryAmbient);
        phone().pressVolumeUp();
        turn();
        EXPECT_EQ(phone().outputVolume(), c.reference) << "put back exactly";
        phone().pressVolumeDown();
        turn();
        EXPECT_EQ(phone().outputVolume(), c.reference);
        EXPECT_EQ(watcher->events, (std::vector<int>{1, 2}));
        service->keyTestServiceEnd();
        turn();
        EXPECT_FALSE(observer.isObservingVolumeButtons());
        EXPECT_FALSE(host::media::AudioSession::sharedInstance().isActive());
    }
}

// A press at 0.25 s falls inside the 99 ms after observing begins and is dropped; one at 0.4 s is
// reported once.
TEST_F(KeyTestServiceTest, AChangeWithin99MillisecondsOfTheStartIsIgnored)
{
    auto service = startWatcher();
    advance(0.25);
    phone().pressVolumeUp();
    advance(0.05);
    EXPECT_TRUE(watcher->events.empty());
    advance(0.1);
    phone().pressVolumeUp();
    turn();
    EXPECT_EQ(watcher->events, std::vector<int>{1});
    service->keyTestServiceEnd();
}

// The first answer after 1 s sets the baseline (not muted). Each later answer that differs from it
// reports 3, even when repeated, and matching answers report nothing. After the end, no further
// probe sounds play.
TEST_F(KeyTestServiceTest, TheMuteSwitchIsComparedWithTheFirstAnswerAfterOneSecond)
{
    auto service = startWatcher();
    // The probe at the start is answered within 1 s of the service's making: no baseline yet.
    advance(0.5);
    EXPECT_FALSE(service->isCheckMute());
    advance(0.6);   // the probe of the periodic check, at 1 s, answers after 0.4 s
    advance(0.4);
    EXPECT_TRUE(service->isCheckMute());
    EXPECT_FALSE(service->baselineMuted());
    EXPECT_TRUE(watcher->events.empty());
    phone().setMuteSwitch(true);
    advance(1.0);
    EXPECT_EQ(watcher->events, std::vector<int>{3});
    advance(1.0);
    EXPECT_EQ(watcher->events, (std::vector<int>{3, 3})) << "every differing answer reports again";
    phone().setMuteSwitch(false);
    advance(1.0);
    EXPECT_EQ(watcher->events, (std::vector<int>{3, 3})) << "back to the baseline";
    service->keyTestServiceEnd();
    const auto played = phone().playedSystemSounds().size();
    advance(3);
    EXPECT_EQ(phone().playedSystemSounds().size(), played) << "no probing after the end";
}

// With headphones as the output at the start, only one probe sound plays in 5 s.
TEST_F(KeyTestServiceTest, HeadphonesAtTheStartMeanOneProbeOnly)
{
    applyHandset(json{{"audio", {{"outputs", {"Headphones"}}}}});
    auto service = startWatcher();
    advance(5);
    EXPECT_EQ(phone().playedSystemSounds().size(), 1u);
    service->keyTestServiceEnd();
}

// A screenshot reports 4 while the service runs and nothing after its end.
TEST_F(KeyTestServiceTest, AScreenshotIsReported)
{
    auto service = startWatcher();
    phone().takeScreenshot();
    turn();
    EXPECT_EQ(watcher->events, std::vector<int>{4});
    service->keyTestServiceEnd();
    phone().takeScreenshot();
    turn();
    EXPECT_EQ(watcher->events, std::vector<int>{4});
}

// Resigning active suspends the observer and stops observation. It resumes only 0.25 s after
// becoming active again, and after that each press is reported once, in order.
TEST_F(KeyTestServiceTest, AfterResumingEachChangeIsReportedOnce)
{
    auto service = startWatcher();
    advance(0.3);
    auto& observer = MPVolumeObserver::sharedInstance();
    phone().resignActive();
    turn();
    EXPECT_TRUE(observer.suspended());
    EXPECT_FALSE(observer.isObservingVolumeButtons());
    phone().becomeActive();
    turn();
    EXPECT_FALSE(observer.isObservingVolumeButtons()) << "0.25 s after the return";
    advance(0.4);
    EXPECT_TRUE(observer.isObservingVolumeButtons());
    phone().pressVolumeDown();
    turn();
    phone().pressVolumeUp();
    turn();
    EXPECT_EQ(watcher->events, (std::vector<int>{2, 1}));
    service->keyTestServiceEnd();
}

// Ending within 0.25 s of the start, or while suspended, must leave no observation, even after the
// app becomes active again, and leave the session inactive, so later presses report nothing.
TEST_F(KeyTestServiceTest, AStopSoonAfterTheStartOrWhileSuspendedLeavesNothingObserved)
{
    struct Case {
        const char* name;
        bool suspendFirst;
    } cases[] = {{"within 0.25 s of the start", false}, {"while suspended", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        watcher->events.clear();
        auto service = startWatcher();
        auto& observer = MPVolumeObserver::sharedInstance();
        if (c.suspendFirst) {
            advance(0.3);
            phone().resignActive();
            turn();
            ASSERT_TRUE(observer.suspended());
        } else {
            advance(0.1);
        }
        service->keyTestServiceEnd();
        phone().becomeActive();
        advance(1);
        EXPECT_FALSE(observer.isObservingVolumeButtons());
        EXPECT_FALSE(observer.hasObservations());
        EXPECT_FALSE(host::media::AudioSession::sharedInstance().isActive()) << "the session is left alone";
        phone().pressVolumeUp();
        advance(0.2);
        EXPECT_TRUE(watcher->events.empty());
    }
}

// Once the last strong reference goes, the service is destroyed and a later press reaches nothing.
TEST_F(KeyTestServiceTest, AReleasedWatcherIsNeverCalled)
{
    auto service = startWatcher();
    advance(0.3);
    std::weak_ptr<KeyTestService> weak = service;
    service.reset();
    EXPECT_TRUE(weak.expired());
    phone().pressVolumeUp();
    turn();
    EXPECT_TRUE(watcher->events.empty());
}

// ---- The mute-switch detector ----

class Answers : public MuteSwitchDetectorDelegate {
public:
    void isMuted(bool muted) override { answers.push_back(muted); }
    std::vector<bool> answers;
};

// Each probe answers with the switch state that was set before it. A probe followed at once by
// resetMuteSwitch answers nobody, which leaves three answers.
TEST_F(KeyTestServiceTest, TheDetectorTimesOneInterfaceSound)
{
    auto answers = std::make_shared<Answers>();
    auto& detector = MuteSwitchDetector::sharedInstance();
    detector.setDelegate(answers);
    for (bool muted : {false, true, false}) {
        SCOPED_TRACE(muted);
        phone().setMuteSwitch(muted);
        detector.detectMuteSwitch();
        advance(0.5);
    }
    EXPECT_EQ(answers->answers, (std::vector<bool>{false, true, false}));
    detector.detectMuteSwitch();
    detector.resetMuteSwitch();
    advance(0.5);
    EXPECT_EQ(answers->answers.size(), 3u) << "a reset probe answers nobody";
}

} // namespace
