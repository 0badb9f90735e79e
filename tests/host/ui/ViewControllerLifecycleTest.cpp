/*
 * Tests the order of appearance callbacks and the release of screens when they are pushed, popped,
 * replaced, presented and dismissed, by reading the shared log that every RecordingController
 * writes to. showNavigation puts a navigation controller at the window's root and clears the log,
 * so each test records only its own steps. Animated transitions finish only when env.advance moves
 * the clock, so tests compare the log before and after advancing. Further tests cover which screen
 * the application treats as top-most across stacks, tabs, presentations and windows, the
 * edge-swipe pop, and navigation bar layout.
 */
#include "UiTestSupport.h"

#include "host/ui/NavigationController.h"
#include "host/ui/TabBarController.h"
#include "host/ui/testing/Testing.h"

using namespace host::ui;
using uitest::RecordingController;
namespace uit = host::ui::testing;

namespace {

class LifecycleTest : public uitest::UiTest {
protected:
    // Controllers from make hold a raw pointer to this vector.
    std::vector<std::string> log;
    std::shared_ptr<RecordingController> make(const std::string& name)
    {
        return std::make_shared<RecordingController>(name, &log);
    }
    std::shared_ptr<NavigationController> showNavigation(std::shared_ptr<ViewController> first)
    {
        auto nav = std::make_shared<NavigationController>(first);
        window->setRootViewController(nav);
        // Clearing drops the first screen's load and appear entries, so the log starts empty for
        // the test's own steps.
        log.clear();
        return nav;
    }
    using Log = std::vector<std::string>;
};

// A distinct subclass so popToFirstOf has a class to look for.
class DetailController : public RecordingController {
public:
    using RecordingController::RecordingController;
};

TEST_F(LifecycleTest, RootScreenOfAVisibleWindowLoadsAndAppears)
{
    auto a = make("A");
    auto nav = std::make_shared<NavigationController>(a);
    window->setRootViewController(nav);
    // The window is already visible from SetUp, so setting the root loads it and makes it appear
    // at once.
    EXPECT_EQ(log, (Log{"A.load", "A.willAppear", "A.didAppear"}));
    EXPECT_EQ(a->view()->window(), window.get());
}

TEST_F(LifecycleTest, PushWithoutAnimationRunsAllCallsAtOnce)
{
    auto a = make("A");
    auto nav = showNavigation(a);
    auto b = make("B");
    nav->pushViewController(b, false);
    EXPECT_EQ(log, (Log{"B.load", "A.willDisappear", "B.willAppear", "A.didDisappear", "B.didAppear"}));
    EXPECT_EQ(nav->topViewController(), b.get());
    EXPECT_EQ(b->navigationController(), nav.get());
    EXPECT_EQ(a->view()->superview(), nullptr) << "the covered screen's view leaves the window";
}

TEST_F(LifecycleTest, AnimatedPushEndsItsTransitionOnTheClock)
{
    auto a = make("A");
    auto nav = showNavigation(a);
    auto b = make("B");
    nav->pushViewController(b, true);
    EXPECT_EQ(log, (Log{"B.load", "A.willDisappear", "B.willAppear"}));
    EXPECT_EQ(nav->viewControllers().size(), 2u) << "the stack changes at once";
    // 0.3 seconds is not enough and 0.36 is, so the push lasts between the two.
    env.advance(host::Seconds(0.3));
    EXPECT_EQ(log.size(), 3u);
    env.advance(host::Seconds(0.06));
    EXPECT_EQ(log, (Log{"B.load", "A.willDisappear", "B.willAppear", "A.didDisappear", "B.didAppear"}));
    EXPECT_EQ(b->view()->frame(), window->bounds()) << "the slide ends where the screen belongs";
}

TEST_F(LifecycleTest, AnimatedPopReleasesThePoppedScreenWhenTheTransitionEnds)
{
    auto a = make("A");
    auto nav = showNavigation(a);
    std::weak_ptr<RecordingController> weakB;
    {
        auto b = make("B");
        weakB = b;
        nav->pushViewController(b, false);
    }
    log.clear();
    auto popped = nav->popViewController(true);
    EXPECT_EQ(popped.get(), weakB.lock().get());
    // Dropping the returned pointer leaves only the running transition keeping B alive.
    popped.reset();
    EXPECT_EQ(log, (Log{"B.willDisappear", "A.willAppear"}));
    EXPECT_NE(weakB.lock()->navigationController(), nullptr) << "still in its stack while it disappears";
    env.advance(host::Seconds(NavigationController::kTransitionDuration));
    EXPECT_EQ(log, (Log{"B.willDisappear", "A.willAppear", "B.didDisappear", "A.didAppear"}));
    // B is freed once its disappearance completes.
    EXPECT_TRUE(weakB.expired());
}

TEST_F(LifecycleTest, ReplacingTheWholeStackOnlyTellsTheOldAndNewTops)
{
    auto a = make("A"), b = make("B"), c = make("C");
    auto nav = showNavigation(a);
    nav->setViewControllers({a, b, c}, false);
    log.clear();
    std::weak_ptr<RecordingController> weakA = a, weakB = b, weakC = c;
    // After these resets the stack alone owns A, B and C, so their expiry proves the old stack was
    // let go.
    a.reset();
    b.reset();
    c.reset();
    auto d = make("D");
    nav->setViewControllers({d}, false);
    // Only the old top C and the new top D are told; A and B get no calls.
    EXPECT_EQ(log, (Log{"D.load", "C.willDisappear", "D.willAppear", "C.didDisappear", "D.didAppear"}));
    EXPECT_TRUE(weakA.expired());
    EXPECT_TRUE(weakB.expired());
    EXPECT_TRUE(weakC.expired());
    EXPECT_EQ(nav->viewControllers().size(), 1u);
}

TEST_F(LifecycleTest, AStartedTransitionIsFinishedBeforeTheNextBegins)
{
    auto a = make("A");
    auto nav = showNavigation(a);
    auto b = make("B"), c = make("C");
    nav->pushViewController(b, true);
    // Pushing during an animated push completes the first at once (A.didDisappear, B.didAppear)
    // before C's calls begin.
    nav->pushViewController(c, true);
    EXPECT_EQ(log, (Log{"B.load", "A.willDisappear", "B.willAppear", "A.didDisappear", "B.didAppear", "C.load",
                        "B.willDisappear", "C.willAppear"}));
    env.advance(host::Seconds(1));
    EXPECT_EQ(log.back(), "C.didAppear");
}

TEST_F(LifecycleTest, FullScreenPresentationHidesThePresenterAndRunsCompletions)
{
    auto a = make("A");
    auto nav = showNavigation(a);
    auto m = make("M");
    m->setModalPresentationStyle(ModalPresentationStyle::FullScreen);
    int presented = 0, dismissed = 0;
    // The push goes through A, but the container becomes the presenter.
    a->presentViewController(m, true, [&] { ++presented; });
    EXPECT_EQ(log, (Log{"M.load", "A.willDisappear", "M.willAppear"}));
    EXPECT_EQ(nav->presentedViewController(), m.get()) << "containers present for their children";
    EXPECT_EQ(m->presentingViewController(), nav.get());
    EXPECT_EQ(presented, 0);
    env.advance(host::Seconds(ViewController::kPresentationDuration));
    EXPECT_EQ(presented, 1);
    // The presented screen finishes appearing before the covered one finishes disappearing.
    EXPECT_EQ(log, (Log{"M.load", "A.willDisappear", "M.willAppear", "M.didAppear", "A.didDisappear"}));
    log.clear();
    // Without animation, every callback and the completion run before the call returns.
    m->dismissViewController(false, [&] { ++dismissed; });
    EXPECT_EQ(log, (Log{"M.willDisappear", "A.willAppear", "M.didDisappear", "A.didAppear"}));
    EXPECT_EQ(dismissed, 1);
    EXPECT_EQ(nav->presentedViewController(), nullptr);
    EXPECT_EQ(m->view()->superview(), nullptr);
}

TEST_F(LifecycleTest, SheetsLeaveThePresenterAppearedAndASecondPresentationIsRefused)
{
    auto a = make("A");
    auto nav = showNavigation(a);
    auto sheet = make("S");
    // No style is set here, and the presenter gets no disappear calls.
    a->presentViewController(sheet, false);
    EXPECT_EQ(log, (Log{"S.load", "S.willAppear", "S.didAppear"}));
    EXPECT_EQ(a->appearanceState(), AppearanceState::Appeared);
    bool ran = false;
    auto other = make("O");
    // The refused presentation runs no completion and never loads the other screen's view.
    a->presentViewController(other, false, [&] { ran = true; });
    EXPECT_FALSE(ran);
    EXPECT_EQ(nav->presentedViewController(), sheet.get());
    EXPECT_FALSE(other->isViewLoaded());
}

TEST_F(LifecycleTest, DismissingALowerScreenTakesEverythingAboveIt)
{
    auto a = make("A");
    auto nav = showNavigation(a);
    auto m1 = make("M1"), m2 = make("M2");
    m1->setModalPresentationStyle(ModalPresentationStyle::FullScreen);
    a->presentViewController(m1, false);
    m1->presentViewController(m2, false);
    log.clear();
    bool done = false;
    // Dismissing from the bottom removes M1 and M2 together; the disappear calls run from the top
    // down.
    nav->dismissViewController(false, [&] { done = true; });
    EXPECT_TRUE(done);
    EXPECT_EQ(nav->presentedViewController(), nullptr);
    EXPECT_EQ(m1->presentedViewController(), nullptr);
    EXPECT_EQ(log, (Log{"M2.willDisappear", "M1.willDisappear", "A.willAppear", "M2.didDisappear", "M1.didDisappear",
                        "A.didAppear"}));
}

TEST_F(LifecycleTest, TopMostScreenFollowsPresentationsTabsAndStacks)
{
    auto a = make("A"), b = make("B");
    auto nav = showNavigation(a);
    nav->pushViewController(b, false);
    EXPECT_EQ(Application::shared().currentViewController(), b.get());

    auto tabFirst = make("T1"), tabSecond = make("T2");
    auto innerNav = std::make_shared<NavigationController>(tabSecond);
    auto tabs = std::make_shared<TabBarController>();
    tabs->setViewControllers({tabFirst, innerNav});
    tabs->setModalPresentationStyle(ModalPresentationStyle::FullScreen);
    b->presentViewController(tabs, false);
    // With no selected index set, the first tab is current.
    EXPECT_EQ(Application::shared().currentViewController(), tabFirst.get());
    tabs->setSelectedIndex(1);
    // The second tab is a stack, so the lookup goes on to that stack's top screen.
    EXPECT_EQ(Application::shared().currentViewController(), tabSecond.get());
    auto alert = make("Alert");
    tabSecond->presentViewController(alert, false);
    EXPECT_EQ(Application::shared().currentViewController(), alert.get());
    EXPECT_EQ(uit::topViewController(), alert.get());
}

TEST_F(LifecycleTest, TopMostScreenStartsFromTheFirstWindowWhateverIsKey)
{
    auto a = make("A");
    showNavigation(a);
    auto overlay = std::make_shared<Window>();
    auto other = make("Other");
    overlay->setRootViewController(other);
    // This window is key and sits at Alert level, yet the lookup below still starts from the first
    // window.
    overlay->setWindowLevel(WindowLevel::Alert);
    overlay->makeKeyAndVisible();
    EXPECT_EQ(Application::shared().keyWindow(), overlay.get());
    EXPECT_EQ(Application::shared().currentViewController(), a.get());
    // The application does not keep the overlay alive, and key status goes back to the fixture's
    // window.
    overlay.reset();
    EXPECT_EQ(Application::shared().windows().size(), 1u) << "an unheld window goes away";
    EXPECT_EQ(Application::shared().keyWindow(), window.get());
}

TEST_F(LifecycleTest, PopToFirstOfAClassPicksTheOneNearestTheRoot)
{
    auto a = make("A");
    auto nav = showNavigation(a);
    auto d1 = std::make_shared<DetailController>("D1", &log);
    auto x = make("X");
    auto d2 = std::make_shared<DetailController>("D2", &log);
    auto y = make("Y");
    nav->setViewControllers({a, d1, x, d2, y}, false);
    // A predicate that matches nothing returns an empty list and leaves all five screens.
    auto none = nav->popToFirstViewController([](const ViewController& c) { return c.title() == "nothing"; }, false);
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(nav->viewControllers().size(), 5u);
    auto popped = nav->popToFirstOf<DetailController>(false);
    // X, D2 and Y are popped, leaving A and D1; D1 is the match nearest the root.
    EXPECT_EQ(popped.size(), 3u);
    EXPECT_EQ(nav->topViewController(), d1.get());
}

TEST_F(LifecycleTest, EdgeSwipePopsUnlessTheGestureIsDisabled)
{
    auto a = make("A");
    auto nav = showNavigation(a);
    // On a stack of one screen the swipe has nothing to pop.
    uit::swipeBack();
    env.advance(host::Seconds(1));
    EXPECT_EQ(nav->viewControllers().size(), 1u) << "the root screen stays";

    nav->pushViewController(make("B"), false);
    nav->interactivePopGestureRecognizer()->setEnabled(false);
    uit::swipeBack();
    env.advance(host::Seconds(1));
    EXPECT_EQ(nav->viewControllers().size(), 2u);

    nav->interactivePopGestureRecognizer()->setEnabled(true);
    uit::swipeBack();
    env.advance(host::Seconds(1));
    EXPECT_EQ(nav->viewControllers().size(), 1u);
    // The names are class names, so A shows up as RecordingController.
    EXPECT_EQ(uit::navigationStackNames(), (std::vector<std::string>{"RecordingController"}));
}

TEST_F(LifecycleTest, NavigationBarHeightAndHiding)
{
    auto a = make("A");
    auto nav = showNavigation(a);
    layout();
    // The bar sits 20 points down, spans the full 375-point width and is 44 high.
    EXPECT_EQ(nav->navigationBar().frame(), Rect(0, 20, 375, 44));
    nav->setNavigationBarHidden(true);
    EXPECT_TRUE(nav->navigationBar().isHidden());
    EXPECT_EQ(nav->navigationBar().frame().height(), 44) << "a hidden bar keeps its height";
}

} // namespace
