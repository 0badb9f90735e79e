// The mirror check page on a 375 x 667 phone: the patterns, their cycle, swipes, the brightness and
// the product codes the mirror station reads. Pictures go to the "station" shots.
#include "app/core/Util.h"
#include "app/station/ZQMirrorCheckViewController.h"
#include "app/station/ZQMirrorView.h"
#include "host/device/Handset.h"
#include "host/foundation/AppEnvironment.h"
#include "host/foundation/Bundle.h"
#include "host/ui/ImageView.h"
#include "host/ui/NavigationController.h"
#include "host/ui/Screen.h"
#include "host/ui/Window.h"
#include "host/ui/testing/Testing.h"
#include "tests/support/BarcodeDecode.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ScreenBench.h"
#include "tests/support/Screenshots.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace uit = host::ui::testing;
using host::Seconds;
using host::ui::Rect;

namespace {

// SetUp stores product_id 10086 in the settings before the page is built. Pattern six's code reads
// it from there.
class MirrorCheckPageTest : public ::testing::Test {
protected:
    host::ScopedAppEnvironment env;
    testsupport::LogCapture log;
    std::shared_ptr<host::ui::Window> window;
    std::shared_ptr<host::ui::ViewController> home = std::make_shared<host::ui::ViewController>();
    std::shared_ptr<host::ui::NavigationController> nav;
    std::shared_ptr<ZQMirrorCheckViewController> page;

    void SetUp() override
    {
        testsupport::useScreen(375, 667);
        Util::createSettingsStoreIfAbsent();
        Util::enSaveForKeyWithIntValue("product_id", 10086);
        window = host::ui::Window::create();
        nav = std::make_shared<host::ui::NavigationController>(home);
        // The application's navigation hides the platform's bar: its screens draw their own.
        nav->setNavigationBarHidden(true);
        window->makeKeyAndVisible();
        window->setRootViewController(nav);
        page = std::make_shared<ZQMirrorCheckViewController>();
        nav->pushViewController(page, false);
        window->layoutIfNeeded();
    }
    host::device::Handset& phone() { return host::device::Handset::current(); }
    // Returns -1 unless exactly one ZQMirrorView is in the content view, so a view-swap transition
    // that leaves two views shows as -1.
    int shown() const
    {
        auto& subviews = page->contentView()->subviews();
        if (subviews.size() != 1)
            return -1;
        auto* v = dynamic_cast<ZQMirrorView*>(subviews[0].get());
        return v ? v->index() : -1;
    }
};

TEST_F(MirrorCheckPageTest, LeftAloneItCyclesEveryTwoAndAHalfSeconds)
{
    EXPECT_EQ(shown(), 0);
    std::vector<int> seen;
    for (int i = 0; i < 9; ++i) {
        env.advance(Seconds(2.5));
        seen.push_back(shown());
    }
    // Seven patterns, 0 to 6, advance one per 2.5 s and wrap from 6 back to 0.
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 4, 5, 6, 0, 1, 2}));
    EXPECT_EQ(page->currentIndex(), 2);
}

TEST_F(MirrorCheckPageTest, SwipesMoveToTheNeighboursWithinTheSeries)
{
    struct Step {
        const char* what;
        double dx;
        int expected;
    };
    // A right swipe on pattern 0 stays at 0. A 9-point drag is too short to count as a swipe.
    const Step steps[] = {
        {"right on the first pattern", 60, 0}, {"left", -60, 1}, {"short left", -9, 1}, {"left", -60, 2},
        {"right", 60, 1},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        ASSERT_TRUE(uit::dragView(*page->contentView(), s.dx, 0, 4, 0.05));
        EXPECT_EQ(shown(), s.expected);
    }
    // To the last pattern: a left swipe there changes nothing; the timer keeps running meanwhile.
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(uit::dragView(*page->contentView(), -60, 0, 4, 0.05));
    // Five left swipes from pattern 1 reach the last pattern, 6.
    EXPECT_EQ(shown(), 6);
    ASSERT_TRUE(uit::dragView(*page->contentView(), -60, 0, 4, 0.05));
    EXPECT_EQ(shown(), 6);
    EXPECT_TRUE(page->timerRunning());
}

TEST_F(MirrorCheckPageTest, TicksBringALoweredScreenBackToFullUnlessNearlyThere)
{
    // The page's first ramp to full brightness has ended after one second.
    env.advance(Seconds(1)); // the first ramp to 1.0
    EXPECT_NEAR(phone().brightness(), 1.0, 0.011);
    struct Case {
        double lowered;
        double after;
    };
    for (auto c : {Case{0.9, 1.0}, Case{0.99, 0.99}}) {
        SCOPED_TRACE(c.lowered);
        phone().setBrightness(c.lowered);
        // One tick plus 0.7 s gives the tick's ramp time to finish. The tick lifts 0.9 back to
        // full but leaves 0.99 where it is.
        env.advance(Seconds(2.5 + 0.7));
        EXPECT_NEAR(phone().brightness(), c.after, 0.011);
    }
}

