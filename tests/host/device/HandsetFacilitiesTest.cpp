// The handset's facilities under several threads, and callbacks that call back into the handset.
#include "host/device/BluetoothCentral.h"
#include "host/device/Handset.h"
#include "host/device/NfcTagReaderSession.h"
#include "host/foundation/AppEnvironment.h"
#include "host/foundation/NotificationCenter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace host::device;

class HandsetFacilitiesTest : public ::testing::Test {
protected:
    // Runs each body on a thread of its own, all started together.
    static void together(const std::vector<std::function<void()>>& bodies)
    {
        std::atomic<bool> go{false};
        std::vector<std::thread> threads;
        for (const auto& body : bodies)
            threads.emplace_back([&go, &body] {
                while (!go.load())
                    std::this_thread::yield();
                body();
            });
        go = true;
        for (auto& t : threads)
            t.join();
    }

    host::ScopedAppEnvironment env;
    Handset& handset = Handset::current();
};

// Five writers each change one facility 400 times while one reader keeps taking snapshots. The
// reader checks that values set in a single call are never seen half-written.
TEST_F(HandsetFacilitiesTest, ThreadsChangingDifferentFacilitiesEachSeeTheirOwnChangesWhole)
{
    constexpr int kRounds = 400;
    constexpr int kWriters = 5;
    // The start values have the same shape as the writers' values, so the reader's checks hold
    // before any writer runs. The SSID and BSSID share the suffix after their four-character
    // prefixes ("net-start" and "bss-start" both give "start"), and the three axes are equal.
    handset.setWifiNetwork("net-start", "bss-start");
    handset.setMotionValue(MotionSensor::Accelerometer, Vector3{-1, -1, -1});
    // Counts snapshots that showed a pair or a vector with only part of one writer's change.
    std::atomic<int> torn{0};
    // Counts writers that have ended; the reader loops until all kWriters have ended, so it
    // overlaps their whole run.
    std::atomic<int> finished{0};
    // Wraps a per-round change into a thread body that runs it for rounds 0 to kRounds-1 and then
    // counts itself finished. The change is moved into the body so it outlives this call to
    // writer.
    auto writer = [&](std::function<void(int)> change) {
        return [&finished, change = std::move(change)] {
            for (int i = 0; i < kRounds; ++i)
                change(i);
            ++finished;
        };
    };
    // Six bodies start together: the five writers and one reader.
    together({
        writer([&](int i) { handset.setWifiNetwork("net-" + std::to_string(i), "bss-" + std::to_string(i)); }),
        writer([&](int i) { handset.setBrightness(i / double(kRounds)); }),
        writer([&](int i) {
            // All three axes get the same value, so a snapshot with unequal axes saw a partial
            // write.
            handset.setMotionValue(MotionSensor::Accelerometer, Vector3{double(i), double(i), double(i)});
        }),
        writer([&](int i) {
            // The battery is changed through a profile fragment rather than a setter, so apply's
            // own path also races the others; every round's fragment must be accepted.
            EXPECT_TRUE(handset.apply(nlohmann::json{{"battery", {{"level", i / double(kRounds)}}}}).ok());
        }),
        writer([&](int i) { handset.canOpenURL("https://example.invalid/" + std::to_string(i)); }),
        [&] {
            // A reader: every facility is read in one step of its own, so a pair set together reads together.
            while (finished.load() < kWriters) {
                // Both names are set from the start, which this comparison needs: substr(4) on the
                // empty fallback would throw std::out_of_range. In round 17, "net-17" and "bss-17"
                // both give "17".
                auto profile = handset.snapshot();
                if (profile.wifi.ssid.value_or("").substr(4) != profile.wifi.bssid.value_or("").substr(4))
                    ++torn;
                const auto& a = profile.sensors.acceleration;
                if (a.x != a.y || a.y != a.z)
                    ++torn;
                // The results of these calls are ignored; they only add concurrent readers of
                // other facilities.
                handset.isLocked();
                handset.applicationState();
                handset.echoAnswered("192.168.1.1");
            }
        },
    });
    // Lets whatever the calls left queued on the environment run before the final values are read.
    env.runUntilIdle();

    EXPECT_EQ(torn.load(), 0);
    // The last round is i = 399, so the last pair set is "net-399" with "bss-399".
    EXPECT_EQ(handset.wifiSSID(), "net-" + std::to_string(kRounds - 1));
    EXPECT_EQ(handset.wifiBSSID(), "bss-" + std::to_string(kRounds - 1));
    // 399 / 400 = 0.9975, the last value the brightness writer set.
    EXPECT_DOUBLE_EQ(handset.brightness(), (kRounds - 1) / double(kRounds));
    // Each of the 400 setBrightness calls adds one history entry; an entry lost under contention
    // would make this fewer.
    EXPECT_EQ(handset.brightnessHistory().size(), std::size_t(kRounds));
    // Only z is checked here; the reader has already checked during the run that the three axes
    // stay equal.
    EXPECT_DOUBLE_EQ(handset.motionValue(MotionSensor::Accelerometer).z, kRounds - 1);
    EXPECT_DOUBLE_EQ(handset.snapshot().battery.level, (kRounds - 1) / double(kRounds));
    // Each canOpenURL call is recorded as a query, so 400 calls must leave 400 entries.
    EXPECT_EQ(handset.canOpenQueries().size(), std::size_t(kRounds));
}

