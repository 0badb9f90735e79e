/*
 * Tests the vibrator item, in operator mode and in station mode. An operator feels one vibration
 * on opening, can ask for more with the assist button, and taps a verdict button. In station mode
 * the screen only announces itself. Operation 1012 starts a repeating vibration chain and 1007
 * ends it after the vibration under way, and each operation is answered with type 6. vibrations()
 * reads the handset's vibration counter, and reply() builds the payload each station answer is
 * compared with.
 */
#include "ManualTestSupport.h"

#include "app/manualtests/VibratorViewController.h"

using namespace manualtest;
using nlohmann::json;
namespace uit = host::ui::testing;

namespace {

class VibratorViewControllerTest : public ManualTestBench {
protected:
    std::shared_ptr<VibratorViewController> openVibrator(bool station = false)
    {
        return open<VibratorViewController>("VibratorViewController", "Vibrator", 1024, station);
    }
    static int vibrations() { return host::device::Handset::current().vibrationCount(); }
    // Result 1 answers an operation the screen acted on, as for 1012 and 1007; other operation ids
    // get 2.
    json reply(int result, int operationId) const
    {
        return {{"type", 6}, {"data", {{"result", result}, {"operationId", operationId}}}};
    }
};

TEST_F(VibratorViewControllerTest, OpeningVibratesOnceAndTheAssistButtonAgain)
{
    StationReplies replies;
    auto screen = openVibrator();
    EXPECT_EQ(vibrations(), 1);
    EXPECT_EQ(screen->navTitleLabel()->text(), "震动功能");
    EXPECT_EQ(screen->hintLabel()->text(), "系统正在震动，请确认是否感受或听到震动");
    ASSERT_TRUE(screen->assistButton());
    EXPECT_EQ(screen->assistButton()->label()->text(), "再震一次");
    ASSERT_TRUE(uit::tap(*screen->assistButton()));
    ASSERT_TRUE(uit::tap(*screen->assistButton()));
    EXPECT_EQ(vibrations(), 3);
    // Five more seconds add nothing, so each tap is one vibration and does not start a chain.
    advance(5);
    EXPECT_EQ(vibrations(), 3) << "single vibrations do not chain";
    EXPECT_TRUE(replies.replies.empty());
}

TEST_F(VibratorViewControllerTest, OperatorVerdicts)
{
    for (bool normal : {true, false}) {
        SCOPED_TRACE(normal ? "正常" : "异常");
        // The stored result is cleared per case, so the second case's stored value comes only from
        // its own tap.
        DataManager::sharedInstance().clearAppCodeResultWithKeys({"Vibrator"});
        auto screen = openVibrator();
        ASSERT_TRUE(uit::tap(normal ? *screen->normalButton() : *screen->button()));
        // normalButton stores code 1 and button stores 2. Both carry 2 as the second element,
        // unlike the 3 of a station verdict.
        EXPECT_EQ(stored("Vibrator"), std::make_pair(normal ? 1 : 2, std::int64_t{2}));
        advance(1);
        EXPECT_EQ(top(), check.get());
    }
    EXPECT_EQ(delegate->codes, (std::vector<TestResultCode>{1, 2}));
}

TEST_F(VibratorViewControllerTest, StationModeAnnouncesAndDoesNotVibrate)
{
    StationReplies replies;
    openVibrator(true);
    EXPECT_EQ(vibrations(), 0);
    ASSERT_EQ(replies.replies.size(), 1u);
    // Result 3 in the announcement, with the id passed to open(), and the screen has not vibrated.
    EXPECT_EQ(replies.replies[0].payload, (json{{"type", 5}, {"data", {{"result", 3}, {"itemId", 1024}}}}));
    EXPECT_EQ(replies.replies[0].header, kStationHeader);
}

TEST_F(VibratorViewControllerTest, ContinuousVibrationRunsInOneChainUntilStopped)
{
    auto screen = openVibrator(true);
    // The replies are collected only after opening, so the announcement is not among them.
    StationReplies replies;
    operation(1012);
    operation(1012);
    EXPECT_TRUE(screen->isShaking());
    // One vibration every 0.4 s + 0.1 s gap.
    advance(1.9);
    // In 1.9 s a 0.5 s cycle gives vibrations at 0, 0.5, 1.0 and 1.5: four. So the second 1012 is
    // answered but starts no second chain.
    EXPECT_EQ(vibrations(), 4) << "one chain only";
    operation(1007);
    EXPECT_FALSE(screen->isShaking());
    // The chain stops only after the vibration under way, so 0.3 s lets that vibration end before
    // the count is taken.
    advance(0.3);
    const int atStop = vibrations();
    advance(3);
    EXPECT_EQ(vibrations(), atStop) << "the chain ends after the current vibration";
    EXPECT_FALSE(screen->isChainRunning());
    // Once the chain has ended, the pending stop request is cleared back to -1.
    EXPECT_EQ(screen->stopRequest(), -1);
    ASSERT_EQ(replies.replies.size(), 3u);
    EXPECT_EQ(replies.replies[0].payload, reply(1, 1012));
    EXPECT_EQ(replies.replies[1].payload, reply(1, 1012));
    EXPECT_EQ(replies.replies[2].payload, reply(1, 1007));
    EXPECT_EQ(replies.replies[0].header, (std::vector<std::uint8_t>{7, 7}));
}

TEST_F(VibratorViewControllerTest, AStopWithoutAChainDoesNotSwallowTheNextStart)
{
    auto screen = openVibrator(true);
    StationReplies replies;
    operation(1007);
    // A stop with no chain running is answered and cleared at once. If it stayed pending, it would
    // end the next chain as soon as it started.
    EXPECT_EQ(screen->stopRequest(), -1) << "answered and cleared";
    operation(1012);
    advance(1.0);
    EXPECT_GE(vibrations(), 2);
    EXPECT_TRUE(screen->isChainRunning());
    ASSERT_EQ(replies.replies.size(), 2u);
    EXPECT_EQ(replies.replies[0].payload, reply(1, 1007));
    EXPECT_EQ(replies.replies[1].payload, reply(1, 1012));
}

TEST_F(VibratorViewControllerTest, ARestartWhileTheChainWindsDownKeepsOneChain)
{
    auto screen = openVibrator(true);
    operation(1012);
    advance(0.2);
    operation(1007);
    operation(1012);
    advance(2.0);
    EXPECT_TRUE(screen->isChainRunning());
    // The first chain never stopped, so in 2.2 s it vibrated at 0, 0.5, 1.0, 1.5 and 2.0: five. A
    // second chain would give more.
    EXPECT_EQ(vibrations(), 5) << "the first chain goes on; no second one starts";
}

TEST_F(VibratorViewControllerTest, OtherOperationsAnswerFailureAndChangeNothing)
{
    for (int id : {1001, 1010, 1017}) {
        SCOPED_TRACE(id);
        auto screen = openVibrator(true);
        StationReplies replies;
        operation(id);
        ASSERT_EQ(replies.replies.size(), 1u);
        EXPECT_EQ(replies.replies[0].payload, reply(2, id));
        EXPECT_FALSE(screen->isShaking());
        advance(1);
        EXPECT_EQ(vibrations(), 0);
        // The pop ends the case, so the next case opens a fresh screen.
        nav->popToViewController(check.get(), false);
    }
}

TEST_F(VibratorViewControllerTest, LeavingTheScreenEndsTheChain)
{
    auto screen = openVibrator(true);
    operation(1012);
    advance(1.2);
    nav->popToViewController(check.get(), false);
    // After the pop, 0.5 s lets the vibration under way finish. From then on the count must not
    // move.
    advance(0.5);
    const int atLeave = vibrations();
    advance(3);
    EXPECT_EQ(vibrations(), atLeave);
    // current() is empty again once the screen has left.
    EXPECT_EQ(VibratorViewController::current(), nullptr);
}

TEST_F(VibratorViewControllerTest, OlderSystemsChainThroughTheRegisteredCompletion)
{
    // On system 8.4 the chain runs through a completion registered for current(), so the screen
    // must be current while it is open.
    applyHandset({{"identity", {{"systemVersion", "8.4"}}}});
    auto screen = openVibrator(true);
    EXPECT_EQ(VibratorViewController::current(), screen);
    operation(1012);
    advance(1.9);
    EXPECT_EQ(vibrations(), 4);
    operation(1007);
    advance(3);
    EXPECT_EQ(vibrations(), 4);
    EXPECT_FALSE(screen->isChainRunning());
}

TEST_F(VibratorViewControllerTest, StationVerdictEndsTheScreen)
{
    openVibrator(true);
    // A verdict from the station for item 1024 stores (2, 3) and reaches the delegate one second
    // later.
    stationVerdict(1024, 2);
    advance(1);
    EXPECT_EQ(stored("Vibrator"), std::make_pair(2, std::int64_t{3}));
    EXPECT_EQ(delegate->codes, std::vector<TestResultCode>{2});
}

TEST_F(VibratorViewControllerTest, RenderedPage)
{
    auto screen = openVibrator();
    // Operator mode is expected to report 0 for the select-button position before the page is
    // compared with its picture.
    EXPECT_EQ(screen->getSelectButtonY(), 0);
    expectTestPagePicture(*screen, "VibratorViewController");
}

} // namespace