TEST_F(MirrorCheckPageTest, GridOfSixOnASmallPhoneHasMargin20AndSide140)
{
    auto frames = ZQMirrorView::gridFrames(375, 667, 20);
    ASSERT_EQ(frames.size(), 6u);
    // c = 20, d = min(167.5, (667 - 20 - 80) / 3 = 189, 140) = 140; x0 = (375 - 300) / 2, y0 = (667 - 460) / 2.
    EXPECT_EQ(frames[0], Rect(37.5, 103.5, 140, 140));
    EXPECT_EQ(frames[1], Rect(197.5, 103.5, 140, 140));
    EXPECT_EQ(frames[5], Rect(197.5, 423.5, 140, 140));
    // A tall phone with a 44-point status bar: the side stays 140, the margin grows with the width.
    auto tall = ZQMirrorView::gridFrames(414, 896, 44);
    EXPECT_EQ(tall[0].width(), 140);
    // The gap between columns scales with the screen width: 414 × 20 / 375 ≈ 22.08 points.
    EXPECT_NEAR(tall[1].x() - tall[0].maxX(), 414 * 20.0 / 375, 1e-9);
    for (int index : {1, 3, 6}) {
        SCOPED_TRACE(index);
        auto v = page->viewArray()[index];
        ASSERT_EQ(v->imageViews().size(), 6u);
        // Patterns 1, 3 and 6 each lay six image views on the same grid. The fifth one sits at the
        // start of the third row.
        EXPECT_EQ(v->imageViews()[4]->frame(), Rect(37.5, 423.5, 140, 140));
        EXPECT_NE(v->contentImage(), nullptr);
    }
    // Pattern 0 has no content image.
    EXPECT_EQ(page->viewArray()[0]->contentImage(), nullptr);
}

TEST_F(MirrorCheckPageTest, PatternSixCarriesTheProductForTheMirrorStation)
{
    for (int i = 0; i < 6; ++i)
        env.advance(Seconds(2.5));
    ASSERT_EQ(shown(), 6);
    auto image = page->viewArray()[6]->contentImage();
    ASSERT_TRUE(image);
    auto codes = testsupport::decodeBarcodes(*image);
    ASSERT_EQ(codes.size(), 1u);
    auto info = nlohmann::json::parse(codes[0].text);
    // The single code holds JSON with the stored product id, the platform, the model identifier
    // and the app version.
    EXPECT_EQ(info, (nlohmann::json{{"productId", 10086},
                                    {"os", "iOS"},
                                    {"brand", "iPhone"},
                                    {"model", phone().modelIdentifier()},
                                    {"appVersion", host::Bundle::main().shortVersion()}}));
    // Fitted into 200 x 200 by one factor.
    EXPECT_LE(image->width(), 200);
    // The code image is scaled by one factor to fit 200 by 200, so its width lands between 180 and
    // 200.
    EXPECT_GT(image->width(), 180);
    window->layoutIfNeeded();
    auto screen = uit::screenshot(1);
    // The screenshot shows the image in all six grid cells.
    EXPECT_EQ(testsupport::decodeBarcodes(screen).size(), 6u);
}

TEST_F(MirrorCheckPageTest, DoubleTapLeavesAndBrightnessGoesBack)
{
    // The level 0.4 is what the pushed page records as appBrightness and restores on the way out.
    phone().setBrightness(0.4);
    auto page2 = std::make_shared<ZQMirrorCheckViewController>();
    nav->pushViewController(page2, false);
    env.advance(Seconds(1));
    EXPECT_NEAR(phone().brightness(), 1.0, 0.011);
    page2->doubleClick();
    env.advance(Seconds(1));
    EXPECT_EQ(nav->viewControllers().back(), page);
    EXPECT_FALSE(page2->timerRunning());
    EXPECT_TRUE(log.contains("viewDidDisappear, 恢复亮度"));
    // Double tapping pops back to the first page, stops the pushed page's timer and ramps the
    // screen back to its recorded level.
    EXPECT_NEAR(phone().brightness(), page2->appBrightness(), 0.011);
}

TEST_F(MirrorCheckPageTest, PatternsAsDrawn)
{
    // Saves one shot per pattern, moving on by one cycle interval between shots.
    for (int i = 0; i < ZQMirrorView::kPatternCount; ++i) {
        SCOPED_TRACE(i);
        window->layoutIfNeeded();
        EXPECT_TRUE(uit::saveScreenshot(testsupport::shotsDirectory("station") / ("mirror-" + std::to_string(i) + ".png")));
        env.advance(Seconds(2.5));
    }
}

} // namespace
