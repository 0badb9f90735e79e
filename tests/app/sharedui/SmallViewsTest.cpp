/*
 * Tests the small shared views one at a time on a white root screen shown in the main window. Each
 * test builds a view, lays it out or renders it, then compares its frames, texts, image names,
 * pixels or callbacks with fixed numbers. Touches and taps go through the application's event
 * path, so the views receive them the way they would receive a user's finger. Pixel checks rely on
 * the white background the fixture sets, which lets a red stroke stand out from the background.
 */
#include "SharedUITestSupport.h"

#include "app/sharedui/AppCollectionViewCell.h"
#include "app/sharedui/CustomAlertWindow.h"
#include "app/sharedui/IconLabel.h"
#include "app/sharedui/InsetsLabel.h"
#include "app/sharedui/InsetsTextField.h"
#include "app/sharedui/MarkLayer.h"
#include "app/sharedui/MarkView.h"
#include "app/sharedui/ProductPropertyTableViewCell.h"
#include "app/sharedui/ZQDragView.h"
#include "app/sharedui/ZQInfoCell.h"
#include "app/sharedui/ZQMistakeView.h"
#include "app/sharedui/ZQTargetView.h"
#include "host/graphics/GraphicsContext.h"
#include "host/ui/Renderer.h"
#include "host/ui/testing/Testing.h"

using namespace host::ui;
namespace uit = host::ui::testing;

