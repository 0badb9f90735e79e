/*
 * Tests the overlay layer on the test clock: the status box (HUD), alerts, popup menus and toasts.
 * Each test drives time with advance() and checks results through the testing helpers in uit, not
 * through private state. The status box is a shared object, and its settings (limits, image,
 * style, mask) carry over from one call to the next. Timed overlays hide themselves when their
 * time runs out and then fade for a short while. Alerts and menus are closed by taps, and toasts
 * wait in a queue unless the queue is switched off.
 */
#include "UiTestSupport.h"

#include "host/ui/AlertController.h"
#include "host/ui/Button.h"
#include "host/ui/HUD.h"
#include "host/ui/Label.h"
#include "host/ui/PopupMenu.h"
#include "host/ui/Toast.h"
#include "host/ui/testing/Testing.h"

using namespace host::ui;
namespace uit = host::ui::testing;

namespace {

// Fixture over the shared UI environment; the tests share its root view, root view controller and
// test clock.
class OverlayTest : public uitest::UiTest {
protected:
    // Moves the environment's clock forward by s seconds, so timers and animations due by then
    // have run when it returns.
    void advance(double s) { env.advance(host::Seconds(s)); }
};

TEST_F(OverlayTest, TimedOverlaysDismissThemselvesOnTheClock)
{
    // The 2 s maximum caps the error's display time, so the overlay should leave at exactly 2 s
    // whatever the text length.
    HUD::setMaximumDismissTimeInterval(2.0);
    HUD::showErrorWithStatus("访问服务器超时：(100003)");
    EXPECT_EQ(uit::hudState().kind, HUDKind::Error);
    EXPECT_EQ(uit::hudState().status, "访问服务器超时：(100003)");
    EXPECT_TRUE(uit::findByText("访问服务器超时：(100003)")) << "the text shows on screen";
    // At 1.99 s the cap has not yet been reached.
    advance(1.99);
    EXPECT_TRUE(HUD::isVisible());
    // This reaches 2.00 s: the status box reports itself gone at once, but its window is still on
    // screen.
    advance(0.01);
    EXPECT_FALSE(HUD::isVisible());
    EXPECT_FALSE(HUD::shared().window()->isHidden()) << "fading out";
    // Gone for the application, still over the screen's picture until the fade ends: a picture taken
    // now would show it.
    EXPECT_TRUE(uit::hudState().drawn);
    // 0.07 s into the fade it is still drawn; by 0.15 s the window is hidden and nothing is left
    // in the picture.
    advance(0.07);
    EXPECT_TRUE(uit::hudState().drawn);
    advance(0.08);
    EXPECT_TRUE(HUD::shared().window()->isHidden());
    EXPECT_FALSE(uit::hudState().drawn);
}

TEST_F(OverlayTest, DisplayTimeGrowsWithTheTextBetweenTheLimits)
{
    HUD& hud = HUD::shared();
    struct Case {
        double min, max;
        std::size_t chars;
        double expected;
    };
    // The expected values fit 0.5 s plus 0.06 s per character, raised to the minimum and then
    // capped by the maximum. For example, 10 characters with no minimum give 0.5 + 0.6 = 1.1 s,
    // 100 give 6.5 s, 0 characters with a minimum of 1 give 1.0, and {5, 2} gives 2, so the
    // maximum wins when the two limits cross.
    std::vector<Case> cases = {{5, 1e9, 10, 5},     {5, 2, 10, 2},    {0, 1e9, 10, 1.1},
                               {0, 1e9, 100, 6.5}, {1, 1e9, 0, 1.0}, {0, 3, 100, 3}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.chars);
        // Both limits are static and persist, so each case sets both of them before it asks.
        HUD::setMinimumDismissTimeInterval(c.min);
        HUD::setMaximumDismissTimeInterval(c.max);
        EXPECT_NEAR(hud.displayDuration(std::string(c.chars, 'x')), c.expected, 1e-9);
    }
    // With the limits restored, 10 characters give 1.1 s: still shown at 1.09 s and gone by 1.11
    // s.
    HUD::setMinimumDismissTimeInterval(0);
    HUD::setMaximumDismissTimeInterval(1e9);
    HUD::showSuccessWithStatus(std::string(10, 'x'));
    advance(1.09);
    EXPECT_TRUE(HUD::isVisible());
    advance(0.02);
    EXPECT_FALSE(HUD::isVisible());
}

TEST_F(OverlayTest, StatusStaysUntilDismissedAndNewOverlaysReplaceTimedOnes)
{
    HUD::showErrorWithStatus("错误");
    // show() replaces the timed error with an activity indicator that has no timer of its own, so
    // even 60 s does not close it.
    HUD::show();
    EXPECT_EQ(uit::hudState().kind, HUDKind::Activity);
    advance(60);
    EXPECT_TRUE(HUD::isVisible()) << "the earlier overlay's time does not end this one";
    HUD::showProgress(0.4, "上传中");
    EXPECT_EQ(uit::hudState().progress, 0.4);
    bool done = false;
    // The completion block is checked only after the 1 s delay and the 0.15 s fade have both
    // passed.
    HUD::dismissWithDelay(1.0, [&] { done = true; });
    advance(0.99);
    EXPECT_TRUE(HUD::isVisible());
    advance(0.01 + 0.15);
    EXPECT_FALSE(HUD::isVisible());
    EXPECT_TRUE(done);
}

