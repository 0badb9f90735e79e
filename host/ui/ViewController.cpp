/*
 * Manages a screen's root view, which is loaded on first access, a tree of child controllers
 * joined by plain parent pointers, and modal presentation over a window. A presenter holds the
 * screen it presents strongly in m_presented, and the presented screen points back weakly through
 * m_presenting. Presenting and dismissing add or remove views on the window and run appearance
 * callbacks in pairs: begin at once, end in the closure handed to Application::runTransition.
 * Appearance transitions spread to children whose views sit inside this controller's view.
 */
#include "host/ui/ViewController.h"

#include "host/foundation/AppEnvironment.h"
#include "host/ui/Application.h"
#include "host/ui/NavigationController.h"
#include "host/ui/Screen.h"
#include "host/ui/TabBarController.h"
#include "host/ui/Window.h"

#include <spdlog/spdlog.h>

#include <algorithm>

namespace host::ui {

ViewController::ViewController() = default;

ViewController::~ViewController()
{
    // Back-links are cleared only while they still point here, so a view or child now owned
    // elsewhere keeps its link.
    if (m_view && m_view->m_viewController == this)
        m_view->m_viewController = nullptr;
    for (auto& c : m_children)
        if (c->m_parent == this)
            c->m_parent = nullptr;
}

const std::shared_ptr<View>& ViewController::view()
{
    // m_loading stops re-entry: a view() call made during loadView returns the still-empty pointer
    // instead of loading again. viewDidLoad runs after the flag is cleared, so view() inside it
    // returns the loaded view.
    if (!m_view && !m_loading) {
        m_loading = true;
        loadView();
        // If an overriding loadView sets no view, a plain screen-sized view is used.
        if (!m_view) {
            auto v = std::make_shared<View>(Screen::main().bounds());
            setView(v);
        }
        m_loading = false;
        viewDidLoad();
    }
    return m_view;
}

void ViewController::setView(std::shared_ptr<View> view)
{
    if (m_view && m_view->m_viewController == this)
        m_view->m_viewController = nullptr;
    m_view = std::move(view);
    if (m_view)
        m_view->m_viewController = this;
}

void ViewController::loadView()
{
    auto v = std::make_shared<View>(Screen::main().bounds());
    setView(v);
}

void ViewController::setTitle(std::string title)
{
    m_title = std::move(title);
    // The navigation item shares the title, so a navigation controller above can show it at once.
    m_navigationItem.title = m_title;
    if (auto* nav = navigationController())
        nav->updateNavigationBar();
}

NavigationController* ViewController::navigationController() const
{
    // Starts at the parent, so a NavigationController never finds itself; the nearest ancestor of
    // the type wins.
    for (ViewController* p = m_parent; p; p = p->m_parent)
        if (auto* nav = dynamic_cast<NavigationController*>(p))
            return nav;
    return nullptr;
}

TabBarController* ViewController::tabBarController() const
{
    for (ViewController* p = m_parent; p; p = p->m_parent)
        if (auto* tab = dynamic_cast<TabBarController*>(p))
            return tab;
    return nullptr;
}

void ViewController::addChildViewController(std::shared_ptr<ViewController> child)
{
    // A null child, this controller itself, or a child already here is a no-op.
    // willMoveToParentViewController is called before the link is made; this method does not call
    // didMoveToParentViewController.
    if (!child || child.get() == this || child->m_parent == this)
        return;
    child->removeFromParentViewController();
    child->willMoveToParentViewController(this);
    m_children.push_back(child);
    child->m_parent = this;
}

void ViewController::removeFromParentViewController()
{
    ViewController* parent = m_parent;
    if (!parent)
        return;
    // The parent's vector may hold the last owner; keep prevents destruction before m_parent and
    // the callback run.
    auto keep = sharedController();
    std::erase_if(parent->m_children, [&](auto& c) { return c.get() == this; });
    m_parent = nullptr;
    didMoveToParentViewController(nullptr);
}

ViewController* ViewController::presentingViewController() const
{
    // Walks up from this controller, so a child inside a presented container reports the
    // container's presenter.
    for (const ViewController* p = this; p; p = p->m_parent)
        if (auto presenting = p->m_presenting.lock())
            return presenting.get();
    return nullptr;
}

Responder* ViewController::nextResponder() const
{
    if (m_view && m_view->superview())
        return m_view->superview();
    if (auto presenting = m_presenting.lock())
        return presenting.get();
    return nullptr;
}

std::vector<ViewController*> ViewController::childrenForAppearance() const
{
    std::vector<ViewController*> out;
    // Children whose views are not inside this view's tree get no appearance callbacks.
    for (auto& c : m_children)
        if (c->m_view && m_view && c->m_view->isDescendantOf(m_view.get()))
            out.push_back(c.get());
    return out;
}

void ViewController::beginAppearanceTransition(bool appearing, bool animated)
{
    auto keep = weak_from_this().lock();
    if (appearing) {
        // A repeated begin in the same direction returns early and does not reach the children;
        // view() loads the view before viewWillAppear.
        if (m_appearance == AppearanceState::Appeared || m_appearance == AppearanceState::Appearing)
            return;
        view();
        m_appearance = AppearanceState::Appearing;
        m_appearanceAnimated = animated;
        viewWillAppear(animated);
    } else {
        if (m_appearance == AppearanceState::Disappeared || m_appearance == AppearanceState::Disappearing)
            return;
        m_appearance = AppearanceState::Disappearing;
        m_appearanceAnimated = animated;
        viewWillDisappear(animated);
    }
    for (auto* c : childrenForAppearance())
        c->beginAppearanceTransition(appearing, animated);
}

void ViewController::endAppearanceTransition()
{
    auto keep = weak_from_this().lock();
    // End completes only a started transition, with the animated flag saved by begin; in any other
    // state it leaves the children alone.
    if (m_appearance == AppearanceState::Appearing) {
        m_appearance = AppearanceState::Appeared;
        viewDidAppear(m_appearanceAnimated);
    } else if (m_appearance == AppearanceState::Disappearing) {
        m_appearance = AppearanceState::Disappeared;
        viewDidDisappear(m_appearanceAnimated);
    } else {
        return;
    }
    for (auto* c : childrenForAppearance())
        c->endAppearanceTransition();
}

ViewController* ViewController::presentationContext()
{
    // Presentation always goes through the root of the parent chain, so a child in a container
    // presents from the container.
    ViewController* p = this;
    while (p->m_parent)
        p = p->m_parent;
    return p;
}

void ViewController::presentViewController(std::shared_ptr<ViewController> controller, bool animated,
                                           std::function<void()> completion)
{
    if (!controller)
        return;
    auto& app = Application::shared();
    app.finishPendingTransition();
    ViewController* presenter = presentationContext();
    // One presented screen per presenter; a further one must be presented from the presented
    // screen.
    if (presenter->m_presented) {
        spdlog::warn("ui: {} is already presenting {}; cannot present {}", presenter->typeName(),
                     presenter->m_presented->typeName(), controller->typeName());
        return;
    }
    if (controller->m_parent || !controller->m_presenting.expired() || controller.get() == presenter) {
        spdlog::warn("ui: a screen that is already shown cannot be presented");
        return;
    }
    Window* window = presenter->m_view ? presenter->m_view->window() : nullptr;
    if (!window) {
        spdlog::warn("ui: cannot present from a screen whose view is not in a window");
        return;
    }
    auto presenterPtr = presenter->sharedController();
    presenter->m_presented = controller;
    controller->m_presenting = presenterPtr;
    controller->m_beingPresented = true;
    ModalPresentationStyle style = controller->m_presentationStyle;
    // FullScreen and CurrentContext cover the presenter, so it gets disappear callbacks; the flag
    // is kept for dismissal.
    bool fullScreen = style == ModalPresentationStyle::FullScreen || style == ModalPresentationStyle::CurrentContext;
    controller->m_presenterHidden = fullScreen;

    auto& v = controller->view();
    v->setFrame(window->bounds());
    window->addSubview(v);
    if (fullScreen)
        presenter->beginAppearanceTransition(false, animated);
    controller->beginAppearanceTransition(true, animated);
    // Lays out before the slide so the animation starts from the final layout.
    window->layoutIfNeeded();
    if (animated) {
        // Slides up from the bottom edge.
        View::performWithoutAnimation([&] { v->setTransform(AffineTransform::translation(0, window->bounds().height())); });
        View::animate(kPresentationDuration, [&] { v->setTransform(AffineTransform::identity()); });
    }
    std::weak_ptr<ViewController> weakController = controller;
    std::weak_ptr<ViewController> weakPresenter = presenterPtr;
    // Weak captures let a controller released meanwhile skip its callbacks; duration 0 when not
    // animated.
    app.runTransition(animated ? kPresentationDuration : 0, [weakController, weakPresenter, fullScreen, completion] {
        auto c = weakController.lock();
        auto p = weakPresenter.lock();
        if (c) {
            c->m_beingPresented = false;
            c->endAppearanceTransition();
        }
        if (p && fullScreen)
            p->endAppearanceTransition();
        if (completion)
            completion();
    });
}

void ViewController::dismissViewController(bool animated, std::function<void()> completion)
{
    auto& app = Application::shared();
    app.finishPendingTransition();
    // The screen that presents: this one if it presents something, else the one that presented it (or
    // the container it sits in).
    ViewController* target = nullptr;
    // If A presents B and B presents C: dismiss on C or B finds target B with chain [C]; dismiss
    // on A finds A with chain [B, C].
    for (ViewController* p = this; p && !target; p = p->m_parent) {
        if (p->m_presented)
            target = p;
        else if (auto presenting = p->m_presenting.lock())
            target = presenting.get();
    }
    if (!target || !target->m_presented)
        return;
    auto targetPtr = target->sharedController();
    std::vector<std::shared_ptr<ViewController>> chain;
    for (auto c = target->m_presented; c; c = c->m_presented)
        chain.push_back(c);
    // Whether the target was hidden depends on the first screen it presented, not on later ones in
    // the chain.
    bool presenterHidden = chain.front()->m_presenterHidden;
    // Disappear callbacks begin with the topmost screen and go down.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        (*it)->m_beingDismissed = true;
        (*it)->beginAppearanceTransition(false, animated);
    }
    if (presenterHidden)
        target->beginAppearanceTransition(true, animated);
    auto top = chain.back();
    // Only the topmost view slides down; the rest vanish when the closure removes them.
    if (animated && top->m_view) {
        if (Window* w = top->m_view->window()) {
            View* tv = top->m_view.get();
            View::animate(kPresentationDuration, [&] { tv->setTransform(AffineTransform::translation(0, w->bounds().height())); });
        }
    }
    // Strong captures keep every screen in the chain and the target alive until the closure ends.
    app.runTransition(animated ? kPresentationDuration : 0, [chain, targetPtr, presenterHidden, completion] {
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
            auto& c = *it;
            if (c->m_view) {
                c->m_view->removeFromSuperview();
                // The transform is reset so a view shown again is not left translated off screen.
                View::performWithoutAnimation([&] { c->m_view->setTransform(AffineTransform::identity()); });
            }
            c->m_beingDismissed = false;
            c->endAppearanceTransition();
            // Clearing the links here and in the target ends the shared ownership from presenter
            // to presented.
            c->m_presented.reset();
            c->m_presenting.reset();
        }
        targetPtr->m_presented.reset();
        if (presenterHidden)
            targetPtr->endAppearanceTransition();
        if (completion)
            completion();
    });
}

} // namespace host::ui
