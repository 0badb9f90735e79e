#pragma once
// A navigation stack: the top screen fills the controller's view under its bar; pushing and popping
// run the appearance calls of the screens that come and go (will-disappear of the old top, will-appear of
// the new, then did-disappear and did-appear once the transition ends). Screens popped off the stack are
// released when the transition ends, unless someone else holds them.
#include "host/ui/NavigationBar.h"
#include "host/ui/ViewController.h"

#include <functional>

namespace host::ui {

class ScreenEdgePanGestureRecognizer;
class GestureRecognizer;

class NavigationController : public ViewController {
public:
    static constexpr double kTransitionDuration = 0.35;

    NavigationController();
    explicit NavigationController(std::shared_ptr<ViewController> root);
    ~NavigationController() override;

    const std::vector<std::shared_ptr<ViewController>>& viewControllers() const { return childViewControllers(); }
    ViewController* topViewController() const;
    // The top screen, or what it presents.
    ViewController* visibleViewController() const;

    // Virtual so that a container of stacks can take the pushes and pops of the stacks inside it.
    virtual void pushViewController(std::shared_ptr<ViewController> controller, bool animated);
    virtual std::shared_ptr<ViewController> popViewController(bool animated);
    virtual std::vector<std::shared_ptr<ViewController>> popToViewController(const ViewController* controller,
                                                                             bool animated);
    virtual std::vector<std::shared_ptr<ViewController>> popToRootViewController(bool animated);
    // Pops to the screen nearest the root that matches (nothing happens when none does).
    std::vector<std::shared_ptr<ViewController>> popToFirstViewController(
        const std::function<bool(const ViewController&)>& matches, bool animated);
    template <class T>
    std::vector<std::shared_ptr<ViewController>> popToFirstOf(bool animated)
    {
        return popToFirstViewController([](const ViewController& c) { return dynamic_cast<const T*>(&c) != nullptr; },
                                        animated);
    }
    // Replaces the whole stack.
    void setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers, bool animated);

    NavigationBar& navigationBar();
    bool isNavigationBarHidden() const { return m_barHidden; }
    void setNavigationBarHidden(bool hidden, bool animated = false);
    // The swipe from the left edge that pops; disable it to keep a screen from being swiped away.
    GestureRecognizer* interactivePopGestureRecognizer();
    // Whether the swipe back may start now: a screen to go back to, no transition under way, and the
    // screen on top (looked for through nested stacks) has not switched it off.
    bool canBeginInteractivePop() const;
    bool isTransitioning() const { return m_transitioning; }

    // Delegate hooks.
    std::function<void(NavigationController&, ViewController&, bool animated)> willShowViewController;
    std::function<void(NavigationController&, ViewController&, bool animated)> didShowViewController;

    void loadView() override;
    void viewWillLayoutSubviews() override;
    std::vector<ViewController*> childrenForAppearance() const override;
    bool prefersStatusBarHidden() const override;

    void updateNavigationBar();

private:
    void changeStack(std::vector<std::shared_ptr<ViewController>> stack, bool animated, bool isPush);
    void installTopView(ViewController* top);

    std::shared_ptr<NavigationBar> m_bar;
    std::shared_ptr<ScreenEdgePanGestureRecognizer> m_popGesture;
    bool m_barHidden = false;
    bool m_transitioning = false;
};

using NavigationControllerPtr = std::shared_ptr<NavigationController>;

} // namespace host::ui
