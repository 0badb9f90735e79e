/*
 * Exercises the 3D Touch screen, opened under result key 3DTouch with item id 512, by switching
 * the main screen's force-touch capability and pressing its picture with a sequence of forces.
 * Outside station mode the verdict comes from peek and pop previewing, or from the alert shown
 * when force touch is off. In station mode previewing is not registered, operation 1015 is
 * answered with the last pressure and a pass flag, and the stored result comes from
 * stationVerdict.
 */
#include "ManualTestSupport.h"

#include "app/manualtests/ZQ3DTouchViewController.h"
#include "host/ui/Previewing.h"

using namespace manualtest;
using nlohmann::json;
namespace uit = host::ui::testing;

namespace {

class ThreeDTouchTest : public ManualTestBench {
protected:
    // Replaces the main screen's provider with one whose metrics copy the current ones except the
    // force-touch flag; call it before opening the screen, and again before returning from the
    // settings.
    void forceTouch(bool available)
    {
        host::ui::ScreenMetrics metrics = host::ui::Screen::main().metrics();
        metrics.forceTouchAvailable = available;
        host::ui::Screen::main().setProvider(std::make_shared<host::ui::DefaultScreenProvider>(metrics));
    }
    std::shared_ptr<ZQ3DTouchViewController> open3D(bool station = false)
    {
        return open<ZQ3DTouchViewController>("ZQ3DTouchViewController", "3DTouch", 512, station);
    }
};

TEST_F(ThreeDTouchTest, PeekThenPopPassesTheItem)
{
    forceTouch(true);
    auto screen = open3D();
    EXPECT_EQ(screen->navTitleLabel()->text(), "3D Touch");
    EXPECT_FALSE(screen->normalButton());
    EXPECT_TRUE(host::ui::isRegisteredForPreviewing(*screen));
    {
        const auto shot = uit::screenshot();
        EXPECT_TRUE(host::ui::writePng(shot, renderDir() / "3dtouch.png").ok());
    }
    // Below the peek: only the readout moves.
    ASSERT_TRUE(uit::pressWithForces(*screen->contentImageView(), {0.5, 1.5, 2.5}));
    // The readout starts with the last force, 2.50; no force reached the peek, so nothing is
    // stored.
    EXPECT_EQ(screen->valueLab()->text(), "2.50-6.67");
    EXPECT_EQ(stored("3DTouch").first, 0);
    // Past the peek the preview shows; past the commit it pops.
    ASSERT_TRUE(uit::pressWithForces(*screen->contentImageView(), {1.0, 3.2, 4.0, 5.8}));
    // The pop at 5.8 stores the pass with 1 as the second value, and the last force stays in
    // currentTouchForce.
    EXPECT_EQ(stored("3DTouch"), std::make_pair(1, std::int64_t{1}));
    EXPECT_DOUBLE_EQ(screen->currentTouchForce(), 5.8);
    EXPECT_TRUE(uit::presentedScreens().empty()) << "the peek goes with the pop";
}

TEST_F(ThreeDTouchTest, APeekWithoutThePopGivesNoVerdict)
{
    forceTouch(true);
    auto screen = open3D();
    // Forces climb past the peek to 4.5, then fall to 3.0 without the pop, so no verdict.
    ASSERT_TRUE(uit::pressWithForces(*screen->contentImageView(), {1.0, 3.5, 4.5, 3.0}));
    EXPECT_EQ(stored("3DTouch").first, 0);
    // The picture also takes taps, which win the lifted finger over the force press: the peek goes all the same.
    EXPECT_FALSE(host::ui::currentPeek(*screen)) << "the peek goes with the finger";
    EXPECT_TRUE(uit::presentedScreens().empty());
}

TEST_F(ThreeDTouchTest, WithoutForceTouchTheAlertAsksAndConfirmingFails)
{
    forceTouch(false);
    auto screen = open3D();
    auto* alert = uit::visibleAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->alertTitle(), "必须开启3D touch功能才可检测，请确认是否开启？");
    EXPECT_EQ(alert->message(), "设置->通用->辅助功能->三维触控->开启");
    ASSERT_EQ(alert->actions().size(), 2u);
    EXPECT_EQ(alert->actions()[0]->title(), "已设置");
    EXPECT_EQ(alert->actions()[1]->title(), "去设置");
    EXPECT_TRUE(screen->isShowAlert());
    EXPECT_FALSE(screen->checkIsNeedShowAlert()) << "no second alert while one shows";
    // Confirming while the capability is still off fails the item, stored as (2, 2) after 0.5 s.
    ASSERT_TRUE(uit::tapAlertAction("已设置"));
    advance(0.5);
    EXPECT_EQ(stored("3DTouch"), std::make_pair(2, std::int64_t{2}));
}

