/*
 * Shows a root screen's view filling the window and drives that screen's appearance calls as the
 * window is shown, hidden or given a new root. Showing registers the window with the application
 * and gives it a fresh order stamp; hiding tells the application it is gone. Key status lives in
 * the application, which the window only updates and queries. Layout keeps the root view at the
 * window's bounds and sizes the views of presented screens that sit in this window.
 */
#include "host/ui/Window.h"

#include "host/ui/Application.h"
#include "host/ui/NavigationController.h"
#include "host/ui/Screen.h"

namespace host::ui {

Window::Window() : Window(Screen::main().bounds()) {}

Window::Window(const Rect& frame) : View(frame)
{
    // Calls the base setHidden directly so that construction skips registration and appearance
    // calls; shared_from_this cannot work inside a constructor.
    View::setHidden(true);
}

Window::~Window()
{
    // Uses existing() so that destroying a window never creates an application.
    if (auto* app = Application::existing())
        app->windowHidden(this);
}

std::shared_ptr<Window> Window::create() { return std::make_shared<Window>(); }

// The order is: begin the old root's disappearing, move views, begin the new root's appearing, lay
// out, then end both. This way each screen gets its will-calls before the swap and its did-calls
// after layout. Appearance calls happen only while the window is visible.
void Window::setRootViewController(std::shared_ptr<ViewController> controller)
{
    if (controller == m_root)
        return;
    bool visible = !isHidden();
    auto old = m_root;
    if (old) {
        if (visible)
            old->beginAppearanceTransition(false, false);
        if (old->isViewLoaded() && old->viewIfLoaded()->superview() == this)
            old->viewIfLoaded()->removeFromSuperview();
        // Screens it presented go with it.
        for (auto p = old->presentedViewControllerPtr(); p; p = p->presentedViewControllerPtr())
            if (p->isViewLoaded() && p->viewIfLoaded()->superview() == this)
                p->viewIfLoaded()->removeFromSuperview();
    }
    m_root = std::move(controller);
    if (m_root) {
        auto& v = m_root->view();
        v->setFrame(bounds());
        // Index 0 puts the root view behind the views of any presented screens in this window.
        insertSubview(v, 0);
        if (visible)
            m_root->beginAppearanceTransition(true, false);
    }
    layoutIfNeeded();
    if (visible) {
        if (old)
            old->endAppearanceTransition();
        if (m_root)
            m_root->endAppearanceTransition();
    }
}

void Window::setWindowLevel(double level)
{
    m_level = level;
}

void Window::rootAppearance(bool appearing)
{
    if (!m_root)
        return;
    m_root->beginAppearanceTransition(appearing, false);
    // Lays out before the transition ends, so viewDidAppear sees final frames.
    if (appearing)
        layoutIfNeeded();
    m_root->endAppearanceTransition();
}

void Window::setHidden(bool hidden)
{
    if (hidden == isHidden()) {
        // A window that is already visible but not yet registered still gets registered when shown
        // again.
        if (!hidden && !m_registered)
            Application::shared().registerWindow(std::static_pointer_cast<Window>(shared_from_this()));
        return;
    }
    View::setHidden(hidden);
    auto& app = Application::shared();
    if (!hidden) {
        auto self = std::dynamic_pointer_cast<Window>(weak_from_this().lock());
        if (self)
            app.registerWindow(self);
        // A fresh stamp puts this window in front of the others of its level.
        m_orderStamp = app.nextOrderStamp();
        rootAppearance(true);
    } else {
        // The root disappears before the application drops the window.
        rootAppearance(false);
        app.windowHidden(this);
    }
}

void Window::makeKeyAndVisible()
{
    setHidden(false);
    // Shows the window first, so it is registered and laid out before becoming key.
    makeKeyWindow();
}

void Window::makeKeyWindow()
{
    auto& app = Application::shared();
    m_orderStamp = app.nextOrderStamp();
    app.setKeyWindow(this);
}

void Window::resignKeyWindow()
{
    auto& app = Application::shared();
    // The application is told only when this window holds key status.
    if (app.keyWindow() == this)
        app.windowHidden(this);
    didResignKeyWindow();
}

bool Window::isKeyWindow() const
{
    auto* app = Application::existing();
    return app && app->keyWindow() == this;
}

void Window::layoutSubviews()
{
    View::layoutSubviews();
    if (m_root && m_root->isViewLoaded() && m_root->viewIfLoaded()->superview() == this)
        m_root->viewIfLoaded()->setFrame(bounds());
    for (auto p = m_root ? m_root->presentedViewControllerPtr() : nullptr; p; p = p->presentedViewControllerPtr())
        if (p->isViewLoaded() && p->viewIfLoaded()->superview() == this)
            p->viewIfLoaded()->setBounds({{0, 0}, bounds().size});
}

ViewController* Window::topViewController() const { return Application::topViewController(m_root.get()); }

void Window::sendTouches(const std::vector<TouchInput>& touches)
{
    Application::shared().touchDispatcher().dispatch(*this, touches);
}

} // namespace host::ui