TEST_F(HandsetFacilitiesTest, AProfileChangeKeepsAConcurrentChangeToAFieldItDoesNotName)
{
    // The screen's geometry changes by profile fragments while the application sets the brightness;
    // the radios' Bluetooth script changes while the Wi-Fi network is set. Each setter reads back what
    // it set: a fragment that wrote back a copy of its facility taken earlier would undo it.
    constexpr int kRounds = 300;
    // Counts the two fragment appliers still running; the setter threads loop while it is above
    // zero, so they overlap the fragments for as long as these last.
    std::atomic<int> applying{2};
    // Counts readbacks that differ from the value the same thread has just set.
    std::atomic<int> undone{0};
    together({
        [&] {
            for (int i = 0; i < kRounds; ++i)
                EXPECT_TRUE(handset.apply(nlohmann::json{{"screen", {{"statusBarHeight", 20 + i * 0.5}}}}).ok());
            --applying;
        },
        [&] {
            for (int i = 0; i < kRounds; ++i) {
                nlohmann::json patch;
                // Builds {"bluetooth": {"states": [{"state": n}]}}, a one-step script with 4 on
                // even rounds and 5 on odd ones.
                patch["bluetooth"]["states"] = nlohmann::json::array({{{"state", i % 2 ? 5 : 4}}});
                EXPECT_TRUE(handset.apply(patch).ok());
            }
            --applying;
        },
        [&] {
            for (int i = 0; applying.load() > 0; ++i) {
                // Cycles 0, 0.001, …, 0.999 and back to 0. Only this thread sets the brightness,
                // so an exact compare is fair.
                double brightness = (i % 1000) / 1000.0;
                handset.setBrightness(brightness);
                // Another thread is applying screen fragments meanwhile; a fragment that rewrote
                // the whole screen from an older copy would show here as a different value.
                if (handset.brightness() != brightness)
                    ++undone;
            }
        },
        [&] {
            for (int i = 0; applying.load() > 0; ++i) {
                auto ssid = "net-" + std::to_string(i);
                // Only this thread sets the SSID; the Bluetooth fragments change the same radios
                // facility, so a stale copy written back would lose this SSID.
                handset.setWifiNetwork(ssid);
                if (handset.wifiSSID() != ssid)
                    ++undone;
            }
        },
    });
    env.runUntilIdle();

    EXPECT_EQ(undone.load(), 0);
    // The last round is 299, so the height is 20 + 299 * 0.5 = 169.5.
    EXPECT_DOUBLE_EQ(handset.screen().statusBarHeight, 20 + (kRounds - 1) * 0.5);
    // Round 299 is odd, so the last script applied holds state 5.
    EXPECT_EQ(handset.bluetoothState(), kBluetoothStatePoweredOn) << "the last script (an odd round) ends powered on";
}