TEST_F(OverlayTest, SettingsStayForLaterOverlaysAndMasksDecideAboutTouches)
{
    auto errorImage = std::make_shared<Image>(10, 10);
    // The error image and the default style are kept on the shared box, so an error shown after a
    // dismiss still uses them.
    HUD::setErrorImage(errorImage);
    HUD::setDefaultStyle(HUDStyle::Dark);
    HUD::showErrorWithStatus("a");
    HUD::dismiss();
    HUD::showErrorWithStatus("b");
    EXPECT_EQ(HUD::shared().image(), errorImage);
    EXPECT_EQ(HUD::shared().style(), HUDStyle::Dark);

    int presses = 0;
    auto b = Button::create();
    // The button lies at y 300 to 400 under the box, so whether the tap reaches it depends only on
    // the mask type.
    b->setFrame({0, 300, 375, 100}); // under the overlay's box
    b->addTarget(ControlEvent::TouchUpInside, [&](Control&) { ++presses; });
    rootView().addSubview(b);
    HUD::show();
    uit::tap(*b);
    EXPECT_EQ(presses, 1) << "no mask: touches reach the screen";
    // A black mask is a default setting, and it takes effect on the next show().
    HUD::setDefaultMaskType(HUDMaskType::Black);
    HUD::show();
    advance(1);
    uit::tap(*b);
    EXPECT_EQ(presses, 1) << "a mask blocks them";
}

TEST_F(OverlayTest, AlertActionsCloseTheAlertThenRunTheirHandlers)
{
    auto alert = AlertController::create("重新检测", "重新检测将清空上一次检测的\n全部内容，从头开始哦！");
    std::vector<std::string> ran;
    // Each handler records its run, and the confirm handler also records whether the alert was
    // still visible while it ran.
    alert->addAction(AlertAction::create("取消", AlertActionStyle::Cancel, [&](AlertAction&) { ran.push_back("cancel"); }));
    alert->addAction(AlertAction::create("确认", AlertActionStyle::Default, [&](AlertAction&) {
        ran.push_back(uit::visibleAlert() ? "confirm while shown" : "confirm after close");
    }));
    alert->addTextField([](TextField& f) {
        f.setPlaceholder("请输入");
        f.setKeyboardType(KeyboardType::NumberPad);
    });
    root->presentViewController(alert, true);
    EXPECT_EQ(uit::visibleAlert(), alert.get());
    EXPECT_EQ(Application::shared().currentViewController(), alert.get());
    layout();
    // buttonFor maps each action to the button laid out for it, and the frames exist only after
    // layout().
    auto cancel = alert->buttonFor(*alert->actions()[0]);
    auto confirm = alert->buttonFor(*alert->actions()[1]);
    EXPECT_LT(cancel->frame().x(), confirm->frame().x()) << "cancel on the left of two";
    EXPECT_TRUE(uit::type(*alert->textFields()[0], "42"));
    // The confirm handler runs after the alert has closed, only that handler runs, and the typed
    // text is still in the field afterwards.
    EXPECT_TRUE(uit::tapAlertAction("确认"));
    EXPECT_EQ(ran, (std::vector<std::string>{"confirm after close"}));
    EXPECT_FALSE(uit::visibleAlert());
    EXPECT_EQ(alert->textFields()[0]->text(), "42");
}

// Records each index reported by the menu so that the test can check which item was picked and how
// many times.
class MenuDelegate : public PopupMenuDelegate {
public:
    std::vector<int> chosen;
    void popupMenuDidSelect(PopupMenu&, int index) override { chosen.push_back(index); }
};

TEST_F(OverlayTest, PopupMenuReportsTheChosenItemAndCloses)
{
    auto delegate = std::make_shared<MenuDelegate>();
    // The menu is 120 wide and asked for at x 360, so it would overflow a 375-point screen. It is
    // moved left so that its right edge sits at 365.
    auto menu = PopupMenu::showAtPoint({360, 64}, {"设备信息", "设置"}, {"deviceinfo_menu", "setting_menu"}, 120,
                                       [&](PopupMenu& m) {
                                           m.setMenuBackgroundColor(Color::white());
                                           m.setTextColor(*Color::parseHex("#454545"));
                                           m.setDelegate(delegate);
                                       });
    EXPECT_TRUE(menu->isShowing());
    EXPECT_EQ(menu->frame().maxX(), 365) << "kept on screen";
    EXPECT_TRUE(uit::findByText("设置"));
    EXPECT_TRUE(uit::tapMenuItem("设置"));
    EXPECT_EQ(delegate->chosen, (std::vector<int>{1}));
    EXPECT_FALSE(menu->isShowing());
    // A second menu with no image names; a tap far from it, at (20, 600), must close it without
    // choosing anything.
    auto again = PopupMenu::showAtPoint({360, 64}, {"设备信息"}, {}, 120);
    uit::tapAt({20, 600});
    EXPECT_FALSE(again->isShowing()) << "a tap elsewhere closes it";
}

