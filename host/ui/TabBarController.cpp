/*
 * Keeps a list of child controllers with one of them selected. setViewControllers replaces the
 * children. setSelectedIndex moves the chosen child's view in just below the tab bar and, once
 * this controller has appeared, sends the appearance transitions. Layout pins the tab bar to the
 * bottom while the selected view fills the bounds.
 */
#include "host/ui/TabBarController.h"

#include "host/ui/Screen.h"

namespace host::ui {

TabBarController::TabBarController()
{
    m_tabBar = std::make_shared<View>();
    m_tabBar->setBackgroundColor(Color(0.97, 0.97, 0.97, 1));
}

void TabBarController::setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers)
{
    // Iterates a copy, because each removeFromParentViewController call changes the child list.
    for (auto& c : std::vector<std::shared_ptr<ViewController>>(childViewControllers())) {
        if (c->isViewLoaded())
            c->viewIfLoaded()->removeFromSuperview();
        c->removeFromParentViewController();
    }
    for (auto& c : controllers) {
        addChildViewController(c);
        c->didMoveToParentViewController(this);
    }
    m_selected = 0;
    // Before the view loads, only the index is stored; loadView inserts the selected child's view
    // later.
    if (isViewLoaded())
        setSelectedIndex(0);
}

ViewController* TabBarController::selectedViewController() const
{
    return m_selected < viewControllers().size() ? viewControllers()[m_selected].get() : nullptr;
}

void TabBarController::setSelectedIndex(std::size_t index)
{
    if (index >= viewControllers().size())
        return;
    ViewController* old = selectedViewController();
    bool visible = appearanceState() == AppearanceState::Appeared;
    ViewController* next = viewControllers()[index].get();
    // Reselecting a child whose view is already in place only records the index.
    if (old == next && next->isViewLoaded() && next->viewIfLoaded()->superview()) {
        m_selected = index;
        return;
    }
    // Order of calls: the old child begins disappearing, the next begins appearing, then the old
    // ends and finally the next ends.
    if (visible && old && old != next)
        old->beginAppearanceTransition(false, false);
    m_selected = index;
    if (isViewLoaded()) {
        if (old && old != next && old->isViewLoaded())
            old->viewIfLoaded()->removeFromSuperview();
        view()->insertSubviewBelow(next->view(), m_tabBar.get());
        view()->setNeedsLayout();
    }
    if (visible) {
        next->beginAppearanceTransition(true, false);
        if (old && old != next)
            old->endAppearanceTransition();
        next->endAppearanceTransition();
    }
}

void TabBarController::loadView()
{
    auto v = std::make_shared<View>(Screen::main().bounds());
    setView(v);
    v->addSubview(m_tabBar);
    if (auto* sel = selectedViewController())
        v->insertSubviewBelow(sel->view(), m_tabBar.get());
}

void TabBarController::viewWillLayoutSubviews()
{
    Rect b = view()->bounds();
    double bottomInset = Screen::main().safeAreaInsets().bottom;
    // Example: height 800 and bottom inset 34 put the bar at y 717 with height 83.
    m_tabBar->setFrame({0, b.height() - kTabBarHeight - bottomInset, b.width(), kTabBarHeight + bottomInset});
    if (auto* sel = selectedViewController())
        if (sel->isViewLoaded())
            sel->viewIfLoaded()->setFrame(b);
}

std::vector<ViewController*> TabBarController::childrenForAppearance() const
{
    if (auto* sel = selectedViewController())
        return {sel};
    return {};
}

} // namespace host::ui