TEST_F(HandsetFacilitiesTest, ConcurrentKeyPressesPromptsAndTasksAreEachCountedOnce)
{
    // The volume starts at 0, and its announcement is drained before subscribing, so only the
    // sixteen presses are recorded.
    handset.setOutputVolume(0);
    env.runUntilIdle();
    std::vector<double> announced;
    // Arrival order across four pressing threads is not fixed, which is why the values are sorted
    // before comparing.
    auto sub = handset.outputVolumeChanges().subscribe([&](const double& v) { announced.push_back(v); });
    std::atomic<int> answers{0};
    std::atomic<int> granted{0};
    // One list per thread, so each thread appends only to its own vector and no push_back is
    // shared.
    std::vector<std::vector<unsigned>> taskIds(4);

    std::vector<std::function<void()>> bodies;
    // Each of four rounds adds three bodies: four volume-up presses, one camera request and 25
    // background tasks. That makes twelve threads, 16 presses, 4 requests and 100 tasks.
    for (int t = 0; t < 4; ++t) {
        bodies.push_back([&] {
            for (int i = 0; i < 4; ++i)
                handset.pressVolumeUp();
        });
        bodies.push_back([&] {
            handset.requestAccess(PermissionKind::Camera, [&](bool g) {
                granted += g ? 1 : 0;
                ++answers;
            });
        });
        // t is copied into the body because the loop variable has moved on, or gone, by the time
        // the thread runs.
        bodies.push_back([&, t] {
            for (int i = 0; i < 25; ++i)
                taskIds[t].push_back(handset.beginBackgroundTask("task", nullptr));
        });
    }
    together(bodies);
    // Camera answers arrive later than the calls. The ASSERT stops the test if the wait gives up,
    // instead of checking counts that are still short.
    ASSERT_TRUE(env.runUntil([&] { return answers == 4; }));
    env.runUntilIdle();

    // Sixteen presses from nothing reach the top, each one step, each step announced once.
    EXPECT_DOUBLE_EQ(handset.outputVolume(), 1.0);
    // With a step of 1/16, the presses from 0 give 0.0625, 0.125, …, 1.0; sorting puts any arrival
    // order into that sequence.
    std::sort(announced.begin(), announced.end());
    std::vector<double> steps;
    for (int i = 1; i <= 16; ++i)
        steps.push_back(i / 16.0);
    EXPECT_EQ(announced, steps);
    // Four requests, one prompt; everyone hears the operator's answer.
    EXPECT_EQ(handset.promptCount(PermissionKind::Camera), 1);
    // Every one of the four callbacks received true from the single prompt.
    EXPECT_EQ(granted.load(), 4);
    EXPECT_EQ(handset.applicationState(), ApplicationState::Active) << "the prompt came and went";
    // A hundred tasks, a hundred different ids, from 1.
    std::set<unsigned> ids;
    for (const auto& list : taskIds)
        ids.insert(list.begin(), list.end());
    // A hundred distinct ids with smallest 1 and largest 100 can only be 1 through 100.
    EXPECT_EQ(ids.size(), 100u);
    EXPECT_EQ(*ids.begin(), 1u);
    EXPECT_EQ(*ids.rbegin(), 100u);
}