TEST_F(OverlayTest, ToastsQueueUnlessTheQueueIsSwitchedOff)
{
    // Builds a fresh 120 by 108 white card for each toast, because every toast needs its own view.
    auto make = [] {
        auto card = View::create({0, 0, 120, 108});
        card->setBackgroundColor(Color::white());
        return card;
    };
    std::vector<std::string> done;
    Toast::show(make(), rootView(), 0.5, rootView().center(), [&](bool) { done.push_back("first"); });
    Toast::show(make(), rootView(), 0.5, rootView().center(), [&](bool) { done.push_back("second"); });
    EXPECT_EQ(Toast::activeToasts().size(), 1u);
    // With the queue on, the second toast waits while the first one shows.
    EXPECT_EQ(Toast::queuedCount(), 1u);
    EXPECT_EQ(Toast::activeToasts()[0]->center(), rootView().center());
    // Timeline of a 0.5 s toast: fully opaque at 0.7 s, about half faded at 0.8 s, and gone with
    // its completion run by 0.9 s, at which point the queued toast takes its place.
    advance(0.7);
    EXPECT_EQ(Toast::activeToasts().size(), 1u);
    EXPECT_NEAR(Toast::activeToasts()[0]->presentationAlpha(), 1, 1e-9);
    advance(0.1);
    EXPECT_NEAR(Toast::activeToasts()[0]->presentationAlpha(), 0.5, 0.2) << "fading out";
    advance(0.1);
    EXPECT_EQ(done, (std::vector<std::string>{"first"}));
    EXPECT_EQ(Toast::activeToasts().size(), 1u) << "the waiting one follows";
    // The queue switch is static; once it is off, a new toast appears beside the one already
    // showing.
    Toast::setQueueEnabled(false);
    Toast::show(make(), rootView(), 1.0, rootView().center());
    EXPECT_EQ(Toast::activeToasts().size(), 2u) << "shown at once";
    // After 5 s both the queued toast and the unqueued one have ended.
    advance(5);
    EXPECT_TRUE(Toast::activeToasts().empty());
    EXPECT_FALSE(Toast::isQueueEnabled());
}

} // namespace

// An alert's buttons call back into the alert: were their targets to hold it, a shown alert would keep
// itself (and its screen's whole view tree) alive after it closed or after its window went.
TEST(AlertLifetimeTest, AnAlertGoesOnceClosedOrWithItsWindow)
{
    // Runs once with the alert closed by a tap and once with the alert still shown when its window
    // is released.
    for (bool tapped : {true, false}) {
        SCOPED_TRACE(tapped ? "closed by a tap" : "still shown when its window goes");
        std::weak_ptr<AlertController> weakAlert;
        std::weak_ptr<Button> weakButton;
        std::weak_ptr<TextField> weakField;
        {
            host::ScopedAppEnvironment env;
            auto window = Window::create();
            auto root = std::make_shared<ViewController>();
            window->setRootViewController(root);
            window->makeKeyAndVisible();
            {
                // The alert and its parts are held strongly only inside this block; afterwards
                // only the weak pointers watch them.
                auto alert = AlertController::create("提示", "内容");
                alert->addTextField();
                alert->addAction(AlertAction::create("取消", AlertActionStyle::Cancel));
                alert->addAction(AlertAction::create("确定", AlertActionStyle::Default));
                root->presentViewController(alert, false);
                window->layoutIfNeeded();
                weakAlert = alert;
                weakButton = alert->buttonFor(*alert->actions()[1]);
                weakField = alert->textFields()[0];
            }
            ASSERT_FALSE(weakButton.expired());
            EXPECT_FALSE(weakAlert.expired()) << "its presenter keeps the shown alert";
            // Closing through the confirm button and waiting out the animation must free the alert
            // while the window still exists.
            if (tapped) {
                EXPECT_TRUE(uit::tap(*weakButton.lock()));
                env.advance(host::Seconds(1));
                EXPECT_FALSE(uit::visibleAlert());
                EXPECT_TRUE(weakAlert.expired());
            }
            // Hiding and releasing the window and the root drops the last owners, so the alert,
            // its button and its field must all have expired.
            window->setHidden(true);
            window.reset();
            root.reset();
        }
        EXPECT_TRUE(weakAlert.expired());
        EXPECT_TRUE(weakButton.expired());
        EXPECT_TRUE(weakField.expired());
    }
}
