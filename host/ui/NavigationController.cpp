/*
 * Keeps a stack of screens as this controller's children and shows the top one's view under a
 * navigation bar. Every push, pop and replacement builds a new stack and passes it to changeStack.
 * changeStack works out which screens left and which arrived, sends the will-move and will-appear
 * calls, installs and slides the views, and hands the matching did-calls to a finish step that
 * Application::runTransition runs. Each public mutator first calls finishPendingTransition, so a
 * new change never starts while an earlier finish step is still pending. A left-edge pan ends in a
 * pop when it has travelled far enough or fast enough.
 */
#include "host/ui/NavigationController.h"

#include "host/ui/Application.h"
#include "host/ui/ScreenEdgePanGestureRecognizer.h"
#include "host/ui/Screen.h"
#include "host/ui/Window.h"

#include <algorithm>

namespace host::ui {

NavigationController::NavigationController()
{
    m_bar = std::make_shared<NavigationBar>();
    m_popGesture = std::make_shared<ScreenEdgePanGestureRecognizer>();
    m_popGesture->setEdges(RectEdge::Left);
    m_popGesture->setCancelsTouchesInView(true);
    // Acts only when the pan ends. It pops if the finger moved more than 30% of the width or left
    // faster than 500 points per second; with a 375-point view that is 112.5 points. It never pops
    // the root.
    m_popGesture->addTarget([this](GestureRecognizer& g) {
        if (g.state() != GestureState::Ended)
            return;
        auto& pan = static_cast<PanGestureRecognizer&>(g);
        // Uses the screen width when the view isn't loaded yet.
        double width = isViewLoaded() ? view()->bounds().width() : Screen::main().width();
        Point t = pan.translation(nullptr);
        if (viewControllers().size() > 1 && (t.x > width * 0.3 || pan.velocity(nullptr).x > 500))
            popViewController(true);
    });
    // The gesture can't start during a transition, on the root screen, or when a screen on top has
    // switched it off.
    m_popGesture->shouldBegin = [this](GestureRecognizer&) { return canBeginInteractivePop(); };
    m_bar->onBack = [this] { popViewController(true); };
}

// The root is attached directly rather than through changeStack, so no appearance calls or
// transition run for it.
NavigationController::NavigationController(std::shared_ptr<ViewController> root) : NavigationController()
{
    if (root) {
        addChildViewController(root);
        root->didMoveToParentViewController(this);
    }
}

NavigationController::~NavigationController() = default;

ViewController* NavigationController::topViewController() const
{
    return viewControllers().empty() ? nullptr : viewControllers().back().get();
}

// A presentation made by the top screen wins over one made by this controller.
ViewController* NavigationController::visibleViewController() const
{
    ViewController* top = topViewController();
    if (top && top->presentedViewController())
        return top->presentedViewController();
    if (presentedViewController())
        return presentedViewController();
    return top;
}

NavigationBar& NavigationController::navigationBar() { return *m_bar; }

GestureRecognizer* NavigationController::interactivePopGestureRecognizer() { return m_popGesture.get(); }

bool NavigationController::canBeginInteractivePop() const
{
    if (viewControllers().size() <= 1 || m_transitioning)
        return false;
    ViewController* top = topViewController();
    // Walks down through nested navigation controllers. A veto from any of them blocks the swipe.
    while (top) {
        if (top->disablesInteractivePop())
            return false;
        auto* nested = dynamic_cast<NavigationController*>(top);
        top = nested ? nested->topViewController() : nullptr;
    }
    return true;
}

void NavigationController::setNavigationBarHidden(bool hidden, bool)
{
    m_barHidden = hidden;
    m_bar->setHidden(hidden);
    if (isViewLoaded())
        view()->setNeedsLayout();
}

// The bar is added first and the top view is then inserted below it, so the bar always stays above
// the content.
void NavigationController::loadView()
{
    auto v = std::make_shared<View>(Screen::main().bounds());
    v->setBackgroundColor(Color::white());
    setView(v);
    v->addSubview(m_bar);
    v->addGestureRecognizer(m_popGesture);
    m_bar->setHidden(m_barHidden);
    if (ViewController* top = topViewController())
        installTopView(top);
    updateNavigationBar();
}

bool NavigationController::prefersStatusBarHidden() const
{
    ViewController* top = topViewController();
    return top ? top->prefersStatusBarHidden() : false;
}

// Places the bar just under the status bar. Child frames are reset only for views that sit in this
// view, and never during a slide, so layout doesn't overwrite the animated frames.
void NavigationController::viewWillLayoutSubviews()
{
    Rect b = view()->bounds();
    double statusBar = Application::shared().statusBarFrame().height();
    m_bar->setFrame({0, statusBar, b.width(), NavigationBar::kHeight});
    for (auto& c : viewControllers())
        if (c->isViewLoaded() && c->viewIfLoaded()->superview() == view().get() && !m_transitioning)
            c->viewIfLoaded()->setFrame(b);
}

// Only the top screen receives forwarded appearance calls.
std::vector<ViewController*> NavigationController::childrenForAppearance() const
{
    if (ViewController* top = topViewController())
        return {top};
    return {};
}

void NavigationController::installTopView(ViewController* top)
{
    auto& v = top->view();
    Rect b = view()->bounds();
    view()->insertSubviewBelow(v, m_bar.get());
    v->setFrame(b);
}

// The back button shows the navigationItem title of the screen below the top and is offered only
// when that screen exists. The top's own title falls back to title() when its item has none.
void NavigationController::updateNavigationBar()
{
    ViewController* top = topViewController();
    if (!top) {
        m_bar->showItem({}, false, {});
        return;
    }
    std::string backTitle;
    auto& stack = viewControllers();
    if (stack.size() > 1)
        backTitle = stack[stack.size() - 2]->navigationItem().title;
    NavigationItem item = top->navigationItem();
    if (item.title.empty())
        item.title = top->title();
    m_bar->showItem(item, stack.size() > 1, backTitle);
}

void NavigationController::pushViewController(std::shared_ptr<ViewController> controller, bool animated)
{
    if (!controller)
        return;
    // Flushes any pending transition first, so the duplicate check and the copied stack both see
    // the settled stack.
    Application::shared().finishPendingTransition();
    if (std::find(viewControllers().begin(), viewControllers().end(), controller) != viewControllers().end())
        return; // the platform refuses to push a screen twice
    auto stack = viewControllers();
    stack.push_back(std::move(controller));
    changeStack(std::move(stack), animated, true);
}

std::shared_ptr<ViewController> NavigationController::popViewController(bool animated)
{
    Application::shared().finishPendingTransition();
    // The root is never popped, and a stack of one or none returns null.
    if (viewControllers().size() <= 1)
        return nullptr;
    auto stack = viewControllers();
    auto popped = stack.back();
    stack.pop_back();
    changeStack(std::move(stack), animated, false);
    return popped;
}

// Returns the removed screens ordered from bottom to top. When the target isn't in the stack, or
// is already on top, nothing changes and the result is empty.
std::vector<std::shared_ptr<ViewController>> NavigationController::popToViewController(const ViewController* controller,
                                                                                        bool animated)
{
    Application::shared().finishPendingTransition();
    auto stack = viewControllers();
    auto it = std::find_if(stack.begin(), stack.end(), [&](auto& c) { return c.get() == controller; });
    if (it == stack.end())
        return {};
    std::vector<std::shared_ptr<ViewController>> popped(it + 1, stack.end());
    if (popped.empty())
        return {};
    stack.erase(it + 1, stack.end());
    changeStack(std::move(stack), animated, false);
    return popped;
}

std::vector<std::shared_ptr<ViewController>> NavigationController::popToRootViewController(bool animated)
{
    if (viewControllers().empty())
        return {};
    return popToViewController(viewControllers().front().get(), animated);
}

std::vector<std::shared_ptr<ViewController>> NavigationController::popToFirstViewController(
    const std::function<bool(const ViewController&)>& matches, bool animated)
{
    // Scans from the root upward, so the match nearest the root wins.
    for (auto& c : viewControllers())
        if (matches(*c))
            return popToViewController(c.get(), animated);
    return {};
}

void NavigationController::setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers, bool animated)
{
    Application::shared().finishPendingTransition();
    // Duplicates keep their last place.
    std::vector<std::shared_ptr<ViewController>> unique;
    // Null entries are dropped and a repeated screen is erased and appended again. [A, B, A]
    // becomes [B, A].
    for (auto& c : controllers) {
        if (!c)
            continue;
        std::erase(unique, c);
        unique.push_back(c);
    }
    // isPush is false only when the current top stays last, and then the top doesn't change and
    // nothing slides. Any replacement that changes the top therefore animates as a push.
    bool isPush = true;
    if (ViewController* top = topViewController())
        isPush = std::find_if(unique.begin(), unique.end(), [&](auto& c) { return c.get() == top; }) == unique.end() ||
                 unique.back().get() != top;
    changeStack(std::move(unique), animated, isPush);
}