TEST_F(ThreeDTouchTest, GoingToTheSettingsAndBackChecksAgain)
{
    forceTouch(false);
    auto screen = open3D();
    // Going to the settings opens the accessibility settings URL and leaves the result unset.
    ASSERT_TRUE(uit::tapAlertAction("去设置"));
    advance(0.5);
    EXPECT_EQ(stored("3DTouch").first, 0) << "the screen stays open";
    const auto opened = host::device::Handset::current().openedURLs();
    ASSERT_FALSE(opened.empty());
    EXPECT_EQ(opened.back(), "App-prefs:root=General&path=ACCESSIBILITY");
    // Switched on in the settings; back in the application the check passes and previewing starts.
    forceTouch(true);
    // The capability is switched on before returning, so the check that runs on return sees it.
    host::device::Handset::current().returnFromSettings();
    advance(0.5);
    EXPECT_FALSE(uit::visibleAlert());
    EXPECT_TRUE(host::ui::isRegisteredForPreviewing(*screen));
    ASSERT_TRUE(uit::pressWithForces(*screen->contentImageView(), {1.0, 3.2, 6.0}));
    EXPECT_EQ(stored("3DTouch").first, 1);
}

TEST_F(ThreeDTouchTest, StationModeNotesAForceChangeAndReportsThePressure)
{
    forceTouch(true);
    StationReplies replies;
    auto screen = open3D(true);
    ASSERT_EQ(replies.replies.size(), 1u);
    EXPECT_EQ(replies.replies[0].payload, (json{{"type", 5}, {"data", {{"result", 3}, {"itemId", 512}}}}));
    EXPECT_FALSE(host::ui::isRegisteredForPreviewing(*screen)) << "no peek and pop in station mode";
    operation(1015);
    ASSERT_EQ(replies.replies.size(), 2u);
    // Operation 1015 is answered at once, with pressure 0.0 until a touch is seen.
    EXPECT_EQ(replies.replies[1].payload["data"]["pressure"], 0.0) << "before any touch";
    // The same force across moves does not count; the first different one does.
    ASSERT_TRUE(uit::pressWithForces(*screen->contentImageView(), {2.0, 2.0, 2.0}));
    EXPECT_FALSE(screen->hasTestPassViaRobot());
    // Only a force differing from the one before sets the pass flag: three presses at 2.0 leave it
    // unset, while 2.0 then 3.0 sets it.
    ASSERT_TRUE(uit::pressWithForces(*screen->contentImageView(), {2.0, 2.0, 3.0}));
    EXPECT_TRUE(screen->hasTestPassViaRobot());
    operation(1015);
    EXPECT_EQ(replies.replies.back().payload["data"]["pressure"], 3.0);
    EXPECT_EQ(replies.replies.back().payload["data"]["result"], 1);
    operation(1001);
    // Only operation 1015 is answered here; 1001 adds no reply.
    EXPECT_EQ(replies.replies.size(), 3u) << "other operations get no reply";
    // The station's verdict for item 512 is what stores the result, with 3 as the second value.
    stationVerdict(512, 1);
    EXPECT_EQ(stored("3DTouch"), std::make_pair(1, std::int64_t{3}));
}

} // namespace
