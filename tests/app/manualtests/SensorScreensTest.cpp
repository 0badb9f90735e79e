/*
 * Drives the proximity, motion and key-feel test screens through the ManualTestBench fixture. Each
 * test opens a screen with its result key and item id, moves the simulated handset and the clock
 * with advance and turn, then reads back what was stored under the key and the codes the delegate
 * received. Station-mode cases open the screen with the extra true flag, collect the JSON sent to
 * the station in a StationReplies, and trigger the station's request with operation. Loops over
 * cases clear the stored result first and pop back to the check screen at the end, so each case
 * starts with the screen closed.
 */
#include "ManualTestSupport.h"

#include "app/manualtests/PSensorTestViewController.h"
#include "app/manualtests/ZQGsensorViewController.h"
#include "app/manualtests/ZQPressFeelingViewController.h"
#include "host/ui/HUD.h"

using namespace manualtest;
using nlohmann::json;
namespace uit = host::ui::testing;

namespace {

// Payload expected as the first station reply once a station-mode screen opens, carrying the
// screen's item id; announcement(4096) is compared with the proximity screen's first reply.
json announcement(std::int64_t id) { return {{"type", 5}, {"data", {{"result", 3}, {"itemId", id}}}}; }
// Payload expected in answer to an operation: the verdict in result and the echoed operation id,
// e.g. reply(2, 1017) when the proximity sensor was never uncovered.
json reply(int result, int operationId) { return {{"type", 6}, {"data", {{"result", result}, {"operationId", operationId}}}}; }

class SensorScreensTest : public ManualTestBench {
protected:
    // The simulated handset the screens read, so sensor changes made through it reach the open
    // screen.
    host::device::Handset& phone() { return host::device::Handset::current(); }
};

// ---- Proximity ----

TEST_F(SensorScreensTest, ProximityPassesOneSecondAfterTheHandIsTakenAway)
{
    // Opens the screen under result key PSensor with item id 4096; stored("PSensor") reads that
    // key back.
    auto screen = open<PSensorTestViewController>("PSensorTestViewController", "PSensor", 4096);
    EXPECT_EQ(screen->navTitleLabel()->text(), "距离传感器");
    EXPECT_EQ(screen->hintLabel()->text(), "请用手挡住屏幕上方");
    expectTestPagePicture(*screen, "psensor");
    EXPECT_TRUE(phone().proximityMonitoringEnabled());
    phone().setProximityNear(true);
    advance(2);
    EXPECT_EQ(stored("PSensor").first, 0) << "covering alone does nothing";
    // Two quick uncovers schedule two passes: one verdict.
    phone().setProximityNear(false);
    advance(0.3);
    phone().setProximityNear(true);
    advance(0.1);
    phone().setProximityNear(false);
    advance(0.5);
    // At this point 0.9 s have passed since the first uncover and 0.5 s since the second, so
    // neither pass is due yet.
    EXPECT_EQ(stored("PSensor").first, 0) << "not before one second";
    advance(1.0);
    // After 1.0 s more both passes are due (1.9 s and 1.5 s after the uncovers), yet one result is
    // stored.
    EXPECT_EQ(stored("PSensor"), std::make_pair(1, std::int64_t{1}));
    advance(2);
    // Exactly one code reaches the delegate, so the second scheduled pass adds nothing.
    EXPECT_EQ(delegate->codes, (std::vector<TestResultCode>{1}));
    EXPECT_FALSE(phone().proximityMonitoringEnabled()) << "the detector stops with the screen";
}

TEST_F(SensorScreensTest, ProximityWithoutTheSensorIsNotSupported)
{
    // The profile override removes the proximity sensor before the screen opens; the screen
    // reports not supported (stored 3) between 0.9 s and 1.1 s after opening, with no sensor
    // change.
    applyHandset({{"sensors", {{"proximity", false}}}});
    open<PSensorTestViewController>("PSensorTestViewController", "PSensor", 4096);
    advance(0.9);
    EXPECT_EQ(stored("PSensor").first, 0);
    advance(0.2);
    EXPECT_EQ(stored("PSensor").first, 3);
    EXPECT_EQ(delegate->codes, (std::vector<TestResultCode>{3}));
}

TEST_F(SensorScreensTest, ProximityInStationModeWaitsForTheOperation)
{
    struct Case {
        const char* name;
        bool uncover;
        int result;
    };
    // Both cases run in one test, so each iteration clears PSensor, takes a fresh StationReplies
    // and, at the end, pops back and clears the delegate's codes.
    for (const Case& c : {Case{"uncovered", true, 1}, Case{"never uncovered", false, 2}}) {
        SCOPED_TRACE(c.name);
        DataManager::sharedInstance().clearAppCodeResultWithKeys({"PSensor"});
        StationReplies replies;
        auto screen = open<PSensorTestViewController>("PSensorTestViewController", "PSensor", 4096, true);
        // Unlike the motion screen, the proximity announcement is only checked after one turn of
        // the run loop.
        turn();
        ASSERT_EQ(replies.replies.size(), 1u);
        EXPECT_EQ(replies.replies[0].payload, announcement(4096));
        if (c.uncover) {
            phone().setProximityNear(true);
            // The turn between near and far lets the screen see the covered state before the
            // uncover.
            turn();
            phone().setProximityNear(false);
        }
        advance(3);
        EXPECT_TRUE(delegate->codes.empty()) << "no verdict of its own in station mode";
        // In station mode an uncover only marks the pass for the station; the verdict waits for
        // operation 1017.
        EXPECT_EQ(screen->hasTestPassViaRobot(), c.uncover);
        operation(1017);
        ASSERT_EQ(replies.replies.size(), 2u);
        EXPECT_EQ(replies.replies[1].payload, reply(c.result, 1017));
        // Station verdicts are stored with 3 as the second value, against 1 for the screen's own
        // pass in the first proximity test.
        EXPECT_EQ(stored("PSensor"), std::make_pair(c.result, std::int64_t{3}));
        advance(1);
        nav->popToViewController(check.get(), false);
        delegate->codes.clear();
    }
}

TEST_F(SensorScreensTest, AStuckProximitySensorNeverPasses)
{
    // With the stuck flag, the cover and uncover that pass on a working sensor are ignored: 3 s
    // after the uncover, well past one second, nothing is stored.
    applyHandset({{"sensors", {{"proximityStuck", true}}}});
    open<PSensorTestViewController>("PSensorTestViewController", "PSensor", 4096);
    phone().setProximityNear(true);
    advance(0.5);
    phone().setProximityNear(false);
    advance(3);
    EXPECT_EQ(stored("PSensor").first, 0);
}

// ---- Motion sensor ----

TEST_F(SensorScreensTest, ShakingPassesAndStillnessDoesNot)
{
    auto screen = open<ZQGsensorViewController>("ZQGsensorViewController", "GSensor", 2048);
    EXPECT_EQ(screen->navTitleLabel()->text(), "重力感应器");
    EXPECT_FALSE(screen->normalButton()) << "no normal button: the shake decides";
    expectTestPagePicture(*screen, "gsensor");
    advance(5);
    EXPECT_EQ(stored("GSensor").first, 0) << "a phone lying still never passes";
    phone().shake();
    advance(1);
    EXPECT_EQ(stored("GSensor"), std::make_pair(1, std::int64_t{1}));
}

TEST_F(SensorScreensTest, TheSumOverTheAxesIsComparedWithHalfAG)
{
    // The first reading is (0, 0, -1) from the profile; the sum of the moves decides, strictly above 0.5.
    struct Case {
        host::device::Vector3 reading;
        int stored;
    };
    // Sums of the moves from (0, 0, -1): 0.2+0.2+0.1 = 0.5 and 0.25+0.25+0 = 0.5 stay at 0, while
    // 0.2+0.2+0.11 = 0.51 and 0+0+0.51 = 0.51 store 1.
    for (const Case& c : {Case{{0.2, 0.2, -0.9}, 0}, Case{{0.25, 0.25, -1.0}, 0}, Case{{0.2, 0.2, -0.89}, 1},
                          Case{{0, 0, -1.51}, 1}}) {
        SCOPED_TRACE(testing::Message() << c.reading.x << "," << c.reading.y << "," << c.reading.z);
        DataManager::sharedInstance().clearAppCodeResultWithKeys({"GSensor"});
        // Both the result record and the saved integer are reset, so a pass left by the previous
        // case cannot carry over.
        Util::enSaveForKeyWithIntValue("GSensor", 0);
        // Set before opening so the first reading the screen takes is the rest value the moves are
        // measured from.
        phone().setMotionValue(host::device::MotionSensor::Accelerometer, {0, 0, -1});
        auto screen = open<ZQGsensorViewController>("ZQGsensorViewController", "GSensor", 2048);
        advance(0.15);
        phone().setMotionValue(host::device::MotionSensor::Accelerometer, c.reading);
        advance(0.1);
        // One jolt is enough: back at rest, the result stays.
        phone().setMotionValue(host::device::MotionSensor::Accelerometer, {0, 0, -1});
        advance(1);
        EXPECT_EQ(stored("GSensor").first, c.stored);
        // Closing the screen between cases lets the next open start again from the rest reading.
        nav->popToViewController(check.get(), false);
    }
}

TEST_F(SensorScreensTest, WithoutAnAccelerometerTheErrorShowsForTwoSecondsThenFails)
{
    applyHandset({{"sensors", {{"accelerometer", false}}}});
    open<ZQGsensorViewController>("ZQGsensorViewController", "GSensor", 2048);
    // The HUD error is already up when open returns.
    EXPECT_EQ(uit::hudState().status, "加速计不可用");
    advance(1.9);
    EXPECT_EQ(stored("GSensor").first, 0);
    advance(0.3);
    // Between 1.9 s and 2.2 s after opening the failure is stored as (2, 2).
    EXPECT_EQ(stored("GSensor"), std::make_pair(2, std::int64_t{2}));
}

TEST_F(SensorScreensTest, MotionInStationModeIsDecidedByTheFirstOperation)
{
    for (bool shaken : {true, false}) {
        SCOPED_TRACE(shaken ? "shaken" : "still");
        DataManager::sharedInstance().clearAppCodeResultWithKeys({"GSensor"});
        StationReplies replies;
        auto screen = open<ZQGsensorViewController>("ZQGsensorViewController", "GSensor", 2048, true);
        // The motion screen's announcement is already sent when open returns, with no turn needed.
        ASSERT_EQ(replies.replies.size(), 1u);
        EXPECT_EQ(replies.replies[0].payload, announcement(2048));
        advance(0.2);
        if (shaken)
            phone().shake();
        advance(1);
        EXPECT_TRUE(delegate->codes.empty());
        // Operation 1003 asks for the verdict: 1 if a shake came since opening, 2 otherwise,
        // stored with 3 as the second value.
        operation(1003);
        ASSERT_EQ(replies.replies.size(), 2u);
        EXPECT_EQ(replies.replies[1].payload, reply(shaken ? 1 : 2, 1003));
        EXPECT_EQ(stored("GSensor"), std::make_pair(shaken ? 1 : 2, std::int64_t{3}));
        advance(1);
        delegate->codes.clear();
        nav->popToViewController(check.get(), false);
        // After the pop the screen no longer holds a motion manager.
        EXPECT_FALSE(screen->hasMotionManager()) << "released when the screen goes";
    }
}

// ---- Key feel ----

TEST_F(SensorScreensTest, KeyFeelIsTheOperatorsAnswerAndTakesNoStationOperation)
{
    for (bool normal : {true, false}) {
        SCOPED_TRACE(normal ? "正常" : "异常");
        DataManager::sharedInstance().clearAppCodeResultWithKeys({"PressFeeling"});
        StationReplies replies;
        // Opened in station mode, yet the key-feel screen sends nothing to the station.
        auto screen = open<ZQPressFeelingViewController>("ZQPressFeelingViewController", "PressFeeling", 24, true);
        EXPECT_EQ(screen->navTitleLabel()->text(), "触感");
        operation(1001);
        EXPECT_TRUE(replies.replies.empty()) << "no announcement, no reply";
        ASSERT_TRUE(uit::tap(normal ? *screen->normalButton() : *screen->button()));
        // The operator's tap is stored as 1 for the normal button and 2 for the other, with 2 as
        // the second value.
        EXPECT_EQ(stored("PressFeeling"), std::make_pair(normal ? 1 : 2, std::int64_t{2}));
        advance(1);
    }
}

TEST_F(SensorScreensTest, KeyFeelIsResetAfterAKeyTestOnlyWhenATestSetIt)
{
    struct Case {
        const char* name;
        TestResultType type;
        int otherKey;
        int expected;
    };
    // PressFeeling is cleared only when a test set it and the other key is not abnormal (1 or 0);
    // an operator's answer or an abnormal key (2) keeps it at 1.
    for (const Case& c : {Case{"set by a test", TestResultType::Test, 1, 0},
                          Case{"set by the operator", TestResultType::Operator, 1, 1},
                          Case{"other key abnormal", TestResultType::Test, 2, 1},
                          Case{"other key untested", TestResultType::Test, 0, 0}}) {
        SCOPED_TRACE(c.name);
        // Seeds both stores the reset reads: the result record with its type, and the integer
        // value.
        DataManager::sharedInstance().saveAppCodeResult(1, "PressFeeling", c.type);
        Util::enSaveForKeyWithIntValue("PressFeeling", 1);
        Util::enSaveForKeyWithIntValue("HomeButton", c.otherKey);
        ZQPressFeelingViewController::resetAfterKeyTestPassed("HomeButton");
        EXPECT_EQ(Util::deIntValueForKey("PressFeeling"), c.expected);
        // The result record survives exactly when the integer stays 1, so the reset clears both
        // stores together.
        EXPECT_EQ(DataManager::sharedInstance().getAppcodeResultModelForKey("PressFeeling") != nullptr, c.expected == 1);
    }
}

} // namespace
