/*
 * Builds a `ZQCheckItemNormalGuideView` on a white root screen and checks its layout after each
 * forced layout pass. It checks where each part sits and how bottom buttons that are hidden or
 * shown again take up the width. It also checks how a wrapping title pushes the subtitle down, and
 * that an assigned description is sized but never added. The fixture fixes the screen at 375 x 667
 * before showing the root, so every expected frame below is computed from a 375-point width.
 */
#include "SharedUITestSupport.h"

#include "app/baselib/KelvoUIManager.h"
#include "app/sharedui/ColorfulImage.h"
#include "app/sharedui/ZQCheckItemNormalGuideView.h"
#include "host/graphics/Image.h"
#include "host/ui/testing/Testing.h"
#include "tests/support/Screenshots.h"

using namespace host::ui;
namespace uit = host::ui::testing;

namespace {

using sharedui_test::SharedUITest;

// A 375-point panel, 600 high: the bottom buttons' bottom edge is at 600 - 70 = 530, their top at 490.
class GuidePanelTest : public SharedUITest {
protected:
    std::shared_ptr<ViewController> root = std::make_shared<ViewController>();
    std::shared_ptr<ZQCheckItemNormalGuideView> panel;

    void SetUp() override
    {
        SharedUITest::SetUp();
        // The screen size must be set before `show`, or the panel's centring and widths would
        // follow whatever screen the support code left in place.
        testsupport::useScreen(375, 667);
        show(root);
        root->view()->setBackgroundColor(Color::white());
        panel = ZQCheckItemNormalGuideView::create({0, 64, 375, 600});
        panel->setBackgroundColor(Color::white());
        root->view()->addSubview(panel);
        // Forces the first layout so every test starts with frames already computed.
        window->layoutIfNeeded();
    }
};

TEST_F(GuidePanelTest, PartsAreLaidOutDownThePanelWithTheirLooks)
{
    panel->centerBtn()->setTitle("重新检测");
    window->layoutIfNeeded();
    // x = (375 - 50) / 2 = 162.5, centred; the picture below follows the same rule: (375 - 180) /
    // 2 = 97.5.
    EXPECT_EQ(panel->step()->frame(), Rect(162.5, 10, 50, 20));
    EXPECT_EQ(panel->guidePic()->frame(), Rect(97.5, 60, 180, 180));
    EXPECT_EQ(panel->title()->frame().y(), 260);
    EXPECT_EQ(panel->title()->frame().x(), 40);
    // 375 minus 40 on each side gives 295.
    EXPECT_EQ(panel->title()->frame().width(), 295);
    // Each side button has 20 margins outside and a 20 gap between: (375 - 3 × 20) / 2 = 157.5, so
    // the right one starts at 20 + 157.5 + 20 = 197.5.
    EXPECT_EQ(panel->leftBtn()->frame(), Rect(20, 490, 157.5, 40));
    EXPECT_EQ(panel->rightBtn()->frame(), Rect(197.5, 490, 157.5, 40));
    // The notice ends 20 above the buttons' top at 490.
    EXPECT_EQ(panel->notice()->frame().maxY(), 470);
    // The centre button is as wide as its title plus 10 on each side, centred under the subtitle.
    auto center = panel->centerBtn()->frame();
    EXPECT_EQ(center.height(), 40);
    EXPECT_NEAR(center.midX(), 187.5, 0.5);
    EXPECT_NEAR(center.width(), panel->centerBtn()->titleLabel()->intrinsicContentSize().width + 20, 1);
    EXPECT_EQ(center.y(), panel->subTitle()->frame().maxY() + 40);

    // Order of the subviews and the looks of the colour table's defaults.
    std::vector<View*> expected{panel->step().get(),     panel->guidePic().get(), panel->title().get(),
                                panel->subTitle().get(), panel->centerBtn().get(), panel->leftBtn().get(),
                                panel->rightBtn().get(),  panel->notice().get()};
    std::vector<View*> order;
    // The panel adds its parts in this order, which also sets their stacking: later parts draw
    // above earlier ones.
    for (const auto& v : panel->subviews())
        order.push_back(v.get());
    EXPECT_EQ(order, expected);
    EXPECT_EQ(panel->step()->textColor(), Color::fromRgb(0xBABED1));
    EXPECT_EQ(panel->step()->backgroundColor(), Color::fromRgb(0xF0F0F0));
    EXPECT_EQ(panel->title()->textColor(), Color::fromRgb(0x999999));
    EXPECT_EQ(panel->notice()->textColor(), Color::fromRgb(0xE9AF5A));
    EXPECT_EQ(panel->leftBtn()->backgroundColor(), Color::fromRgb(0x62D7AB));
    EXPECT_EQ(panel->rightBtn()->backgroundColor(), Color::fromRgb(0x99DFFF));
    EXPECT_EQ(panel->rightBtn()->buttonType(), ButtonType::System);
    EXPECT_EQ(panel->centerBtn()->buttonType(), ButtonType::Custom);
    EXPECT_EQ(panel->title()->numberOfLines(), 0);
    // The slot is never filled by the panel.
    EXPECT_EQ(panel->desc(), nullptr);
    // Asked again, each getter gives the part it made.
    EXPECT_EQ(panel->title(), panel->title());
}

TEST_F(GuidePanelTest, HidingBottomButtonsReplacesThem)
{
    struct Case {
        const char* what;
        bool leftHidden;
        bool rightHidden;
        Rect left;
        Rect right;
    };
    const Rect sideLeft{20, 490, 157.5, 40}, sideRight{197.5, 490, 157.5, 40};
    // The cases run in order on one panel, each starting from the frames the previous one left. A
    // lone shown button spans 375 - 40 = 335, and a hidden right one collapses to width 0 at 20 +
    // 335 = 355.
    const Case cases[] = {
        {"left hidden", true, false, {20, 490, 0, 40}, {20, 490, 335, 40}},
        {"both shown again", false, false, sideLeft, sideRight},
        {"right hidden", false, true, {20, 490, 335, 40}, {355, 490, 0, 40}},
        // Both hidden: they stay where the last change put them.
        {"both hidden", true, true, {20, 490, 335, 40}, {355, 490, 0, 40}},
        {"left shown", false, true, {20, 490, 335, 40}, {355, 490, 0, 40}},
        {"right shown", false, false, sideLeft, sideRight},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Both flags are set before one layout pass, so a case that changes both is seen as a
        // single change.
        panel->leftBtn()->setHidden(c.leftHidden);
        panel->rightBtn()->setHidden(c.rightHidden);
        window->layoutIfNeeded();
        EXPECT_EQ(panel->leftBtn()->frame(), c.left);
        EXPECT_EQ(panel->rightBtn()->frame(), c.right);
    }
}

TEST_F(GuidePanelTest, ButtonsHiddenBeforeBuildingAreNotAChange)
{
    // A panel whose user hides the left button at once: the right one stretches; what it looked like
    // when built (both shown) is not replayed afterwards.
    panel->centerBtn()->setHidden(true);
    panel->leftBtn()->setHidden(true);
    window->layoutIfNeeded();
    EXPECT_EQ(panel->rightBtn()->frame(), Rect(20, 490, 335, 40));
    // Hiding an already hidden button sets the same value again; the right button must keep its
    // stretched frame.
    panel->leftBtn()->setHidden(true);
    window->layoutIfNeeded();
    EXPECT_EQ(panel->rightBtn()->frame(), Rect(20, 490, 335, 40));
}

TEST_F(GuidePanelTest, LongTitleWrapsAndMovesTheSubtitleDown)
{
    panel->title()->setText("沿画面中格子划线");
    panel->subTitle()->setText("颜色填充格子表示屏幕正常，反之异常");
    window->layoutIfNeeded();
    double oneLine = panel->title()->frame().height();
    double subTop = panel->subTitle()->frame().y();
    // The subtitle sits 10 below the title, which starts at 260.
    EXPECT_EQ(subTop, 260 + oneLine + 10);

    // Far wider than the title's 295 points, so with unlimited lines it must wrap.
    panel->title()->setText(std::string(6, ' ') +
                            "请用手指沿着屏幕上的格子依次划过每一个格子，直到所有格子都被填充颜色为止，再点击下方按钮");
    window->layoutIfNeeded();
    EXPECT_GT(panel->title()->displayedLineCount(), 1);
    EXPECT_GT(panel->title()->frame().height(), oneLine * 1.5);
    EXPECT_EQ(panel->subTitle()->frame().y(), 260 + panel->title()->frame().height() + 10);
    EXPECT_GT(panel->subTitle()->frame().y(), subTop);
}

TEST_F(GuidePanelTest, AssignedDescriptionIsLaidOutButNeverAdded)
{
    auto desc = Label::create();
    panel->setDesc(desc);
    desc->setText("一段说明");
    // Assigning the slot does not make it a subview.
    EXPECT_EQ(desc->superview(), nullptr);
    // Sized to its text by the panel's binding.
    EXPECT_GT(desc->frame().width(), 0);
    EXPECT_EQ(panel->desc(), desc);
}

TEST_F(GuidePanelTest, PanelAsTheTouchGridShowsIt)
{
    panel->step()->setText("6/12");
    panel->guidePic()->setImage(ColorfulImage::kvbBundleImageNamed("pass"));
    panel->title()->setText("沿画面中格子划线");
    panel->subTitle()->setText("颜色填充格子表示屏幕正常，反之异常");
    panel->notice()->setText("请勿遮挡屏幕");
    panel->centerBtn()->setHidden(true);
    panel->leftBtn()->setHidden(true);
    panel->rightBtn()->setBackgroundColor(Color::fromRgb(0x5772FF));
    panel->rightBtn()->setTitle("点击检测");
    window->layoutIfNeeded();
    EXPECT_EQ(panel->rightBtn()->frame(), Rect(20, 490, 335, 40));
    // Writes the picture for a person to look at; the check only asserts that the file was
    // written.
    EXPECT_TRUE(uit::saveScreenshot(testsupport::shotsDirectory("sharedui") / "guide-panel.png"));
}

} // namespace
