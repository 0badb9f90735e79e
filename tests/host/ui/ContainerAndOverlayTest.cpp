// The container navigation, the per-view progress overlay, nibs and the application delegate.
#include "UiTestSupport.h"

#include "host/ui/ApplicationDelegate.h"
#include "host/ui/ContainerNavigationController.h"
#include "host/ui/Label.h"
#include "host/ui/Nib.h"
#include "host/ui/ProgressHUD.h"
#include "host/ui/testing/Testing.h"

using namespace host::ui;
namespace uit = host::ui::testing;

namespace {

class ContainerTest : public ::testing::Test {
protected:
    host::ScopedAppEnvironment env;
    std::shared_ptr<Window> window;

    // Wraps the first screen in a container, makes it the root of a new key window, lays out and
    // drains the run loop, so the first screen is fully shown before the test continues.
    std::shared_ptr<ContainerNavigationController> show(std::shared_ptr<ViewController> first)
    {
        auto container = std::make_shared<ContainerNavigationController>(std::move(first));
        window = Window::create();
        window->setRootViewController(container);
        window->makeKeyAndVisible();
        window->layoutIfNeeded();
        env.runUntilIdle();
        return container;
    }
};

// A screen that supplies its own back item: it counts the requests, keeps the container's action
// and returns an item whose handler calls that action.
class ProvidingScreen : public ViewController, public ContainerBackItemProvider {
public:
    int asked = 0;
    std::function<void()> action;
    std::shared_ptr<BarButtonItem> customBackItem(std::function<void()> containerAction) override
    {
        ++asked;
        action = containerAction;
        return BarButtonItem::withTitle("关闭", [this](BarButtonItem&) { action(); });
    }
};

TEST_F(ContainerTest, EachScreenHasItsOwnBarAndTheRootIsFoundWalkingUp)
{
    auto first = std::make_shared<ViewController>();
    auto container = show(first);
    auto second = std::make_shared<ProvidingScreen>();
    first->navigationController()->pushViewController(second, false); // a push on the wrapper goes to the root
    env.runUntilIdle();
    ASSERT_EQ(container->contentViewControllers().size(), 2u);
    EXPECT_EQ(container->topContentViewController(), second.get());
    // Each screen gets its own wrapper navigation controller and bar, while of() walks up to the
    // shared container.
    EXPECT_NE(first->navigationController(), second->navigationController());
    EXPECT_NE(&first->navigationController()->navigationBar(), &second->navigationController()->navigationBar());
    EXPECT_EQ(ContainerNavigationController::of(*second), container.get());
    EXPECT_EQ(container->wrapperOf(second.get()), second->navigationController());
    EXPECT_TRUE(container->isNavigationBarHidden()) << "the root shows no bar of its own";

    EXPECT_EQ(second->asked, 1) << "the screen was asked for its back item";
    EXPECT_FALSE(first->navigationItem().leftBarButtonItem) << "the first screen gets none";
    ASSERT_TRUE(second->action);
    second->action(); // the container's own action pops
    env.runUntilIdle();
    // The pop leaves only the first screen.
    EXPECT_EQ(container->contentViewControllers().size(), 1u);

    auto third = std::make_shared<ViewController>();
    container->pushViewController(third, false);
    env.runUntilIdle();
    ASSERT_TRUE(third->navigationItem().leftBarButtonItem) << "a plain back item for other screens";
    // Interactive pop is allowed until the top screen turns it off for itself.
    EXPECT_TRUE(container->canBeginInteractivePop());
    third->setDisablesInteractivePop(true);
    EXPECT_FALSE(container->canBeginInteractivePop()) << "the per-screen switch";
    auto popped = container->popViewController(false);
    EXPECT_EQ(popped, third) << "pops answer the screens, not their wrappers";
}

TEST_F(ContainerTest, ProgressOverlayModesOffsetAndDelayedHide)
{
    auto first = std::make_shared<ViewController>();
    show(first);
    // The overlay added to the window starts indeterminate, with its bezel centred vertically.
    auto hud = ProgressHUD::showHUDAddedTo(*window, true);
    EXPECT_EQ(hud->mode(), ProgressHUDMode::Indeterminate);
    ASSERT_EQ(uit::visibleProgressHUDs().size(), 1u);
    Rect centred = hud->bezelView()->frame();
    EXPECT_NEAR(centred.midY(), window->bounds().midY(), 0.01);

    hud->setMode(ProgressHUDMode::Text);
    hud->detailsLabel()->setText("一行\n两行\n三行");
    // Text mode with the largest offset pushes the bezel to the bottom, one margin above the
    // window edge, and three detail lines make it taller than 36.
    hud->setOffset({0, ProgressHUD::kMaxOffset});
    window->layoutIfNeeded();
    Rect bottom = hud->bezelView()->frame();
    EXPECT_NEAR(bottom.maxY(), window->bounds().height() - ProgressHUD::kMargin, 0.01);
    EXPECT_GT(bottom.height(), 3 * 12) << "every line of the details shows";
    EXPECT_EQ(uit::visibleProgressHUDs()[0].details, "一行\n两行\n三行");

    // Hide after a 1.5 s delay: still shown at 1.4 s, hidden at 1.5 s, and out of its view once
    // the hide has had 0.3 s more.
    hud->hideAnimated(true, 1.5);
    env.advance(host::Seconds(1.4));
    EXPECT_TRUE(hud->isShown());
    env.advance(host::Seconds(0.1));
    EXPECT_FALSE(hud->isShown());
    EXPECT_TRUE(uit::visibleProgressHUDs().empty());
    env.advance(host::Seconds(0.3));
    EXPECT_EQ(hud->superview(), nullptr) << "a hidden overlay leaves its view";
}

class LabelOwner : public host::Object {
public:
    std::shared_ptr<Label> title;
};

TEST(NibTest, BuilderFillsTheOwnersOutlets)
{
    // The builder fills the owner's outlet only when the owner is a LabelOwner, then returns one
    // card holding the label.
    Nib::registerNib("TestCard", [](host::Object* owner) {
        auto label = std::make_shared<Label>();
        label->setText("标题");
        if (auto* o = dynamic_cast<LabelOwner*>(owner))
            o->title = label;
        auto card = std::make_shared<View>();
        card->addSubview(label);
        return std::vector<std::shared_ptr<View>>{card};
    });
    ASSERT_TRUE(Nib::exists("TestCard"));
    // Asking for an unregistered name gives nothing.
    EXPECT_FALSE(Nib::nibWithName("NoSuchNib"));
    auto owner = std::make_shared<LabelOwner>();
    auto views = Nib::nibWithName("TestCard")->instantiate(owner.get());
    ASSERT_EQ(views.size(), 1u);
    ASSERT_TRUE(owner->title);
    EXPECT_EQ(owner->title->superview(), views[0].get());
    // Instantiating without an owner still builds views, and new ones each time.
    auto again = Nib::nibWithName("TestCard")->instantiate();
    EXPECT_NE(again[0], views[0]) << "every instantiation makes new views";
    // Unregistering keeps the name from staying registered for later tests.
    Nib::unregisterNib("TestCard");
}

class TestDelegate : public ApplicationDelegate {
public:
    std::shared_ptr<Window> w = Window::create();
    const std::shared_ptr<Window>& window() const override { return w; }
};

TEST(ApplicationDelegateTest, InstalledWeakly)
{
    host::ScopedAppEnvironment env;
    auto delegate = std::make_shared<TestDelegate>();
    // The application holds the delegate weakly: once the test drops its only reference,
    // delegate() gives null.
    Application::shared().setDelegate(delegate);
    EXPECT_EQ(Application::shared().delegate(), delegate);
    delegate.reset();
    EXPECT_FALSE(Application::shared().delegate());
}

} // namespace
