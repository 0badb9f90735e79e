/*
 * Checks that ScenarioPlayer parses a JSON list of timed steps, refuses bad scenarios with
 * messages naming the failing step and key, and runs steps on the simulated clock of a
 * ScopedAppEnvironment. Parsed steps are ordered by their "at" time rather than by list position,
 * and play() only schedules them, so effects appear as env.advance moves the clock past each time.
 * stop() cancels anything not yet run, and each test builds its own environment so the Handset
 * state starts fresh.
 */
#include "host/device/Handset.h"
#include "host/device/ScenarioPlayer.h"
#include "host/foundation/AppEnvironment.h"
#include "host/foundation/NotificationCenter.h"

#include <gtest/gtest.h>

namespace {

using namespace host::device;

TEST(ScenarioPlayerTest, StepsRunAtTheirTimesInOrder)
{
    host::ScopedAppEnvironment env;
    auto& handset = Handset::current();
    std::vector<int> reachability;
    auto sub = handset.reachabilityChanges().subscribe([&](const int& s) { reachability.push_back(s); });
    int shots = 0;
    auto token = host::NotificationCenter::defaultCenter().addObserver(
        std::string(kApplicationUserDidTakeScreenshotNotification), [&](const host::Notification&) { ++shots; });

    // The list is out of time order on purpose: the 0.5 s "set" step is written second but must
    // come first after parsing.
    auto player = ScenarioPlayer::parse(R"([
        {"at": 2.0, "event": "takeScreenshot"},
        {"at": 0.5, "set": {"network": {"reachability": 1}}},
        {"at": 1.0, "event": "reachability", "status": 0},
        {"at": 1.0, "event": "pressVolumeUp"},
        {"at": 3.0, "event": "location", "fix": {"latitude": 10, "longitude": 20}}
    ])");
    ASSERT_TRUE(player.ok()) << player.error().reason;
    ASSERT_EQ(player->steps().size(), 5u);
    EXPECT_EQ(player->steps()[0].description, "set");
    player->play();
    // At 0.6 s only the 0.5 s step has run, so exactly one reachability change is seen.
    env.advance(host::Seconds(0.6));
    EXPECT_EQ(reachability, std::vector<int>{1});
    // Now at 1.1 s both 1.0 s steps have run; 0.5625 is 0.5 plus one sixteenth, so the test
    // expects one volume-up press from a starting volume of 0.5.
    env.advance(host::Seconds(0.5));
    EXPECT_EQ(reachability, (std::vector<int>{1, 0}));
    EXPECT_DOUBLE_EQ(handset.outputVolume(), 0.5625);
    EXPECT_EQ(shots, 0);
    env.advance(host::Seconds(1));
    EXPECT_EQ(shots, 1);
    // At 3.1 s the last step, the 3.0 s location fix, has run, which is what finished() reports.
    env.advance(host::Seconds(1));
    EXPECT_TRUE(player->finished());
    EXPECT_TRUE(player->failures().empty());
}

TEST(ScenarioPlayerTest, StopCancelsStepsNotYetRun)
{
    host::ScopedAppEnvironment env;
    auto player = ScenarioPlayer::parse(R"([{"at": 1, "event": "pressPower"}])");
    ASSERT_TRUE(player.ok());
    player->play();
    // Stopping before the 1 s step is due means advancing 2 s runs nothing: the handset stays
    // unlocked and no step counts as run.
    player->stop();
    env.advance(host::Seconds(2));
    EXPECT_FALSE(Handset::current().isLocked());
    EXPECT_EQ(player->stepsRun(), 0u);
}

TEST(ScenarioPlayerTest, FlagEventsSetTheirStateBothWays)
{
    host::ScopedAppEnvironment env;
    auto& handset = Handset::current();
    // Turned on first so that the proximity step can change proximityState.
    handset.setProximityMonitoringEnabled(true);
    struct Case {
        const char* event;
        const char* key;
        std::function<bool()> state;
    } cases[] = {
        {"muteSwitch", "on", [&] { return handset.muteSwitchOn(); }},
        {"proximity", "near", [&] { return handset.proximityState(); }},
        {"hand", "over", [&] { return handset.handOverTop(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.event);
        // Each flag is driven to true and then back to false, so a step that could only set a flag
        // one way would fail the second pass.
        for (bool value : {true, false}) {
            const nlohmann::json steps = nlohmann::json::array({{{"event", c.event}, {c.key, value}}});
            auto player = ScenarioPlayer::parse(steps.dump());
            ASSERT_TRUE(player.ok()) << player.error().reason;
            player->play();
            // Steps without "at" run as soon as the clock moves, so 0.1 s is enough for the single
            // step to finish.
            env.advance(host::Seconds(0.1));
            EXPECT_TRUE(player->finished());
            EXPECT_EQ(c.state(), value);
        }
    }
}

TEST(ScenarioPlayerTest, BadScenariosAreRefusedNamingTheStep)
{
    struct Case {
        const char* json;
        const char* expected;
    };
    // Messages carry the step index and key path; the "step 1.near" case shows step 0 is valid and
    // checking goes on to later steps.
    const Case cases[] = {
        {R"({"at": 1})", "expected a list of steps"},
        {R"([{"at": 1, "event": "explode"}])", "step 0.event: unknown event \"explode\""},
        {R"([{"at": -1, "event": "shake"}])", "step 0.at"},
        {R"([{"at": 1}])", "step 0: expected exactly one of"},
        {R"([{"event": "shake"}, {"event": "proximity"}])", "step 1.near: missing"},
        {R"([{"event": "proximity", "near": 1}])", "step 0.near: expected true or false"},
        {R"([{"event": "shake", "hard": true}])", "step 0.hard: not an argument"},
        {R"([{"event": "hand", "over": true, "near": true}])", "step 0.near: not an argument"},
        {R"([{"event": "muteSwitch", "on": "yes"}])", "step 0.on: expected true or false"},
        {R"([{"event": "reachability", "status": 5}])", "step 0.status"},
        {R"([{"event": "location", "fix": {"latitude": 100}}])", "step 0.fix.latitude"},
        {R"([{"set": {"battery": {"level": 3}}}])", "step 0.set: battery.level"},
        {R"([{"set": {"bogus": 1}}])", "step 0.set: bogus"},
        {R"([{"event": "nfcTag", "identifier": "0x"}])", "step 0.identifier"},
        {"[", "not valid JSON"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        auto player = ScenarioPlayer::parse(c.json);
        ASSERT_FALSE(player.ok());
        EXPECT_NE(player.error().reason.find(c.expected), std::string::npos) << player.error().reason;
    }
}

} // namespace