TEST_F(HandsetFacilitiesTest, CallbacksMayCallBackIntoTheHandset)
{
    // Every facility's events and completions run outside its lock: each callback below calls back
    // into the handset (often into the facility that called it), which would hang under the lock.
    std::vector<std::string> trace;

    // On entering the background it records the torch state and calls returnFromSettings from
    // inside the delivery; that is why the application ends Active below.
    auto lifecycle = handset.applicationEvents().subscribe([&](const ApplicationEvent& e) {
        if (e != ApplicationEvent::DidEnterBackground)
            return;
        trace.push_back("background, torch " + std::string(handset.isTorchOn() ? "on" : "off"));
        handset.returnFromSettings();
    });
    // Applies a fragment from inside the lock report, setting muted to the lock state. After the
    // final unlock the mute switch reads false.
    auto locks = handset.lockStateChanges().subscribe([&](const bool& locked) {
        ASSERT_TRUE(handset.apply(nlohmann::json{{"keys", {{"muted", locked}}}}).ok());
        trace.push_back(std::string("lock ") + (handset.isLocked() ? "on" : "off"));
    });
    // When the level falls below one half, the observer sets the battery to charging at 0.6 from
    // inside the notification. That change is reported again, so one setBattery call yields two
    // "battery 6" entries, since lround(0.6 * 10) = 6.
    auto battery = host::NotificationCenter::defaultCenter().addObserver(
        std::string(kDeviceBatteryLevelDidChangeNotification), [&](const host::Notification&) {
            if (handset.batteryLevel() < 0.5)
                handset.setBattery(BatteryState::Charging, 0.6);
            trace.push_back("battery " + std::to_string(std::lround(handset.batteryLevel() * 10)));
        });
    // Battery notifications are posted only while monitoring is on (see
    // BatteryIsUnknownAndSilentUntilMonitored), so the observer above would otherwise never run.
    handset.setBatteryMonitoringEnabled(true);

    handset.setLocked(true);
    env.runUntilIdle();
    handset.setLocked(false);
    env.runUntilIdle();
    handset.setBattery(BatteryState::Unplugged, 0.2);
    env.runUntilIdle();
    // Locking sends the application to the background, so "background" follows "lock on". The two
    // battery entries come from the injected 0.2 and the observer's own 0.6.
    EXPECT_EQ(trace, (std::vector<std::string>{"lock on", "background, torch off", "lock off", "battery 6",
                                               "battery 6"}));
    EXPECT_FALSE(handset.muteSwitchOn());
    EXPECT_EQ(handset.applicationState(), ApplicationState::Active);
    // Cleared so that the later comparison of the trace covers only the Wi-Fi, sound and task
    // section.
    trace.clear();

    // Location: a fix handler starts more updates while the fixes are being handed out.
    handset.setLocationAuthorization(kLocationAuthorizedWhenInUse);
    // Holds the Disposables returned for the listeners that the fix handler adds.
    std::vector<host::Disposable> more;
    int fixes = 0;
    // Each call of this handler counts a fix and adds one more listener.
    auto updates = handset.startLocationUpdates([&](const Location&) {
        ++fixes;
        more.push_back(handset.startLocationUpdates([&](const Location&) { ++fixes; }));
    });
    handset.injectLocation(Location{});
    env.runUntilIdle();
    // First delivery: only the outer listener runs, so fixes is 1, and it adds listener A.
    EXPECT_EQ(fixes, 1) << "a listener added during a delivery hears the next one";
    handset.injectLocation(Location{});
    env.runUntilIdle();
    // Second delivery: the outer listener counts 1 and adds B, and A counts 1, giving 3. B was
    // added during the delivery and is not called.
    EXPECT_EQ(fixes, 3);

    // Bluetooth: a central's report changes the radio and makes another central.
    std::shared_ptr<BluetoothCentral> second;
    int secondReports = 0;
    // The !second check limits the reaction to the first powered-on report; the power-off report
    // that follows reaches this handler too and must not make a third central.
    auto first = handset.makeBluetoothCentral([&](int state) {
        if (state == kBluetoothStatePoweredOn && !second) {
            handset.setBluetoothState(kBluetoothStatePoweredOff);
            second = handset.makeBluetoothCentral([&](int) { ++secondReports; });
        }
    });
    // Two seconds is well past the scripted first report, which arrives between 0.05 s and 0.15 s
    // in BluetoothCentralHearsTheScriptThenChanges.
    env.advance(host::Seconds(2));
    EXPECT_EQ(first->state(), kBluetoothStatePoweredOff);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->state(), kBluetoothStatePoweredOff);

    // NFC: a session's tags end every session from inside the delivery.
    ASSERT_TRUE(handset.apply(R"({"nfc": {"readingAvailable": true}})").ok());
    std::vector<int> ends;
    // The tag handler ends every session, this one included, while its own tags are being
    // delivered. The end handler must then report the cancel code exactly once.
    auto session = handset.beginNfcSession(
        [&](const std::vector<NfcTag>&) { handset.endNfcSessions(kNfcErrorUserCanceled); },
        [&](int code) { ends.push_back(code); });
    handset.injectNfcTags({NfcTag{}});
    env.runUntilIdle();
    EXPECT_EQ(ends, std::vector<int>{kNfcErrorUserCanceled});

    // Wi-Fi, motion, sounds and background tasks.
    handset.setMotionValue(MotionSensor::Accelerometer, Vector3{});
    // The callback already sees "Station-9" as the joined SSID, and its own change to "Station-10"
    // is what remains at the end.
    handset.joinWifi("Station-9", "", [&](int code) {
        trace.push_back("joined " + handset.wifiSSID().value_or("-") + " " + std::to_string(code));
        handset.setWifiNetwork("Station-10");
    });
    // Each sample writes back x + 1, so samples at 0.1 s, 0.2 s and 0.3 s within the 0.35 s
    // advance leave x at 3. After dispose, the next 0.5 s adds none.
    auto motion = handset.startMotionUpdates(MotionSensor::Accelerometer, host::Seconds(0.1), [&](const Vector3& v) {
        handset.setMotionValue(MotionSensor::Accelerometer, Vector3{v.x + 1, 0, 0});
    });
    // The completion removes itself from inside its own call and then reads the played-sounds
    // list, which holds this one play.
    handset.addSystemSoundCompletion(1007, [&] {
        handset.removeSystemSoundCompletion(1007);
        trace.push_back("sound " + std::to_string(handset.playedSystemSounds().size()));
    });
    handset.playSystemSound(1007);
    unsigned task = 0;
    // task is captured by reference, so the expiry handler ends the id that beginBackgroundTask
    // returned; it is assigned before expireBackgroundTasks runs the handler.
    task = handset.beginBackgroundTask("upload", [&] {
        handset.endBackgroundTask(task);
        trace.push_back("expired, tasks left " + std::to_string(handset.backgroundTasks().size()));
    });
    handset.expireBackgroundTasks();
    env.advance(host::Seconds(0.35));
    motion.dispose();
    env.advance(host::Seconds(0.5));
    // The join report comes first, then the expiry, then the sound completion, and the expired
    // handler saw no tasks left after ending its own.
    EXPECT_EQ(trace, (std::vector<std::string>{"joined Station-9 0", "expired, tasks left 0", "sound 1"}));
    EXPECT_EQ(handset.wifiSSID(), "Station-10");
    EXPECT_DOUBLE_EQ(handset.motionValue(MotionSensor::Accelerometer).x, 3);

    // Biometrics answer on the global queue, which may read the handset while main changes it.
    std::atomic<int> reasons{-1};
    // The answer runs off the main thread, hence the atomic; -1 marks "not answered yet". The
    // expected count of 1 is this one evaluation's reason.
    handset.evaluatePolicy("check", [&](bool, int) { reasons = static_cast<int>(handset.evaluationReasons().size()); });
    ASSERT_TRUE(env.runUntil([&] { return reasons.load() >= 0; }));
    EXPECT_EQ(reasons.load(), 1);
}

