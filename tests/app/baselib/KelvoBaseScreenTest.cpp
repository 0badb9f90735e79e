// The base library's screens in the container navigation: bar styles, extras, overlays, the back
// item, and the paging scroll view.
#include "BaselibTestSupport.h"

#include "app/baselib/KelvoBaseViewController.h"
#include "app/baselib/KelvoRootNavigationController.h"
#include "app/baselib/KelvoScrollPageView.h"
#include "app/baselib/KelvoUIManager.h"
#include "host/ui/Label.h"
#include "host/ui/ProgressHUD.h"
#include "host/ui/testing/Testing.h"
#include "tests/support/LogCapture.h"

#include <nlohmann/json.hpp>

using namespace host::ui;
using baselib_test::rgb;
namespace uit = host::ui::testing;

namespace {

// Casts its integer straight to KelvoNavigationBarStyle and adds a title and label so each
// rendered picture shows which style is up.
class StyledScreen : public KelvoBaseViewController {
public:
    explicit StyledScreen(int style = 0) : m_style(style) {}
    KelvoNavigationBarStyle preferredNavigationBarStyle() const override
    {
        return static_cast<KelvoNavigationBarStyle>(m_style);
    }
    void viewDidLoad() override
    {
        // The base viewDidLoad runs first, so its own setup comes before the title and label are
        // added.
        KelvoBaseViewController::viewDidLoad();
        setTitle("样式 " + std::to_string(m_style));
        auto label = std::make_shared<Label>(Rect{20, 120, 335, 40});
        label->setText("bar style " + std::to_string(m_style));
        view()->addSubview(label);
    }

private:
    int m_style;
};

// A screen that declares two properties for its extras.
class ReportScreen : public KelvoBaseViewController {
public:
    // The model that initWithExtras fills; reportNo stays empty and count stays 0 when the extras
    // leave them out.
    struct Properties : JsonModelOf<Properties> {
        std::optional<std::string> reportNo;
        long long count = 0;
        static const JsonSchema& schema()
        {
            static const JsonSchema s = JsonSchema()
                                            .optionalField("reportNo", &Properties::reportNo)
                                            .optionalField("count", &Properties::count);
            return s;
        }
    };
    Properties properties;
    // Returning the member's address tells the base which model to fill from extras; it lives as
    // long as the screen.
    JsonModel* extrasProperties() override { return &properties; }
};

// Implementing KelvoBackAction makes the back item call onBack instead of popping and turns off
// swipe back, as BackItemAndSwipeBack checks.
class GuardedScreen : public KelvoBaseViewController, public KelvoBackAction {
public:
    int backs = 0;
    void onBack() override { ++backs; }
};

class KelvoBaseScreenTest : public baselib_test::ScreenTest {
protected:
    std::shared_ptr<KelvoRootNavigationController> root;

    void SetUp() override
    {
        ScreenTest::SetUp();
        // The default back image is static state; clearing it keeps the 10 by 10 image set at the
        // end of BackItemAndSwipeBack from reaching other tests.
        KelvoBaseViewController::setDefaultBackImage(nullptr);
    }

