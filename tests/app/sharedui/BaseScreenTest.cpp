/*
 * Tests the base screen controllers ZQBaseViewController and ZQBaseUIViewController. Covered:
 * their own bar's geometry on different screens and status-bar states, where the back button
 * shows, the exact order of lifecycle callbacks on push, pop, replace and present, popping to a
 * class found through ClassRegistry, and the blue bar's more-menu. RecordingScreen appends
 * "name.call" entries to a vector owned by the fixture, so tests compare whole sequences after
 * clearing it. Tests that register classes in the shared registry unregister them before ending,
 * so other tests see a clean registry.
 */
#include "SharedUITestSupport.h"

#include "app/sharedui/ColorCategory.h"
#include "app/sharedui/ZQBaseUIViewController.h"
#include "app/sharedui/ZQBaseViewController.h"
#include "host/device/Handset.h"
#include "host/foundation/ClassRegistry.h"
#include "host/graphics/ImageCodec.h"
#include "host/ui/testing/Testing.h"

#include <nlohmann/json.hpp>

using namespace host::ui;
namespace uit = host::ui::testing;

namespace {

using sharedui_test::SharedUITest;

// A base screen that records its lifecycle calls as "name.call".
class RecordingScreen : public ZQBaseViewController {
public:
    // A null log turns recording off. hideStatusBar is what prefersStatusBarHidden returns.
    RecordingScreen(std::string name, std::vector<std::string>* log, bool hideStatusBar = false)
        : m_name(std::move(name)), m_log(log), m_hideStatusBar(hideStatusBar)
    {
    }
    // The base's viewDidLoad runs first. The title is then set to the screen's name and the load
    // is recorded.
    void viewDidLoad() override
    {
        ZQBaseViewController::viewDidLoad();
        navTitleLabel()->setText(m_name);
        note("load");
    }
    // These overrides only record the call; they do not forward to the base.
    void viewWillAppear(bool) override { note("willAppear"); }
    void viewDidAppear(bool) override { note("didAppear"); }
    void viewWillDisappear(bool) override { note("willDisappear"); }
    void viewDidDisappear(bool) override { note("didDisappear"); }
    bool prefersStatusBarHidden() const override { return m_hideStatusBar; }

private:
    void note(const char* what)
    {
        if (m_log)
            m_log->push_back(m_name + "." + what);
    }
    std::string m_name;
    std::vector<std::string>* m_log;
    bool m_hideStatusBar;
};

// Empty subclasses serve only as distinct classes to register. SpecialOtherScreen derives from
// OtherScreen to test subclass matching.
class OtherScreen : public ZQBaseViewController {};
class SpecialOtherScreen : public OtherScreen {};
class DeviceInfoStandIn : public ZQBaseViewController {};
class SettingsStandIn : public ZQBaseViewController {};

class BaseScreenTest : public SharedUITest {
protected:
    std::vector<std::string> log;
    // Every screen built here logs into the fixture's shared log.
    std::shared_ptr<RecordingScreen> screen(const std::string& name)
    {
        return std::make_shared<RecordingScreen>(name, &log);
    }
};

TEST_F(BaseScreenTest, BarGeometryOnTheDefaultPhone)
{
    auto root = screen("A");
    auto nav = showInNavigation(root);
    // On the default screen: 20 status + 44 bar = 64. The title spans 65 to 310 (375 − 130 = 245
    // wide). The right button ends at 375 − 15 = 360.
    EXPECT_EQ(root->getStatusBarHeight(), 20);
    EXPECT_EQ(root->getNavBarHeight(), 44);
    EXPECT_EQ(root->getNavHeight(), 64);
    EXPECT_EQ(root->getTabBarHeight(), 0);
    EXPECT_EQ(root->navView()->frame(), Rect(0, 0, 375, 64));
    EXPECT_EQ(root->navView()->backgroundColor(), Color::white());
    EXPECT_EQ(root->leftBtn()->frame(), Rect(15, 20, 80, 44));
    EXPECT_EQ(root->rightBtn()->frame(), Rect(290, 20, 70, 44)) << "its right edge 15 in from the screen's";
    EXPECT_EQ(root->navTitleLabel()->frame(), Rect(65, 24, 245, 36));
    EXPECT_EQ(root->navTitleLabel()->font(), Font::named("PingFangSC-Medium", 18));
    EXPECT_EQ(root->navTitleLabel()->textAlignment(), TextAlignment::Center);
    EXPECT_EQ(root->navTitleLabel()->textColor(), Color::black());
    // The separator is 0.5 high at scale 2, with its bottom on the bar's bottom at 64.
    EXPECT_EQ(root->navSeptaorLine()->frame(), Rect(0, 63.5, 375, 0.5)) << "one device pixel inside the bar";
    EXPECT_EQ(root->leftBtn()->titleColor(), ColorCategory::zq_colorWithHexString("2DBE60"));
    EXPECT_EQ(root->leftBtn()->image()->name(), "cha");
    EXPECT_EQ(root->view()->backgroundColor(), Color::white());
    EXPECT_EQ(root->modalPresentationStyle(), ModalPresentationStyle::FullScreen);

    // The subviews in the order the base adds them.
    auto& bar = root->navView()->subviews();
    ASSERT_EQ(bar.size(), 4u);
    EXPECT_EQ(bar[0], root->navTitleLabel());
    EXPECT_EQ(bar[1], root->leftBtn());
    EXPECT_EQ(bar[2], root->rightBtn());
    EXPECT_EQ(bar[3], root->navSeptaorLine());
    EXPECT_FALSE(nav->isNavigationBarHidden()) << "the base leaves the platform's bar alone";
}

TEST_F(BaseScreenTest, TitleFontAndHairlineFollowTheScreen)
{
    struct Case {
        double width, height, scale;
        UserInterfaceIdiom idiom;
        double fontSize, hairline;
    };
    // The title font is 18 × width / 375 on phones and 16 × width / 375 on pads. With an
    // unspecified idiom it stays 18. The hairline is 1 / scale.
    const Case cases[] = {
        {414, 896, 3, UserInterfaceIdiom::Phone, 18 * 414 / 375.0, 1 / 3.0},
        {320, 568, 2, UserInterfaceIdiom::Phone, 18 * 320 / 375.0, 0.5},
        {768, 1024, 2, UserInterfaceIdiom::Pad, 16 * 768 / 375.0, 0.5},
        {375, 667, 2, UserInterfaceIdiom::Unspecified, 18, 0.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        // Arguments: width, height, scale, status bar height 20, idiom.
        testsupport::useScreen(c.width, c.height, c.scale, 20, c.idiom);
        auto s = screen("A");
        showInNavigation(s);
        EXPECT_NEAR(s->navTitleLabel()->font().size, c.fontSize, 1e-9);
        EXPECT_NEAR(s->navSeptaorLine()->frame().height(), c.hairline, 1e-9);
        EXPECT_NEAR(s->navSeptaorLine()->frame().maxY(), s->getNavHeight(), 1e-9);
        EXPECT_EQ(s->navTitleLabel()->frame().width(), c.width - 130);
        EXPECT_EQ(s->rightBtn()->frame().maxX(), c.width - 15);
    }
    // The value in the first case, worked out: 18 × 414 / 375 = 19.872.
    EXPECT_NEAR(18 * 414 / 375.0, 19.872, 1e-9);
}

TEST_F(BaseScreenTest, HiddenStatusBarUsesTheHousingHeight)
{
    struct Case {
        const char* biometry;
        double expected;
    };
    // With the status bar hidden, its height comes from the handset's biometry: 44 for faceID, 20
    // otherwise.
    const Case cases[] = {{"faceID", 44}, {"touchID", 20}, {"none", 20}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.biometry);
        // Applies a JSON description of the handset; the test stops if it is rejected.
        auto applied = host::device::Handset::current().apply(nlohmann::json{{"biometrics", {{"type", c.biometry}}}});
        ASSERT_TRUE(applied.ok());
        // No log: this test only reads geometry.
        auto hidden = std::make_shared<RecordingScreen>("H", nullptr, true);
        showInNavigation(hidden);
        EXPECT_EQ(hidden->getStatusBarHeight(), c.expected);
        EXPECT_EQ(hidden->leftBtn()->frame().y(), c.expected);
        EXPECT_EQ(hidden->navView()->frame().height(), c.expected + 44);
    }
    auto shown = screen("S");
    showInNavigation(shown);
    EXPECT_EQ(shown->getStatusBarHeight(), 20) << "a shown status bar is measured";
}

TEST_F(BaseScreenTest, BackButtonOnlyWhereThereIsSomewhereToGo)
{
    auto a = screen("A");
    auto nav = showInNavigation(a);
    // The navigation root has nowhere to go back to, so its back button is hidden. Pushed screens
    // show it.
    EXPECT_TRUE(a->leftBtn()->isHidden());
    auto b = screen("B");
    nav->pushViewController(b, false);
    EXPECT_FALSE(b->leftBtn()->isHidden());
    auto c = screen("C");
    nav->pushViewController(c, false);
    EXPECT_FALSE(c->leftBtn()->isHidden());

    auto loose = screen("L");
    show(loose);
    // This case is checked after the pushes.
    EXPECT_FALSE(loose->leftBtn()->isHidden()) << "outside any navigation controller the button stays";
}

TEST_F(BaseScreenTest, BackButtonLogsAndPopsAnimated)
{
    auto a = screen("A");
    auto nav = showInNavigation(a);
    // Screens on the base hide the platform's bar themselves; it would cover their own.
    nav->setNavigationBarHidden(true);
    auto b = screen("B");
    nav->pushViewController(b, false);
    window->layoutIfNeeded();
    log.clear();
    // Captures log output while the back button is tapped.
    sharedui_test::LogCapture capture;
    ASSERT_TRUE(uit::tap(*b->leftBtn()));
    EXPECT_TRUE(capture.contains("手动退出页面"));
    EXPECT_TRUE(nav->isTransitioning()) << "animated";
    // The pop only finishes after a full transition duration. The callbacks then run in
    // will/will/did/did order.
    advance(NavigationController::kTransitionDuration);
    EXPECT_EQ(nav->viewControllers().size(), 1u);
    EXPECT_EQ(log, (std::vector<std::string>{"B.willDisappear", "A.willAppear", "B.didDisappear", "A.didAppear"}));
}

TEST_F(BaseScreenTest, LifecycleOrderOnPushPopReplaceAndPresent)
{
    auto a = screen("A");
    auto nav = showInNavigation(a);
    // The first show runs load, will-appear and did-appear in one go.
    EXPECT_EQ(log, (std::vector<std::string>{"A.load", "A.willAppear", "A.didAppear"}));

    log.clear();
    nav->pushViewController(screen("B"), true);
    // An animated push runs load and the will-calls at once. The did-calls wait for the
    // transition.
    EXPECT_EQ(log, (std::vector<std::string>{"B.load", "A.willDisappear", "B.willAppear"}));
    advance(NavigationController::kTransitionDuration);
    EXPECT_EQ(log, (std::vector<std::string>{"B.load", "A.willDisappear", "B.willAppear", "A.didDisappear",
                                             "B.didAppear"}));

    log.clear();
    // A non-animated replace runs the whole sequence at once, with the outgoing screen's calls
    // first.
    nav->setViewControllers({screen("C")}, false);
    EXPECT_EQ(log, (std::vector<std::string>{"C.load", "B.willDisappear", "C.willAppear", "B.didDisappear",
                                             "C.didAppear"}));

    log.clear();
    // The presentation style is read when presenting; the base sets full screen when its view loads.
    auto modal = screen("M");
    // Loading here is why M.load comes before the presentation's callbacks.
    modal->loadViewIfNeeded();
    nav->topViewController()->presentViewController(modal, true);
    advance(ViewController::kPresentationDuration);
    // Unlike a push, the presented screen's did-appear comes before the covered screen's
    // did-disappear.
    EXPECT_EQ(log, (std::vector<std::string>{"M.load", "C.willDisappear", "M.willAppear", "M.didAppear",
                                             "C.didDisappear"}));
    EXPECT_EQ(modal->modalPresentationStyle(), ModalPresentationStyle::FullScreen);

    log.clear();
    modal->dismissViewController(false);
    EXPECT_EQ(log, (std::vector<std::string>{"M.willDisappear", "C.willAppear", "M.didDisappear", "C.didAppear"}));

    log.clear();
    // A non-animated push then pop gives both full sequences back to back, with nothing left
    // pending.
    nav->pushViewController(screen("D"), false);
    nav->popViewController(false);
    EXPECT_EQ(log, (std::vector<std::string>{"D.load", "C.willDisappear", "D.willAppear", "C.didDisappear",
                                             "D.didAppear", "D.willDisappear", "C.willAppear", "D.didDisappear",
                                             "C.didAppear"}));
}

TEST_F(BaseScreenTest, PopToTheNearestScreenOfAClass)
{
    auto& registry = host::ClassRegistry::shared();
    // Registered under their names in the "screen" group, so popTo can resolve them.
    registry.registerClass<OtherScreen>("OtherScreen", "screen");
    registry.registerClass<SpecialOtherScreen>("SpecialOtherScreen", "screen");

    auto root = screen("R");
    auto nav = showInNavigation(root);
    auto first = std::make_shared<SpecialOtherScreen>();
    auto middle = std::make_shared<OtherScreen>();
    auto top = screen("T");
    // The stack is R, first, middle, top: 4 controllers.
    for (auto s : std::vector<std::shared_ptr<ViewController>>{first, middle, top})
        nav->pushViewController(s, false);
    // Pops from the top screen by class name, waits out the transition and returns the stack size.
    auto sizeAfter = [&](const std::string& name) {
        top->popTo(name);
        advance(NavigationController::kTransitionDuration);
        return nav->viewControllers().size();
    };
    // An unknown name and a registered class absent from the stack both leave 4.
    EXPECT_EQ(sizeAfter("NoSuchClassAnywhere"), 4u);
    EXPECT_EQ(sizeAfter("ZQBaseUIViewController"), 4u) << "a class not in the stack";
    // OtherScreen matches both middle and first, a SpecialOtherScreen. The one nearer the root
    // wins, leaving R and first.
    EXPECT_EQ(sizeAfter("OtherScreen"), 2u) << "a subclass counts; the match nearest the root wins";
    EXPECT_EQ(nav->topViewController(), first.get());
    registry.unregisterClass("OtherScreen");
    registry.unregisterClass("SpecialOtherScreen");
}

TEST_F(BaseScreenTest, BlueBarWithItsMoreMenu)
{
    auto& registry = host::ClassRegistry::shared();
    // Starts with neither menu target registered, so the first selection finds no class.
    registry.unregisterClass(std::string(kDeviceInfoScreenClass));
    registry.unregisterClass(std::string(kSettingsScreenClass));

    auto root = screen("R");
    auto nav = showInNavigation(root);
    auto blue = std::make_shared<ZQBaseUIViewController>();
    nav->pushViewController(blue, false);
    window->layoutIfNeeded();

    // Pushing the blue screen hides the platform bar. Its own bar is coloured, has no separator
    // and hides the back button.
    EXPECT_TRUE(nav->isNavigationBarHidden());
    EXPECT_EQ(blue->navView()->backgroundColor(), Color::fromRgb(0x535BF5));
    EXPECT_TRUE(blue->navSeptaorLine()->isHidden());
    EXPECT_EQ(blue->navTitleLabel()->textColor(), Color::white());
    EXPECT_TRUE(blue->leftBtn()->isHidden()) << "even though it is not the root";
    EXPECT_EQ(blue->rightBtn()->image()->name(), "nav_more");
    // The "more" image is pushed right by a 40 left inset.
    EXPECT_EQ(blue->rightBtn()->imageEdgeInsets(), (EdgeInsets{0, 40, 0, 0}));

    ASSERT_TRUE(uit::tap(*blue->rightBtn()));
    auto menu = uit::visibleMenu();
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->titles(), (std::vector<std::string>{"设备信息", "设置"}));
    EXPECT_EQ(menu->icons(), (std::vector<std::string>{"deviceinfo_menu", "setting_menu"}));
    // On the default screen the menu anchors 15 in from the right edge at the bar's bottom (64).
    EXPECT_EQ(menu->anchor(), (Point{360, 64}));
    EXPECT_EQ(menu->menuBackgroundColor(), Color::white());
    EXPECT_EQ(menu->textColor(), ColorCategory::zq_colorWithHexString("#454545"));

