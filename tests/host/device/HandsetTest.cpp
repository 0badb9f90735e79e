/*
 * Tests one Handset facility at a time through its public calls, on the default profile that
 * Handset::current() gives inside each ScopedAppEnvironment. Work the handset posts, such as
 * notifications, subscriptions and delegate reports, is checked only after env.runUntilIdle(),
 * env.runUntil() or env.advance() lets it run. That is how the tests show that events never arrive
 * inside the call that caused them, and that timed scripts follow the environment's clock.
 * Handset::installProfile replaces the current handset with one built from a profile beside the
 * default, and a test then works through the pointer it returns.
 */
#include "host/device/BluetoothCentral.h"
#include "host/device/Handset.h"
#include "host/device/IcmpEcho.h"
#include "host/device/NfcTagReaderSession.h"
#include "host/foundation/AppEnvironment.h"
#include "host/foundation/NotificationCenter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

namespace {

using namespace host::device;

// Path of a shipped profile in the same directory as the default one.
std::filesystem::path profile(const char* name) { return defaultProfilePath().parent_path() / name; }

class HandsetTest : public ::testing::Test {
protected:
    // Declared first so that it is built before handset is bound from Handset::current().
    host::ScopedAppEnvironment env;
    Handset& handset = Handset::current();
};

TEST_F(HandsetTest, CurrentIsTheDefaultIPhoneAndInstallReplacesIt)
{
    EXPECT_EQ(handset.modelIdentifier(), "iPhone12,1");
    EXPECT_EQ(handset.sysctlString("hw.machine"), "iPhone12,1");
    EXPECT_EQ(handset.sysctlInteger("hw.memsize"), 3876257792);
    auto installed = Handset::installProfile(profile("ipad.json"));
    ASSERT_TRUE(installed.ok()) << installed.error().reason;
    EXPECT_EQ(Handset::current().idiom(), Idiom::Pad);
    // The pointer returned by installProfile is the one that is now current.
    EXPECT_EQ(Handset::currentPtr(), installed.value());
}

TEST_F(HandsetTest, ABadProfileLeavesTheCurrentHandsetInPlace)
{
    // The bad profile is written inside the environment's container. The inner block closes the
    // stream so the text is on disk before installProfile reads it.
    auto path = env.container().tmp() / "bad.json";
    std::filesystem::create_directories(path.parent_path());
    {
        std::ofstream out(path);
        out << R"({"screen": {"scale": 0}})";
    }
    auto installed = Handset::installProfile(path);
    ASSERT_FALSE(installed.ok());
    // The reason starts with the file name and then gives the field path.
    EXPECT_NE(installed.error().reason.find("bad.json: screen.scale"), std::string::npos) << installed.error().reason;
    // The refused install must leave the handset that the fixture bound still current.
    EXPECT_EQ(&Handset::current(), &handset);
}

TEST_F(HandsetTest, StatfsAnswersTheLongestMountAndFailsWithoutOne)
{
    auto var = handset.statfs("/var");
    ASSERT_TRUE(var);
    EXPECT_EQ(var->blocks, 31195136u);
    // "/var/mobile" lies under "/var", the longest mount that matches it.
    EXPECT_EQ(handset.statfs("/var/mobile")->blocks, 31195136u);
    // "/variant" starts with the characters "/var" but not with the path component, so only "/"
    // matches.
    EXPECT_EQ(handset.statfs("/variant")->blocks, 1310720u); // "/", not "/var"
    Handset::installProfile(profile("sparse.json")).value();
    // The sparse profile has no file systems at all, so no mount matches and statfs gives an empty
    // result.
    EXPECT_FALSE(Handset::current().statfs("/var"));
}

TEST_F(HandsetTest, LifecycleReachesTheDelegateThenObserversOnMainInOrder)
{
    std::vector<std::string> trace;
    auto sub = handset.applicationEvents().subscribe(
        [&](const ApplicationEvent& e) { trace.push_back("delegate:" + std::to_string(static_cast<int>(e))); });
    auto& center = host::NotificationCenter::defaultCenter();
    auto t1 = center.addObserver(std::string(kApplicationWillResignActiveNotification),
                                 [&](const host::Notification&) { trace.push_back("resign"); });
    auto t2 = center.addObserver(std::string(kApplicationDidEnterBackgroundNotification),
                                 [&](const host::Notification&) { trace.push_back("background"); });
    auto t3 = center.addObserver(std::string(kApplicationWillEnterForegroundNotification),
                                 [&](const host::Notification&) { trace.push_back("foreground"); });
    auto t4 = center.addObserver(std::string(kApplicationDidBecomeActiveNotification),
                                 [&](const host::Notification&) { trace.push_back("active"); });

    // The state and the events change only when the environment runs; right after the call the
    // application is still Active.
    handset.enterBackground();
    EXPECT_TRUE(trace.empty()) << "events never arrive inside the call";
    EXPECT_EQ(handset.applicationState(), ApplicationState::Active);
    env.runUntilIdle();
    EXPECT_EQ(handset.applicationState(), ApplicationState::Background);
    // A second enterBackground while already in the background adds no events, so the trace holds
    // one resign and background pair.
    handset.enterBackground(); // already there: nothing more
    env.runUntilIdle();
    handset.returnFromSettings();
    env.runUntilIdle();
    EXPECT_EQ(handset.applicationState(), ApplicationState::Active);
    // For each step the delegate hears the event before the matching notification; the numbers are
    // the event values cast to int, in the order in which they happen.
    EXPECT_EQ(trace, (std::vector<std::string>{"delegate:0", "resign", "delegate:1", "background", "delegate:2",
                                               "foreground", "delegate:3", "active"}));
}

TEST_F(HandsetTest, OpeningAddressesIsRecordedAndNeverLeavesTheMachine)
{
    EXPECT_TRUE(handset.canOpenURL("tel://"));
    EXPECT_FALSE(handset.canOpenURL("weixin://"));
    // Each query is recorded whether it is answered true or false.
    EXPECT_EQ(handset.canOpenQueries(), (std::vector<std::string>{"tel://", "weixin://"}));

    EXPECT_TRUE(handset.openURL("tel://112"));
    env.runUntilIdle();
    EXPECT_EQ(handset.dialledNumbers(), std::vector<std::string>{"112"});
    EXPECT_EQ(handset.applicationState(), ApplicationState::Inactive); // the call screen is up
    handset.endCall();
    env.runUntilIdle();
    EXPECT_EQ(handset.applicationState(), ApplicationState::Active);

    // Opening the settings address sends the application to the background.
    EXPECT_TRUE(handset.openURL(kOpenSettingsURLString));
    env.runUntilIdle();
    EXPECT_EQ(handset.applicationState(), ApplicationState::Background);

    auto ipad = Handset::installProfile(profile("ipad.json")).value();
    // The tablet profile cannot dial, yet the attempt is still recorded among the opened
    // addresses.
    EXPECT_FALSE(ipad->openURL("tel://112"));
    EXPECT_TRUE(ipad->dialledNumbers().empty());
    EXPECT_EQ(ipad->openedURLs(), std::vector<std::string>{"tel://112"});
}

TEST_F(HandsetTest, BatteryIsUnknownAndSilentUntilMonitored)
{
    int stateNotes = 0;
    auto token = host::NotificationCenter::defaultCenter().addObserver(
        std::string(kDeviceBatteryStateDidChangeNotification), [&](const host::Notification&) { ++stateNotes; });
    EXPECT_EQ(handset.batteryState(), BatteryState::Unknown);
    // While monitoring is off, the state reads Unknown, the level reads -1, and charger changes
    // post nothing.
    EXPECT_DOUBLE_EQ(handset.batteryLevel(), -1);
    handset.plugCharger();
    env.runUntilIdle();
    EXPECT_EQ(stateNotes, 0);

    handset.setBatteryMonitoringEnabled(true);
    // The charger plugged in while monitoring was off shows once monitoring is enabled.
    EXPECT_EQ(handset.batteryState(), BatteryState::Charging);
    handset.unplugCharger();
    env.runUntilIdle();
    EXPECT_EQ(stateNotes, 1);
    handset.setBattery(BatteryState::Charging, 1.0);
    // Plugging a charger in at a level of 1.0 gives Full rather than Charging.
    handset.plugCharger(); // full at 100 %
    env.runUntilIdle();
    EXPECT_EQ(handset.batteryState(), BatteryState::Full);
}

TEST_F(HandsetTest, ABrokenChargingPortTakesNoCharger)
{
    handset.setBatteryMonitoringEnabled(true);
    // With the port broken, plugging in changes neither the state nor the notification count.
    ASSERT_TRUE(handset.apply(R"({"battery": {"state": "unplugged", "portBroken": true}})").ok());
    int stateNotes = 0;
    auto token = host::NotificationCenter::defaultCenter().addObserver(
        std::string(kDeviceBatteryStateDidChangeNotification), [&](const host::Notification&) { ++stateNotes; });
    handset.plugCharger();
    env.runUntilIdle();
    EXPECT_EQ(handset.batteryState(), BatteryState::Unplugged);
    EXPECT_EQ(stateNotes, 0);
    // Mended, it charges again.
    ASSERT_TRUE(handset.apply(R"({"battery": {"portBroken": false}})").ok());
    handset.plugCharger();
    env.runUntilIdle();
    EXPECT_EQ(handset.batteryState(), BatteryState::Charging);
    EXPECT_EQ(stateNotes, 1);
}

TEST_F(HandsetTest, ProximityNeedsTheSensorAndMonitoring)
{
    int notes = 0;
    auto token = host::NotificationCenter::defaultCenter().addObserver(
        std::string(kDeviceProximityStateDidChangeNotification), [&](const host::Notification&) { ++notes; });
    handset.setProximityNear(true); // monitoring off: nothing
    env.runUntilIdle();
    EXPECT_EQ(notes, 0);
    handset.setProximityMonitoringEnabled(true);
    EXPECT_TRUE(handset.proximityMonitoringEnabled());
    handset.setProximityNear(true);
    // The repeated true is not a change, so near, near, far gives two notifications.
    handset.setProximityNear(true); // no change, no notification
    handset.setProximityNear(false);
    env.runUntilIdle();
    EXPECT_EQ(notes, 2);

    auto sparse = Handset::installProfile(profile("sparse.json")).value();
    sparse->setProximityMonitoringEnabled(true);
    // The sparse profile lacks a proximity sensor, so enabling monitoring is refused and the flag
    // stays false.
    EXPECT_FALSE(sparse->proximityMonitoringEnabled());
}

TEST_F(HandsetTest, PermissionAnswersArriveOffTheMainThreadAfterOnePrompt)
{
    std::atomic<int> answers{0};
    std::atomic<bool> offMain{true};
    std::atomic<bool> granted{false};
    // The test body runs on main, so a callback on this thread id would be on main.
    auto mainId = std::this_thread::get_id();
    for (int i = 0; i < 2; ++i) {
        handset.requestAccess(PermissionKind::Microphone, [&](bool g) {
            if (std::this_thread::get_id() == mainId)
                offMain = false;
            granted = g;
            ++answers;
        });
    }
    ASSERT_TRUE(env.runUntil([&] { return answers == 2; }));
    EXPECT_TRUE(offMain);
    EXPECT_TRUE(granted);
    // Two requests share one prompt, and the answer authorizes the microphone.
    EXPECT_EQ(handset.promptCount(PermissionKind::Microphone), 1);
    EXPECT_EQ(handset.permissionStatus(PermissionKind::Microphone), kPermissionAuthorized);

    // A denied camera stays denied and is not asked again.
    handset.setPermissionStatus(PermissionKind::Camera, 2);
    std::atomic<int> cameraAnswers{0};
    handset.requestAccess(PermissionKind::Camera, [&](bool g) {
        EXPECT_FALSE(g);
        ++cameraAnswers;
    });
    ASSERT_TRUE(env.runUntil([&] { return cameraAnswers == 1; }));
    EXPECT_EQ(handset.promptCount(PermissionKind::Camera), 0);
}

TEST_F(HandsetTest, LocationPromptAnnouncesTheScriptedAnswerOnMain)
{
    std::vector<int> statuses;
    auto sub = handset.locationAuthorizationChanges().subscribe([&](const int& s) { statuses.push_back(s); });
    handset.requestLocationWhenInUseAuthorization();
    // The status changes as soon as the call returns, but its announcement waits for the
    // environment to run.
    EXPECT_EQ(handset.locationAuthorization(), kLocationAuthorizedWhenInUse);
    EXPECT_TRUE(statuses.empty());
    env.runUntilIdle();
    EXPECT_EQ(statuses, std::vector<int>{kLocationAuthorizedWhenInUse});
    // Once the status is decided, a second request announces nothing.
    handset.requestLocationWhenInUseAuthorization(); // decided: nothing
    env.runUntilIdle();
    EXPECT_EQ(statuses.size(), 1u);
}

TEST_F(HandsetTest, LocationUpdatesDeliverTheProfileFixAfterItsDelayAndInjectedOnes)
{
    handset.setLocationAuthorization(kLocationAuthorizedWhenInUse);
    std::vector<Location> fixes;
    auto updates = handset.startLocationUpdates([&](const Location& l) { fixes.push_back(l); });
    // The profile's fix comes after a delay between 0.9 s and 1.1 s of environment time.
    env.advance(host::Seconds(0.9));
    EXPECT_TRUE(fixes.empty());
    env.advance(host::Seconds(0.2));
    ASSERT_EQ(fixes.size(), 1u);
    EXPECT_DOUBLE_EQ(fixes[0].latitude, 31.2304);
    handset.injectLocation(Location{1, 2, 0, 10, -1});
    env.runUntilIdle();
    ASSERT_EQ(fixes.size(), 2u);
    // After dispose, injected fixes no longer reach the handler.
    updates.dispose();
    handset.injectLocation(Location{});
    env.runUntilIdle();
    EXPECT_EQ(fixes.size(), 2u);
}

TEST_F(HandsetTest, LocationUpdatesFailWhenNotAuthorised)
{
    std::vector<int> failures;
    // Without authorization the fix handler must never run; only the failure handler gets the
    // denied code.
    auto updates = handset.startLocationUpdates([](const Location&) { FAIL(); },
                                                [&](int code) { failures.push_back(code); });
    env.advance(host::Seconds(2));
    EXPECT_EQ(failures, std::vector<int>{kLocationErrorDenied});
}

TEST_F(HandsetTest, MotionSamplesFollowTheClockAndStopWithTheDisposable)
{
    std::vector<Vector3> samples;
    auto updates = handset.startMotionUpdates(MotionSensor::Accelerometer, host::Seconds(0.1),
                                              [&](const Vector3& v) { samples.push_back(v); });
    // Samples fall at 0.1 s and 0.2 s, so 0.25 s gives two.
    env.advance(host::Seconds(0.25));
    EXPECT_EQ(samples.size(), 2u);
    handset.setMotionValue(MotionSensor::Accelerometer, Vector3{0.2, 0, -1});
    env.advance(host::Seconds(0.1));
    ASSERT_EQ(samples.size(), 3u);
    // The sample at 0.3 s carries the value set just before it.
    EXPECT_DOUBLE_EQ(samples.back().x, 0.2);
    updates.dispose();
    env.advance(host::Seconds(1));
    EXPECT_EQ(samples.size(), 3u);

    auto sparse = Handset::installProfile(profile("sparse.json")).value();
    // The sparse phone has no accelerometer, so no sample may arrive; the handler fails the test
    // if one does.
    auto none = sparse->startMotionUpdates(MotionSensor::Accelerometer, host::Seconds(0.1),
                                           [&](const Vector3&) { FAIL() << "no accelerometer"; });
    env.advance(host::Seconds(1));
}

TEST_F(HandsetTest, BluetoothCentralHearsTheScriptThenChanges)
{
    std::vector<int> states;
    auto central = handset.makeBluetoothCentral([&](int s) { states.push_back(s); });
    EXPECT_EQ(central->state(), kBluetoothStateUnknown);
    // The scripted first report falls between 0.05 s and 0.15 s.
    env.advance(host::Seconds(0.05));
    EXPECT_TRUE(states.empty());
    env.advance(host::Seconds(0.1));
    EXPECT_EQ(states, std::vector<int>{5});
    handset.setBluetoothState(4);
    // Setting the same state twice announces it once.
    handset.setBluetoothState(4);
    env.runUntilIdle();
    EXPECT_EQ(states, (std::vector<int>{5, 4}));
    // After reset the central is gone, and the next state change must reach no handler of it.
    central.reset();
    handset.setBluetoothState(5); // nobody listens any more; must not touch the gone central
    env.runUntilIdle();

    // A handler that drops another central during a broadcast: the dropped one is not told.
    std::shared_ptr<BluetoothCentral> second;
    int secondReports = 0;
    auto first = handset.makeBluetoothCentral([&](int) { second.reset(); });
    // The first central's report resets second; after that, second's handler must never run.
    second = handset.makeBluetoothCentral([&](int) { ++secondReports; });
    env.advance(host::Seconds(1));
    EXPECT_FALSE(second) << "the first central's report dropped the second";
    EXPECT_EQ(secondReports, 0);
    handset.setBluetoothState(4);
    env.runUntilIdle();

    // A script without reports: the central stays unknown.
    auto sparse = Handset::installProfile(profile("sparse.json")).value();
    auto silent = sparse->makeBluetoothCentral([&](int) {});
    env.advance(host::Seconds(5));
    EXPECT_EQ(silent->state(), 3) << "the sparse phone's operator refuses the Bluetooth prompt";
}

TEST_F(HandsetTest, WifiJoinOutcomesAreScriptedBySsidAndTheLastRepeats)
{
    // Each SSID's outcomes are used in order and the last one repeats; "*" covers other SSIDs.
    // Station-1 therefore gives 13, then 0 without connecting, then 0 again, and Other gives 7.
    ASSERT_TRUE(handset.apply(R"({"wifi": {"join": {"Station-1": [13, {"code": 0, "connects": false}], "*": [7]}}})").ok());
    std::vector<int> codes;
    auto record = [&](int c) { codes.push_back(c); };
    handset.joinWifi("Station-1", "secret123", record);
    handset.joinWifi("Station-1", "secret123", record);
    handset.joinWifi("Station-1", "secret123", record);
    handset.joinWifi("Other", "", record);
    EXPECT_TRUE(codes.empty());
    env.runUntilIdle();
    EXPECT_EQ(codes, (std::vector<int>{13, 0, 0, 7}));
    // 13 (already associated) connects by its own rule: only success connects unless told otherwise.
    EXPECT_EQ(handset.wifiSSID(), "Veltra-Inspect");
    ASSERT_TRUE(handset.apply(R"({"wifi": {"join": {"Station-2": [0]}}})").ok());
    handset.joinWifi("Station-2", "pw", record);
    env.runUntilIdle();
    // A plain 0 connects, so Station-2 becomes the SSID.
    EXPECT_EQ(handset.wifiSSID(), "Station-2");
    // All five joins are recorded, each with the passphrase it was given.
    EXPECT_EQ(handset.wifiJoinRequests().size(), 5u);
    EXPECT_EQ(handset.wifiJoinRequests()[0].passphrase, "secret123");
}

TEST_F(HandsetTest, ReachabilityChangesReachObserversOnMainOnlyWhenChanged)
{
    std::vector<int> seen;
    auto sub = handset.reachabilityChanges().subscribe([&](const int& s) { seen.push_back(s); });
    // 2 is the current value, so it is not announced; the change to 1 and the fragment's 0 are.
    handset.setReachability(2); // unchanged
    handset.setReachability(1);
    ASSERT_TRUE(handset.apply(R"({"network": {"reachability": 0}})").ok());
    env.runUntilIdle();
    EXPECT_EQ(seen, (std::vector<int>{1, 0}));
}

TEST_F(HandsetTest, EchoToTheGatewayIsAnsweredHereAndFailsWithoutARoute)
{
    std::vector<std::string> trace;
    auto echo = IcmpEcho::create("192.168.1.1");
    // Positional fields follow the declaration order that the designated initializers below also
    // keep: didStart, didFail, didSendPacket, didFailToSendPacket and didReceiveResponse.
    echo->setDelegate(IcmpEcho::Delegate{
        [&](const std::string& a) { trace.push_back("start " + a); },
        [&](int code, const std::string&) { trace.push_back("fail " + std::to_string(code)); },
        [&](std::uint16_t s) { trace.push_back("sent " + std::to_string(s)); },
        [&](std::uint16_t s, int code, const std::string&) {
            trace.push_back("sendfail " + std::to_string(s) + " " + std::to_string(code));
        },
        [&](std::uint16_t s) { trace.push_back("reply " + std::to_string(s)); },
    });
    echo->start();
    env.runUntilIdle();
    echo->sendPing();
    env.runUntilIdle();
    // The first packet has sequence number 0, and the reply waits for the handset's round-trip
    // time.
    EXPECT_EQ(trace, (std::vector<std::string>{"start 192.168.1.1", "sent 0"}));
    env.advance(handset.echoRoundTrip());
    EXPECT_EQ(trace.back(), "reply 0");

    // An address nobody answers: sent, never answered.
    auto silent = IcmpEcho::create("10.9.9.9");
    bool replied = false;
    silent->setDelegate(IcmpEcho::Delegate{.didReceiveResponse = [&](std::uint16_t) { replied = true; }});
    silent->start();
    env.runUntilIdle();
    silent->sendPing();
    // A sent ping to an address that does not answer gets no reply even after 5 s.
    env.advance(host::Seconds(5));
    EXPECT_FALSE(replied);

    // An unknown name fails to start; no interface up fails the send.
    auto unknown = IcmpEcho::create("www.example.invalid");
    int failCode = 0;
    unknown->setDelegate(IcmpEcho::Delegate{.didFail = [&](int code, const std::string&) { failCode = code; }});
    unknown->start();
    env.runUntilIdle();
    // An unknown name fails at start with host-not-found rather than at send.
    EXPECT_EQ(failCode, IcmpEcho::kErrorHostNotFound);

    // The sparse phone has no interface up, so the send fails with no-route after a successful
    // start.
    auto sparse = Handset::installProfile(profile("sparse.json")).value();
    auto offline = IcmpEcho::create("192.168.1.1");
    int sendFail = 0;
    offline->setDelegate(IcmpEcho::Delegate{
        .didFailToSendPacket = [&](std::uint16_t, int code, const std::string&) { sendFail = code; }});
    offline->start();
    env.runUntilIdle();
    offline->sendPing();
    env.runUntilIdle();
    EXPECT_EQ(sendFail, IcmpEcho::kErrorNoRoute);
}

TEST_F(HandsetTest, StoppedEchoReportsNothing)
{
    int reports = 0;
    auto echo = IcmpEcho::create("192.168.1.1");
    echo->setDelegate(IcmpEcho::Delegate{.didStart = [&](const std::string&) { ++reports; },
                                         .didSendPacket = [&](std::uint16_t) { ++reports; },
                                         .didReceiveResponse = [&](std::uint16_t) { ++reports; }});
    echo->start();
    env.runUntilIdle();
    echo->sendPing();
    // Stopping right after sendPing drops the queued send report as well as the reply, leaving
    // only didStart counted.
    echo->stop();
    env.advance(host::Seconds(1));
    EXPECT_EQ(reports, 1);
}

TEST_F(HandsetTest, BiometricEvaluationAnswersOffMain)
{
    // The scripted error makes the evaluation fail with code -1.
    ASSERT_TRUE(handset.apply(R"({"biometrics": {"evaluationError": -1}})").ok());
    std::atomic<int> code{0};
    std::atomic<bool> done{false};
    auto mainId = std::this_thread::get_id();
    std::atomic<bool> onMain{false};
    handset.evaluatePolicy("请将手指放置于HOME键上，完成指纹功能检测", [&](bool success, int c) {
        onMain = std::this_thread::get_id() == mainId;
        EXPECT_FALSE(success);
        code = c;
        done = true;
    });
    ASSERT_TRUE(env.runUntil([&] { return done.load(); }));
    EXPECT_FALSE(onMain);
    EXPECT_EQ(code, -1);
    // The reason passed to evaluatePolicy is recorded.
    EXPECT_EQ(handset.evaluationReasons().size(), 1u);
}

TEST_F(HandsetTest, KeysMoveTheVolumeAndLockingLeavesTheApplication)
{
    std::vector<double> volumes;
    std::vector<bool> locks;
    auto v = handset.outputVolumeChanges().subscribe([&](const double& x) { volumes.push_back(x); });
    auto l = handset.lockStateChanges().subscribe([&](const bool& x) { locks.push_back(x); });
    handset.pressVolumeUp();
    handset.pressVolumeDown();
    handset.setOutputVolume(1.0);
    handset.pressVolumeUp(); // at the top: no change
    env.runUntilIdle();
    // The first press lifts the default 0.5 by one step of 1/16 to 0.5625, the second takes it
    // back to 0.5, the set moves it to 1.0, and the press at the top changes nothing.
    EXPECT_EQ(volumes, (std::vector<double>{0.5625, 0.5, 1.0}));

    handset.pressPower();
    env.runUntilIdle();
    EXPECT_TRUE(handset.isLocked());
    // Locking sends the application to the background, and unlocking brings it back to Active.
    EXPECT_EQ(handset.applicationState(), ApplicationState::Background);
    handset.pressPower();
    env.runUntilIdle();
    EXPECT_EQ(locks, (std::vector<bool>{true, false}));
    EXPECT_EQ(handset.applicationState(), ApplicationState::Active);
}

TEST_F(HandsetTest, ScreenshotsAndBrightnessAreRecorded)
{
    int shots = 0;
    auto token = host::NotificationCenter::defaultCenter().addObserver(
        std::string(kApplicationUserDidTakeScreenshotNotification), [&](const host::Notification&) { ++shots; });
    handset.takeScreenshot();
    env.runUntilIdle();
    EXPECT_EQ(shots, 1);
    handset.setBrightness(1.2);
    handset.setBrightness(0.4);
    EXPECT_DOUBLE_EQ(handset.brightness(), 0.4);
    // 1.2 is recorded as 1.0, so the brightness is held within 0 to 1.
    EXPECT_EQ(handset.brightnessHistory(), (std::vector<double>{1.0, 0.4}));
    EXPECT_EQ(handset.screenPoints(), (Size{414, 896}));
    EXPECT_DOUBLE_EQ(handset.screenScale(), 2);
}

TEST_F(HandsetTest, NfcTagsReachRunningSessionsOnly)
{
    int tags = 0;
    std::vector<int> ends;
    auto session = handset.beginNfcSession([&](const std::vector<NfcTag>& t) { tags += static_cast<int>(t.size()); },
                                           [&](int code) { ends.push_back(code); });
    handset.injectNfcTags({NfcTag{}});
    env.runUntilIdle();
    EXPECT_EQ(tags, 1);
    // A session that ends itself gets no more tags and no end code.
    session->invalidate();
    handset.injectNfcTags({NfcTag{}});
    env.runUntilIdle();
    EXPECT_EQ(tags, 1);
    EXPECT_TRUE(ends.empty());

    // A session with no tag handler can still be ended; endNfcSessions reports its code to the end
    // handler and leaves the session no longer ready.
    auto second = handset.beginNfcSession(nullptr, [&](int code) { ends.push_back(code); });
    handset.endNfcSessions(kNfcErrorTimeout);
    env.runUntilIdle();
    EXPECT_EQ(ends, std::vector<int>{kNfcErrorTimeout});
    EXPECT_FALSE(second->isReady());
}

TEST_F(HandsetTest, JailbreakTracesStayInsideTheContainer)
{
    ASSERT_TRUE(handset.apply(R"({"jailbreak": {"files": ["/Applications/Cydia.app/Info.plist"],
                                                 "symlinks": {"/var/stash/Library/Ringtones": "/private/var/stash/Ringtones"}}})")
                    .ok());
    auto root = handset.simulatedRoot();
    // The simulated root sits directly under the container's home.
    EXPECT_EQ(root.parent_path(), env.container().home());
    auto cydia = handset.pathInSimulatedRoot("/Applications/Cydia.app/Info.plist");
    ASSERT_TRUE(cydia);
    EXPECT_TRUE(std::filesystem::exists(*cydia));
    auto link = handset.pathInSimulatedRoot("/var/stash/Library/Ringtones");
    ASSERT_TRUE(link);
    EXPECT_TRUE(std::filesystem::is_symlink(*link));
    auto target = std::filesystem::read_symlink(*link);
    // rfind(prefix, 0) == 0 tests that the target starts with the root.
    EXPECT_EQ(target.string().rfind(root.string(), 0), 0u) << "an absolute target is mapped into the root";
    // Escapes are impossible: ".." at the root stays at the root; relative paths are refused.
    auto escaped = handset.pathInSimulatedRoot("/../../etc/passwd");
    ASSERT_TRUE(escaped);
    EXPECT_EQ(escaped->string().rfind(root.string(), 0), 0u);
    EXPECT_FALSE(handset.pathInSimulatedRoot("etc/passwd"));
}

TEST_F(HandsetTest, ApplyRefusesBadFragmentsAndChangesNothing)
{
    auto before = handset.snapshot();
    auto refused = handset.apply(R"({"keys": {"outputVolume": 0.7}, "battery": {"level": -1}})");
    ASSERT_FALSE(refused.ok());
    EXPECT_NE(refused.error().reason.find("battery.level"), std::string::npos);
    // The valid volume part is not applied either, because the same fragment's battery level of -1
    // is refused.
    EXPECT_DOUBLE_EQ(handset.outputVolume(), before.keys.outputVolume);
}

} // namespace