namespace {

using sharedui_test::SharedUITest;

// Every test gets the same bare view controller as the window's root, and adds its own views to
// that controller's view.
class SmallViewsTest : public SharedUITest {
protected:
    std::shared_ptr<ViewController> root = std::make_shared<ViewController>();
    void SetUp() override
    {
        SharedUITest::SetUp();
        show(root);
        // A white background keeps the colour test below from mistaking the background for a
        // stroke.
        root->view()->setBackgroundColor(Color::white());
    }
};

// Red, or red blended half over white where a 1-point line straddles two pixels.
bool isRed(Image::Rgba p) { return p.r > 200 && p.g < 180 && p.b < 180 && p.a > 100; }

// The panel is 250 wide at x 50. Its two 96-wide buttons sit 15 points from each side with a
// 28-point gap (15+96=111, 139+96=235), and the disabled 22-point corner button is flush with the
// top right (228+22=250).
TEST_F(SmallViewsTest, DragPanelFollowsTheFingerButNotOnItsButtons)
{
    auto panel = ZQDragView::initWithFrame({50, 300, 250, 160});
    int yes = 0, no = 0;
    panel->setTapYes([&] { ++yes; });
    root->view()->addSubview(panel);
    window->layoutIfNeeded();
    EXPECT_EQ(panel->yesButton()->frame(), Rect(15, 100, 96, 40));
    EXPECT_EQ(panel->noButton()->frame(), Rect(139, 100, 96, 40));
    EXPECT_EQ(panel->btn()->frame(), Rect(228, 0, 22, 22));
    EXPECT_FALSE(panel->btn()->isEnabled());
    EXPECT_EQ(panel->label()->frame(), Rect(15, 37, 220, 48));
    EXPECT_EQ(panel->yesButton()->label()->text(), "是");

    // Three moves of (10, 10/3) from a point on the panel's body.
    Point start{50 + 125, 300 + 30};
    // The touch starts 125 points in and 30 down, above the label (which starts at y 37) and clear
    // of the buttons (y 100).
    Application::shared().sendTouches({{1, TouchPhase::Began, start}});
    for (int i = 1; i <= 3; ++i)
        Application::shared().sendTouches({{1, TouchPhase::Moved, {start.x + 10 * i, start.y + 10.0 * i / 3}}});
    Application::shared().sendTouches({{1, TouchPhase::Ended, {start.x + 30, start.y + 10}}});
    // The three moves add up to (30, 10). The thirds are not exact in binary floating point, hence
    // the tolerance.
    EXPECT_NEAR(panel->transform().tx, 30, 1e-9);
    EXPECT_NEAR(panel->transform().ty, 10, 1e-9);

    ASSERT_TRUE(uit::tap(*panel->yesButton()));
    EXPECT_EQ(yes, 1);
    ASSERT_TRUE(uit::tap(*panel->noButton()));
    // No callback was set for "no", so tapping it must neither crash nor count anything.
    EXPECT_EQ(no, 0) << "no callback: nothing happens";
    EXPECT_NEAR(panel->transform().tx, 30, 1e-9) << "touching a judgement button does not move the panel";
}

TEST_F(SmallViewsTest, MarkViewDrawsOneOvalPerRectangle)
{
    auto marks = std::make_shared<MarkView>(Rect{0, 0, 200, 100});
    marks->setBackgroundColor(Color::white());
    Image empty = Renderer::renderView(*marks, 1);
    // Sampling every 7 points along the middle row shows that nothing red is drawn before any
    // rectangles are given.
    for (int x = 0; x < 200; x += 7)
        ASSERT_FALSE(isRed(empty.pixel(x, 50)));
    marks->updateMarkRects({Rect{10, 10, 80, 80}, Rect{110, 10, 80, 80}});
    Image two = Renderer::renderView(*marks, 1);
    // Each oval crosses its rectangle's horizontal middle at its left and right edges.
    for (int x : {10, 90, 110, 190})
        EXPECT_TRUE(isRed(two.pixel(x, 50)) || isRed(two.pixel(x - 1, 50))) << x;
    EXPECT_FALSE(isRed(two.pixel(50, 50))) << "stroked, not filled";

    auto layer = MarkLayer::create();
    layer->setBounds({0, 0, 60, 40});
    // Placing the layer's centre at (30, 20) fills the 60×40 canvas exactly, so the oval's left
    // edge is at x 0 on row 20.
    layer->setPosition({30, 20});
    ImageContext canvas({60, 40}, 1);
    Renderer::renderLayer(canvas.context(), *layer);
    Image oval = canvas.image();
    EXPECT_TRUE(isRed(oval.pixel(0, 20)) || isRed(oval.pixel(1, 20)));
}

TEST_F(SmallViewsTest, WarningLine)
{
    auto warning = std::make_shared<ZQMistakeView>(Rect{0, 0, 300, 30});
    warning->setText("SIM卡未拔出");
    root->view()->addSubview(warning);
    window->layoutIfNeeded();
    const Rect label = warning->label()->frame();
    // The label is centred 12 points right of the view's middle (150). The 16-point icon sits 4
    // points to its left and is centred on the 30-point height.
    EXPECT_NEAR(label.midX(), 150 + 12, 1e-6);
    EXPECT_EQ(label.height(), 30);
    EXPECT_EQ(warning->icon()->frame().size, (Size{16, 16}));
    EXPECT_NEAR(warning->icon()->frame().maxX(), label.x() - 4, 1e-6);
    EXPECT_NEAR(warning->icon()->frame().midY(), 15, 1e-6);
}

TEST_F(SmallViewsTest, FloatingProgressWindow)
{
    struct Case {
        long option;
        double centreY; // negative: top at the screen's top
    };
    // Options 0, 1 and 2 give fixed vertical centres, and any other option (here 9) puts the
    // window's top at the screen's top. The option is a long, as the factory takes it.
    for (const Case& c : {Case{0, 30}, Case{1, 333.5}, Case{2, 637}, Case{9, -1}}) {
        SCOPED_TRACE(c.option);
        auto box = CustomAlertWindow::aletWindowWithPositionOption(c.option, "正在上传");
        const Size text = box->infoLabel()->frame().size;
        // The window is 70 points wider and taller than its info label's text.
        EXPECT_EQ(box->frame().size, (Size{text.width + 70, text.height + 70}));
        EXPECT_EQ(box->frame().midX(), 187.5);
        if (c.centreY >= 0)
            EXPECT_EQ(box->frame().midY(), c.centreY);
        else
            EXPECT_EQ(box->frame().y(), 0);
        EXPECT_EQ(box->windowLevel(), WindowLevel::Alert + 1);
        EXPECT_TRUE(box->mIndicatorView()->isAnimating());
        // The spinner sits 15 points above the window's middle and the label 10 points below it.
        EXPECT_EQ(box->mIndicatorView()->center(), (Point{box->bounds().midX(), box->bounds().midY() - 15}));
        EXPECT_EQ(box->infoLabel()->center(), (Point{box->bounds().midX(), box->bounds().midY() + 10}));
        box->setShowIndicator(false);
        EXPECT_TRUE(box->mIndicatorView()->isHidden());
        EXPECT_FALSE(box->mIndicatorView()->isAnimating());
        const Rect before = box->frame();
        // A longer text after creation must not resize the window, so its size is fixed by the
        // first text only.
        box->setInfoText("一段长得多的新的提示文字");
        EXPECT_EQ(box->frame(), before) << "the window keeps its size";
        box->show();
        EXPECT_TRUE(box->isKeyWindow());
        box->dismiss();
        EXPECT_FALSE(box->isKeyWindow());
    }
}

TEST_F(SmallViewsTest, Cells)
{
    ZQInfoCell info;
    info.showSuccessIcon();
    // showSuccessIcon before showWith does nothing, because the subviews are only built by
    // showWith.
    EXPECT_FALSE(info.isInit()) << "nothing before the first showWith";
    EXPECT_EQ(info.resultImageView(), nullptr);
    info.showWith("IMEI", "356789012345678");
    EXPECT_EQ(info.titleLabel()->frame(), Rect(20, 0, 160, 44));
    // The value column starts at 187.5 and ends at 365, the same 177.5 width that is asserted.
    EXPECT_EQ(info.valueLabel()->frame(), Rect(187.5, 0, 177.5, 44));
    EXPECT_EQ(info.valueLabel()->text(), "356789012345678");
    info.showFailedIcon();
    // The failed icon replaces the value text, and switching back to success only swaps the image
    // name.
    EXPECT_TRUE(info.valueLabel()->isHidden());
    EXPECT_EQ(info.resultImageView()->image()->name(), "failed");
    info.showSuccessIcon();
    EXPECT_EQ(info.resultImageView()->image()->name(), "pass");

    auto property = ProductPropertyTableViewCell::initWithStyle(TableViewCellStyle::Default, "p");
    property->setFrame({0, 0, 375, 50});
    property->layoutIfNeeded();
    EXPECT_EQ(property->nameLabel()->frame(), Rect(66, 0, 120, 50));
    EXPECT_EQ(property->valueLabel()->frame(), Rect(186, 0, 169, 50));
    // The 20-point spinner is centred vertically in the 50-high row (15+20+15).
    EXPECT_EQ(property->mIndicatorView()->frame(), Rect(329, 15, 20, 20));
    // While the spinner runs, the value label is hidden, and stopping it shows the value again.
    property->setShowIndicator(true);
    EXPECT_TRUE(property->mIndicatorView()->isAnimating());
    EXPECT_TRUE(property->valueLabel()->isHidden());
    property->setShowIndicator(false);
    EXPECT_FALSE(property->mIndicatorView()->isAnimating());
    EXPECT_FALSE(property->valueLabel()->isHidden());

    auto tile = AppCollectionViewCell::initWithFrame({0, 0, 180, 0});
    // The zero height passed in is replaced by 108.
    EXPECT_EQ(tile->frame().height(), 108);
    tile->layoutIfNeeded();
    EXPECT_EQ(tile->nameLabel()->text(), "Test");
    EXPECT_EQ(tile->imageView()->frame().x(), 15);
    EXPECT_EQ(tile->imageView()->image()->name(), "bluetooth");
}

TEST_F(SmallViewsTest, LabelsAndFieldsWithInsets)
{
    auto label = std::make_shared<InsetsLabel>();
    label->setText("inset text");
    const Size natural = Label(Rect{}).intrinsicContentSize();
    (void)natural;
    Label plain;
    plain.setText("inset text");
    const Size base = plain.intrinsicContentSize();
    label->setEdgeInsets({5, 10, 5, 10});
    // Insets of 10 on the left and right and 5 on the top and bottom add 20 to the natural width
    // and 10 to the height.
    EXPECT_EQ(label->intrinsicContentSize(), (Size{base.width + 20, base.height + 10}));
    label->setFrame({0, 0, 200, 40});
    // The text is laid out as a plain label would lay it out in the bounds shrunk by the insets
    // (10, 5, 180, 30).
    EXPECT_EQ(label->textRect(label->bounds(), 1).x(), plain.textRect(Rect{10, 5, 180, 30}, 1).x());

    InsetsTextField field(Rect{0, 0, 200, 44});
    // Text and editing areas are both the 200×44 bounds shrunk by 10 across and 6 down.
    EXPECT_EQ(field.textRect(field.bounds()), Rect(10, 6, 180, 32));
    EXPECT_EQ(field.editingRect(field.bounds()), Rect(10, 6, 180, 32));

    auto both = IconLabel::initWithImage(std::string("pass"), std::string("通过"));
    EXPECT_EQ(both->imageView()->image()->name(), "pass");
    EXPECT_EQ(both->label()->text(), "通过");
    // The name "(null)" gives no image at all, and an empty title gives an empty label.
    auto neither = IconLabel::initWithImage(std::string("(null)"), std::string(""));
    EXPECT_EQ(neither->imageView()->image(), nullptr);
    EXPECT_EQ(neither->label()->text(), "");
}

class Recorder : public host::Object {
public:
    int results = 0;
};

// The subclass only exposes sendAction, which the base class keeps protected, so the test can fire
// it.
class SignatureLike : public ZQTargetView {
public:
    void finish() { sendAction(); }
};

TEST_F(SmallViewsTest, TargetViewSendsItsAction)
{
    auto target = std::make_shared<Recorder>();
    SignatureLike view;
    // Firing before any target is added reaches no one, so only the two calls after addTarget
    // count.
    view.finish();
    view.addTarget(target, [](host::Object& t, ZQTargetView&) { ++static_cast<Recorder&>(t).results; });
    view.finish();
    view.finish();
    EXPECT_EQ(target->results, 2);
    EXPECT_EQ(view.target(), target);
}

} // namespace