    // Until the screens exist, the entry logs and the stack stays.
    sharedui_test::LogCapture capture;
    // With the class missing, the entry logs the class name and the stack stays at R and blue.
    ASSERT_TRUE(uit::tapMenuItem("设备信息"));
    EXPECT_EQ(nav->viewControllers().size(), 2u);
    EXPECT_TRUE(capture.contains(std::string(kDeviceInfoScreenClass)));

    // Once registered, each menu entry pushes a screen of that class. The test pops back after
    // each check.
    registry.registerClass<DeviceInfoStandIn>(std::string(kDeviceInfoScreenClass), "screen");
    registry.registerClass<SettingsStandIn>(std::string(kSettingsScreenClass), "screen");
    ASSERT_TRUE(uit::tap(*blue->rightBtn()));
    ASSERT_TRUE(uit::tapMenuItem("设备信息"));
    advance(NavigationController::kTransitionDuration);
    EXPECT_EQ(uit::navigationStackNames().back(), kDeviceInfoScreenClass);
    nav->popViewController(false);
    ASSERT_TRUE(uit::tap(*blue->rightBtn()));
    ASSERT_TRUE(uit::tapMenuItem("设置"));
    advance(NavigationController::kTransitionDuration);
    EXPECT_EQ(uit::navigationStackNames().back(), kSettingsScreenClass);
    nav->popViewController(false);

    // The delegate is called directly with index 2, past the two entries.
    PopupMenu dummy({"a"}, {}, 100);
    blue->popupMenuDidSelect(dummy, 2);
    EXPECT_EQ(nav->viewControllers().size(), 2u) << "other indexes do nothing";
    // Removes the registrations so later tests start without these classes.
    registry.unregisterClass(std::string(kDeviceInfoScreenClass));
    registry.unregisterClass(std::string(kSettingsScreenClass));
}

TEST_F(BaseScreenTest, MenuTitlesFollowTheLanguage)
{
    // With English chosen, the menu titles are English.
    ZQLanguageConfig::setUserLanguage("en");
    auto blue = std::make_shared<ZQBaseUIViewController>();
    showInNavigation(blue);
    ASSERT_TRUE(uit::tap(*blue->rightBtn()));
    auto menu = uit::visibleMenu();
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->titles(), (std::vector<std::string>{"Device Info", "Settings"}));
}

} // namespace