    void showRoot(std::shared_ptr<ViewController> first)
    {
        // The root wraps each content screen in a navigation controller of its own, which the bar
        // style test relies on.
        root = std::make_shared<KelvoRootNavigationController>(std::move(first));
        show(root);
    }
};

TEST_F(KelvoBaseScreenTest, BarStylesChangeOnlyTheScreensOwnBar)
{
    // Each row lists what one style should give. Style 3, for example, keeps a bar colour but has
    // background alpha 0, a hidden shadow line and edges 1, so the pixel sampled in the bar is the
    // screen behind it, not the bar colour.
    struct Case {
        int style;
        std::optional<Color> barColour;
        Color tint;
        Color title;
        bool translucent;
        bool hidden;
        bool lineShown;
        double backgroundAlpha;
        unsigned edges;
        Image::Rgba pixelInBar; // what the picture shows in the middle of the bar, away from the title
    };
    const Case cases[] = {
        {0, Color::fromRgb(0x2FBE58), Color::white(), Color::white(), false, false, true, 1, 0xF, rgb(0x2FBE58)},
        {1, Color::white(), Color::black(), Color::black(), false, false, true, 1, 0xF, rgb(0xFFFFFF)},
        {2, std::nullopt, Color(0, 122 / 255.0, 1), Color::black(), true, true, true, 1, 0xF, rgb(0xFFFFFF)},
        {3, Color::fromRgb(0x2FBE58), Color::white(), Color::white(), true, false, false, 0, 1, rgb(0xFFFFFF)},
        {5, std::nullopt, Color(0, 122 / 255.0, 1), Color::black(), true, false, true, 1, 0xF, rgb(0xF8F8F8)},
    };
    // The first screen of the stack styles its bar as white, to show that the others leave it alone.
    showRoot(std::make_shared<StyledScreen>(1));
    for (const auto& c : cases) {
        SCOPED_TRACE("style " + std::to_string(c.style));
        auto screen = std::make_shared<StyledScreen>(c.style);
        // Pushing without animation and running until idle lets the container finish wrapping the
        // screen before its bar is read.
        root->pushViewController(screen, false);
        env.runUntilIdle();
        ASSERT_EQ(root->topContentViewController(), screen.get());
        NavigationController* own = screen->navigationController();
        ASSERT_TRUE(own);
        EXPECT_NE(own, root.get()) << "each screen has a navigation controller of its own";
        // navigationController() returns the screen's own wrapper, while
        // ContainerNavigationController::of reaches the shared root above it.
        EXPECT_EQ(ContainerNavigationController::of(*screen), root.get());
        NavigationBar& bar = own->navigationBar();
        EXPECT_EQ(bar.barTintColor(), c.barColour);
        EXPECT_EQ(bar.tintColor(), c.tint);
        EXPECT_EQ(bar.titleColor(), c.title);
        EXPECT_EQ(bar.isTranslucent(), c.translucent);
        EXPECT_EQ(own->isNavigationBarHidden(), c.hidden);
        EXPECT_EQ(bar.backgroundView()->alpha(), c.backgroundAlpha);
        EXPECT_EQ(screen->edgesForExtendedLayout(), c.edges);
        if (c.style == 0 || c.style == 1) {
            ASSERT_TRUE(bar.shadowImage());
            EXPECT_EQ(bar.shadowImage()->width(), 1) << "one device pixel";
            EXPECT_EQ(bar.shadowImage()->pixel(0, 0).a, 0) << "key 21 is the clear colour";
        }
        if (c.style == 3) {
            EXPECT_TRUE(bar.shadowView()->isHidden()) << "no shadow line at all";
        }
        Image picture = render("bar_style_" + std::to_string(c.style));
        EXPECT_EQ(at(picture, 330, 42), c.pixelInBar);
        if (c.style == 0) {
            EXPECT_EQ(at(picture, 200, 64.2), rgb(0xFFFFFF)) << "the clear line shows the white screen";
        }
    }
    // The first screen's bar kept its white style all along.
    auto* first = root->contentViewControllers().front().get();
    EXPECT_EQ(first->navigationController()->navigationBar().barTintColor(), Color::white());
}

TEST_F(KelvoBaseScreenTest, ShadowLineTakesKeyTwentyOne)
{
    // Set before the screen is shown, so the shadow line is drawn in this colour from the start.
    KelvoUIManager::setColor(Color::fromRgb(0xF94646), 21);
    showRoot(std::make_shared<StyledScreen>(0));
    Image picture = render("bar_style_0_red_line");
    // The line is half a point thick here, so y 64.1 falls on it and y 64.6 falls just below it.
    EXPECT_EQ(at(picture, 200, 64.1), rgb(0xF94646));
    EXPECT_EQ(at(picture, 200, 64.6), rgb(0xFFFFFF)) << "one pixel thick";
}

// A page shown inside another screen (as the certify pages are) does not reach the enclosing bar.
TEST_F(KelvoBaseScreenTest, ChildPageLeavesTheEnclosingBarAlone)
{
    auto outer = std::make_shared<StyledScreen>(1);
    showRoot(outer);
    auto page = std::make_shared<StyledScreen>(0);
    // The page joins in the usual order: add as child, add its view, then
    // didMoveToParentViewController; style 0 would change a bar it reached, yet the outer white
    // bar stays.
    outer->addChildViewController(page);
    outer->view()->addSubview(page->view());
    page->didMoveToParentViewController(outer.get());
    EXPECT_EQ(outer->navigationController()->navigationBar().barTintColor(), Color::white());
}

TEST_F(KelvoBaseScreenTest, ExtrasFillDeclaredProperties)
{
    // A null extras pointer leaves every property at its default.
    auto plain = KelvoBaseViewController::initWithExtras<ReportScreen>(nullptr);
    EXPECT_FALSE(plain->properties.reportNo);
    EXPECT_EQ(plain->properties.count, 0);

    testsupport::LogCapture log;
    // colour is not a declared property, so it is logged and skipped while the two declared keys
    // are set; the count of 1 shows no other key was reported.
    nlohmann::json extras = {{"reportNo", "QR1797243042967"}, {"colour", "red"}, {"count", 3}};
    auto screen = KelvoBaseViewController::initWithExtras<ReportScreen>(&extras);
    EXPECT_EQ(screen->properties.reportNo, "QR1797243042967");
    EXPECT_EQ(screen->properties.count, 3);
    EXPECT_TRUE(log.contains("设置了不存在的 key: colour"));
    EXPECT_EQ(log.count("设置了不存在的 key"), 1u);
}

TEST_F(KelvoBaseScreenTest, TwoToastsShowOnlyTheSecond)
{
    auto screen = std::make_shared<StyledScreen>(0);
    showRoot(screen);
    screen->toast("第一条提示");
    // Each toast replaces the screen's hud, hiding the previous one at once and removing it from
    // the view tree after the 0.3 s advance.
    auto first = screen->hud();
    screen->toast("第二条提示，很长的文字会折成好几行显示在屏幕底部，不会被截断，也不会只显示一行");
    auto second = screen->hud();
    ASSERT_NE(first, second);
    EXPECT_FALSE(first->isShown()) << "the first overlay is hidden at once";
    advance(0.3);
    EXPECT_EQ(first->superview(), nullptr);
    // Only the second toast remains on the window.
    auto huds = ProgressHUD::hudsForView(*window);
    ASSERT_EQ(huds.size(), 1u);
    EXPECT_EQ(huds[0], second.get());
    EXPECT_EQ(second->mode(), ProgressHUDMode::Text);
    // Zero lines lets the label wrap, which makes the long text grow the box past 60 points.
    EXPECT_EQ(second->detailsLabel()->numberOfLines(), 0);
    Rect box = second->bezelView()->frame();
    // The box sits kMargin above the bottom of the 667-point-high window.
    EXPECT_NEAR(box.maxY(), 667 - ProgressHUD::kMargin, 0.01) << "at the bottom edge";
    EXPECT_GT(box.height(), 60) << "the long text wraps over several lines";
    render("toast");
    // At 1.1 s the toast is still up; by 1.8 s in total it has gone.
    advance(1.1);
    EXPECT_TRUE(second->isShown());
    advance(0.7);
    EXPECT_TRUE(ProgressHUD::hudsForView(*window).empty()) << "gone 1.5 s later";

    // The loading hud is indeterminate and still shown after 10 s; only hideLoading removes it,
    // after the same 0.3 s.
    screen->showLoading();
    EXPECT_EQ(screen->hud()->mode(), ProgressHUDMode::Indeterminate);
    advance(10);
    EXPECT_TRUE(screen->hud()->isShown()) << "loading stays";
    screen->hideLoading();
    advance(0.3);
    EXPECT_TRUE(ProgressHUD::hudsForView(*window).empty());
}

TEST_F(KelvoBaseScreenTest, BackItemAndSwipeBack)
{
    showRoot(std::make_shared<StyledScreen>(0));
    auto plain = std::make_shared<StyledScreen>(1);
    root->pushViewController(plain, false);
    env.runUntilIdle();
    // With no default image set, the pushed screen gets a left back item using the library image.
    auto item = plain->navigationItem().leftBarButtonItem;
    ASSERT_TRUE(item);
    ASSERT_TRUE(item->image());
    EXPECT_EQ(item->image()->width(), 44) << "the library's back.png at scale 2";
    EXPECT_TRUE(root->canBeginInteractivePop());

    auto guarded = std::make_shared<GuardedScreen>();
    root->pushViewController(guarded, false);
    env.runUntilIdle();
    EXPECT_FALSE(root->canBeginInteractivePop()) << "a screen with onBack cannot be swiped back";
    View* back = guarded->navigationController()->navigationBar().leftItemView();
    ASSERT_TRUE(back);
    // Tapping the guarded item only calls onBack, so the stack keeps its three screens.
    uit::tap(*back);
    env.runUntilIdle();
    EXPECT_EQ(guarded->backs, 1);
    EXPECT_EQ(root->contentViewControllers().size(), 3u) << "nothing is popped unless onBack pops";
    render("guarded_back_item");

    // The guarded screen pops itself through the container, leaving plain on top.
    guarded->popViewControllerAnimated(false);
    env.runUntilIdle();
    ASSERT_EQ(root->topContentViewController(), plain.get());
    View* plainBack = plain->navigationController()->navigationBar().leftItemView();
    ASSERT_TRUE(plainBack);
    uit::tap(*plainBack);
    // advance(1) lets the animated pop from the plain back item finish, leaving only the first
    // screen.
    advance(1);
    EXPECT_EQ(root->contentViewControllers().size(), 1u) << "the plain back item pops";

    // A later default image is used by later back items.
    KelvoBaseViewController::setDefaultBackImage(std::make_shared<Image>(10, 10));
    // This screen's back item uses the 10 by 10 image just set as default.
    auto later = std::make_shared<StyledScreen>(0);
    root->pushViewController(later, false);
    ASSERT_TRUE(later->navigationItem().leftBarButtonItem);
    EXPECT_EQ(later->navigationItem().leftBarButtonItem->image()->width(), 10);
}

TEST_F(KelvoBaseScreenTest, NavigationOutsideAContainerDoesNothing)
{
    auto lone = std::make_shared<StyledScreen>(0);
    auto nav = std::make_shared<NavigationController>(lone);
    show(nav);
    // Under a plain NavigationController there is no container, so the push is ignored, pop
    // returns null and popToRoot returns an empty list.
    lone->pushViewController(std::make_shared<StyledScreen>(1), false);
    EXPECT_EQ(nav->viewControllers().size(), 1u);
    EXPECT_EQ(lone->popViewControllerAnimated(false), nullptr);
    EXPECT_TRUE(lone->popToRootViewControllerAnimated(false).empty());
}

TEST_F(KelvoBaseScreenTest, PushAndPopThroughTheRoot)
{
    auto first = std::make_shared<StyledScreen>(0);
    showRoot(first);
    auto second = std::make_shared<StyledScreen>(1);
    auto third = std::make_shared<StyledScreen>(0);
    // Pushes from content screens go through the root, so second can push third before the loop
    // runs.
    first->pushViewController(second, false);
    second->pushViewController(third, false);
    env.runUntilIdle();
    EXPECT_EQ(root->contentViewControllers().size(), 3u);
    // The removed screens come back from bottom to top: second, then third.
    auto popped = third->popToViewController(first.get(), false);
    ASSERT_EQ(popped.size(), 2u);
    EXPECT_EQ(popped[0], second);
    EXPECT_EQ(popped[1], third);
}

TEST_F(KelvoBaseScreenTest, PageLayout)
{
    // A new page view scrolls in direction 1 (horizontal), pages and does not bounce.
    KelvoScrollPageView pages({0, 0, 320, 480});
    EXPECT_EQ(pages.scrollDirection(), 1u);
    EXPECT_TRUE(pages.isPagingEnabled());
    EXPECT_FALSE(pages.bounces());
    auto other = std::make_shared<View>(Rect{0, 0, 10, 10});
    // Tag 7 is below the 100000 range that setViews uses for its pages, so this view survives each
    // setViews.
    other->setTag(7);
    pages.addSubview(other);

    std::vector<std::shared_ptr<View>> firstSet{std::make_shared<View>(), std::make_shared<View>()};
    pages.setViews(firstSet);
    std::vector<std::shared_ptr<View>> three;
    const Color colours[] = {Color::fromRgb(0x2FBE58), Color::fromRgb(0xFE9B00), Color::fromRgb(0x008CCC)};
    for (const auto& c : colours) {
        auto page = std::make_shared<View>();
        page->setBackgroundColor(c);
        three.push_back(page);
    }
    // Replacing the list removes the earlier pages and places page i at x 320 × i with tag 100000
    // + i, so three pages make content 960 wide.
    pages.setViews(three);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(three[i]->frame(), Rect(320.0 * i, 0, 320, 480));
        EXPECT_EQ(three[i]->tag(), 100000 + i);
        EXPECT_EQ(three[i]->superview(), &pages);
    }
    EXPECT_EQ(firstSet[0]->superview(), nullptr) << "only the second set stays";
    EXPECT_EQ(other->superview(), &pages) << "tags below 100000 stay";
    EXPECT_EQ(pages.contentSize(), Size(960, 480));