TEST_F(HandsetFacilitiesTest, AFragmentOverSeveralFacilitiesChangesAllOrNone)
{
    // The bad field is in the last facility to take its part: nothing before it may change either.
    auto before = handset.snapshot();
    // Screen, keys and Wi-Fi are all valid here. jailbreak.files is a string where the profile
    // format takes a list, so the fragment must be refused.
    auto refused = handset.apply(R"({"screen": {"brightness": 0.1}, "keys": {"muted": true},
                                     "wifi": {"ssid": "Other"}, "jailbreak": {"files": "/bin/bash"}})");
    ASSERT_FALSE(refused.ok());
    EXPECT_NE(refused.error().reason.find("jailbreak.files"), std::string::npos) << refused.error().reason;
    EXPECT_DOUBLE_EQ(handset.brightness(), before.screen.brightness);
    EXPECT_EQ(handset.muteSwitchOn(), before.keys.muted);
    EXPECT_EQ(handset.wifiSSID(), before.wifi.ssid);

    std::vector<bool> mutes;
    // Used to show that the accepted fragment announces the mute change exactly once.
    auto sub = handset.muteSwitchChanges().subscribe([&](const bool& m) { mutes.push_back(m); });
    // Six facilities change in one fragment.
    ASSERT_TRUE(handset.apply(R"({"screen": {"brightness": 0.1}, "keys": {"muted": true}, "wifi": {"ssid": "Other"},
                                  "bluetooth": {"states": [{"state": 4}]}, "nfc": {"readingAvailable": true},
                                  "fonts": ["PingFangSC-Regular"]})")
                    .ok());
    env.runUntilIdle();
    EXPECT_DOUBLE_EQ(handset.display().brightness(), 0.1);
    EXPECT_TRUE(handset.keys().muteSwitchOn());
    EXPECT_EQ(mutes, std::vector<bool>{true});
    EXPECT_EQ(handset.radios().wifiSSID(), "Other");
    // The one-step script with state 4 replaces the radio's current state at once.
    EXPECT_EQ(handset.radios().bluetoothState(), kBluetoothStatePoweredOff) << "a new script sets the radio";
    EXPECT_TRUE(handset.nfc().readingAvailable());
    EXPECT_EQ(handset.fonts().names(), std::vector<std::string>{"PingFangSC-Regular"});
    // The snapshot gathers every facility's part again, and a fresh handset made from it is the same phone.
    auto after = handset.snapshot();
    EXPECT_EQ(after.wifi.ssid, "Other");
    EXPECT_EQ(after.identity.modelIdentifier, before.identity.modelIdentifier);
    // A handset built from the snapshot must match on the screen, the file systems and the network
    // interfaces, which shows that the snapshot carries every facility's part.
    Handset copy(after);
    EXPECT_EQ(copy.snapshot().screen.brightness, 0.1);
    EXPECT_EQ(copy.statfs("/var")->blocks, handset.statfs("/var")->blocks);
    EXPECT_EQ(copy.networkInterfaces(), handset.networkInterfaces());
}

} // namespace