void NavigationController::changeStack(std::vector<std::shared_ptr<ViewController>> stack, bool animated, bool isPush)
{
    auto& app = Application::shared();
    // Holds a strong reference to this controller, from which the finish step's weak pointer is
    // made.
    auto keep = sharedController();
    auto old = viewControllers();
    std::shared_ptr<ViewController> oldTop = old.empty() ? nullptr : old.back();
    std::shared_ptr<ViewController> newTop = stack.empty() ? nullptr : stack.back();

    std::vector<std::shared_ptr<ViewController>> removed, added;
    // Membership decides removed and added, so reordering screens that stay on the stack causes no
    // parent calls for them.
    for (auto& c : old)
        if (std::find(stack.begin(), stack.end(), c) == stack.end())
            removed.push_back(c);
    for (auto& c : stack)
        if (std::find(old.begin(), old.end(), c) == old.end())
            added.push_back(c);

    for (auto& c : removed) {
        c->willMoveToParentViewController(nullptr);
        c->m_movingFromParent = true;
    }
    for (auto& c : added) {
        // A screen owned by another parent is detached from it first.
        if (c->m_parent && c->m_parent != this)
            c->removeFromParentViewController();
        c->willMoveToParentViewController(this);
        c->m_parent = this;
        c->m_movingToParent = true;
    }
    // Leaving screens get their parent back after the swap, and the finish step clears it only if
    // it still points here.
    m_children = stack;
    // Screens leaving keep their navigation controller until the transition ends.
    for (auto& c : removed)
        c->m_parent = this;

    bool topChanged = newTop != oldTop;
    // Appearance calls are sent only while this view is in a window and appearing or appeared.
    bool visible = isViewLoaded() && view()->window() &&
                   (appearanceState() == AppearanceState::Appeared || appearanceState() == AppearanceState::Appearing);
    bool animate = animated && visible && topChanged;

    if (topChanged) {
        // Puts the new top view under the bar before the slide, so both views are present while it
        // runs.
        if (isViewLoaded() && newTop)
            installTopView(newTop.get());
        updateNavigationBar();
        if (visible) {
            if (oldTop)
                oldTop->beginAppearanceTransition(false, animate);
            if (newTop)
                newTop->beginAppearanceTransition(true, animate);
        }
        if (willShowViewController && newTop)
            willShowViewController(*this, *newTop, animate);
        // Slides only when the outgoing view exists. Otherwise the new top simply appears at full
        // frame.
        if (animate && oldTop && newTop && oldTop->isViewLoaded()) {
            double w = view()->bounds().width();
            View* incoming = newTop->view().get();
            View* outgoing = oldTop->viewIfLoaded().get();
            Rect b = view()->bounds();
            m_transitioning = true;
            // Sets starting frames without animation. A push starts the incoming view one width to
            // the right, and a pop starts it a third of a width to the left and raises the old
            // view above it. With w = 375, a push moves the old view to -125 and a pop moves it to
            // 375.
            View::performWithoutAnimation([&] {
                incoming->setFrame(b.offsetBy(isPush ? w : -w / 3, 0));
                if (!isPush)
                    view()->insertSubviewAbove(oldTop->viewIfLoaded(), incoming);
            });
            View::animate(kTransitionDuration, [&] {
                incoming->setFrame(b);
                outgoing->setFrame(b.offsetBy(isPush ? -w / 3 : w, 0));
            });
        }
        if (isViewLoaded())
            view()->layoutIfNeeded();
    }

    std::weak_ptr<NavigationController> weakSelf = std::static_pointer_cast<NavigationController>(keep);
    // Captures a weak pointer, so a controller destroyed before the transition ends skips the
    // whole finish step.
    auto finish = [weakSelf, oldTop, newTop, removed, added, visible, topChanged, animate] {
        auto self = weakSelf.lock();
        if (!self)
            return;
        self->m_transitioning = false;
        // Removes the old top view only if it is still here and hasn't become the top again
        // through a later change.
        if (topChanged && oldTop && oldTop->isViewLoaded() && oldTop->viewIfLoaded()->superview() == self->view().get() &&
            oldTop.get() != self->topViewController())
            oldTop->viewIfLoaded()->removeFromSuperview();
        if (newTop && newTop->isViewLoaded() && self->isViewLoaded())
            newTop->viewIfLoaded()->setFrame(self->view()->bounds());
        // Ends the appearance calls under the same conditions that began them.
        if (visible && topChanged) {
            if (oldTop)
                oldTop->endAppearanceTransition();
            if (newTop)
                newTop->endAppearanceTransition();
        }
        for (auto& c : removed) {
            // Clears the parent only if no other container claimed the screen meanwhile.
            if (c->m_parent == self.get())
                c->m_parent = nullptr;
            c->m_movingFromParent = false;
            if (c->isViewLoaded() && c->viewIfLoaded()->superview() == self->view().get())
                c->viewIfLoaded()->removeFromSuperview();
            c->didMoveToParentViewController(nullptr);
        }
        for (auto& c : added) {
            c->m_movingToParent = false;
            c->didMoveToParentViewController(self.get());
        }
        if (self->didShowViewController && newTop && topChanged)
            self->didShowViewController(*self, *newTop, animate);
    };
    // Runs the finish step with a duration of 0 when there is no slide.
    app.runTransition(animate ? kTransitionDuration : 0, finish);
}

} // namespace host::ui