    // currentIndex drops the fraction of offset over page width: 500 / 320 = 1.56 gives 1.
    pages.setContentOffset({500, 0});
    EXPECT_EQ(pages.currentIndex(), 1u);
    // scrollToIndex(2) sets the offset to 2 × 320 = 640.
    pages.scrollToIndex(2, false);
    EXPECT_EQ(pages.contentOffset(), Point(640, 0));
    EXPECT_EQ(pages.currentIndex(), 2u);
    pages.setBounds({-30, 0, 320, 480});
    EXPECT_EQ(pages.currentIndex(), 0u) << "a negative offset counts as 0";

    // An empty list and a list holding null are both rejected, so the three pages from before
    // remain.
    pages.setViews({});
    pages.setViews({nullptr, std::make_shared<View>()});
    EXPECT_EQ(pages.views().size(), 3u) << "not a list of views: nothing changes";

    // setscrollDirection changes the direction only while none is set, unlike setScrollDirection,
    // which changes it here from 1 to 2.
    pages.setscrollDirection(2);
    EXPECT_EQ(pages.scrollDirection(), 1u) << "a set direction stays";
    pages.setScrollDirection(2);
    EXPECT_EQ(pages.scrollDirection(), 2u);
    // Passing 0 leaves the direction unset, so setscrollDirection takes effect and pages stack
    // vertically: page 2 at y 2 × 480 = 960, content 3 × 480 = 1440 high.
    KelvoScrollPageView unset({0, 0, 320, 480}, 0);
    unset.setscrollDirection(2);
    EXPECT_EQ(unset.scrollDirection(), 2u);
    unset.setViews(three);
    EXPECT_EQ(three[2]->frame(), Rect(0, 960, 320, 480)) << "vertical pages";
    EXPECT_EQ(unset.contentSize(), Size(320, 1440));

    KelvoScrollPageView empty;
    EXPECT_EQ(empty.currentIndex(), 0u) << "a page view without size answers 0";

    // The picture: the horizontal page view half-way between the first two pages.
    auto screen = std::make_shared<StyledScreen>(1);
    showRoot(screen);
    auto shown = std::make_shared<KelvoScrollPageView>(Rect{0, 64, 375, 300});
    screen->view()->addSubview(shown);
    std::vector<std::shared_ptr<View>> coloured;
    for (const auto& c : colours) {
        auto page = std::make_shared<View>();
        page->setBackgroundColor(c);
        coloured.push_back(page);
    }
    shown->setViews(coloured);
    // 187.5 is half the 375-point page width, so x 100 shows the first page and x 300 the second.
    shown->setContentOffset({187.5, 0});
    Image picture = render("scroll_page_view");
    EXPECT_EQ(at(picture, 100, 200), rgb(0x2FBE58));
    EXPECT_EQ(at(picture, 300, 200), rgb(0xFE9B00));
}

} // namespace
