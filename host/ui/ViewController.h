#pragma once
// A screen: owns a root view made on first use (loadView, then viewDidLoad), is told when it will and
// did appear and disappear, lays out with its view, contains child screens, and presents other screens
// modally. Screens are owned by std::shared_ptr: a navigation stack holds its screens, a presenting
// screen holds the one it presents.
//
// Appearance calls come in matched pairs and never twice in a row: viewWillAppear, viewDidAppear,
// viewWillDisappear, viewDidDisappear. Animated transitions end after their duration on the run loop's
// clock; transitions without animation end at once. A transition started while another is under way
// finishes the earlier one first.
#include "host/ui/BarButtonItem.h"
#include "host/ui/Responder.h"
#include "host/ui/View.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace host::ui {

class NavigationController;
class TabBarController;

enum class ModalPresentationStyle {
    FullScreen = 0,
    PageSheet = 1,
    FormSheet = 2,
    CurrentContext = 3,
    Custom = 4,
    OverFullScreen = 5,
    OverCurrentContext = 6,
    Popover = 7,
    Automatic = -2,
};

enum class StatusBarStyle { Default = 0, LightContent = 1, DarkContent = 3 };

enum class AppearanceState { Disappeared, Appearing, Appeared, Disappearing };

class ViewController : public Responder {
public:
    ViewController();
    ~ViewController() override;
    ViewController(const ViewController&) = delete;
    ViewController& operator=(const ViewController&) = delete;

    // --- view ---
    // The root view, loaded on first use.
    const std::shared_ptr<View>& view();
    const std::shared_ptr<View>& viewIfLoaded() const { return m_view; }
    bool isViewLoaded() const { return m_view != nullptr; }
    void loadViewIfNeeded() { view(); }
    void setView(std::shared_ptr<View> view);

    // Makes the root view (default: a plain view as large as the screen).
    virtual void loadView();
    virtual void viewDidLoad() {}
    virtual void viewWillAppear(bool animated) {}
    virtual void viewDidAppear(bool animated) {}
    virtual void viewWillDisappear(bool animated) {}
    virtual void viewDidDisappear(bool animated) {}
    virtual void viewWillLayoutSubviews() {}
    virtual void viewDidLayoutSubviews() {}
    virtual void didReceiveMemoryWarning() {}

    AppearanceState appearanceState() const { return m_appearance; }
    bool isVisible() const { return m_appearance == AppearanceState::Appeared; }

    // --- title and containers ---
    const std::string& title() const { return m_title; }
    virtual void setTitle(std::string title);
    NavigationItem& navigationItem() { return m_navigationItem; }
    NavigationController* navigationController() const;
    TabBarController* tabBarController() const;
    ViewController* parentViewController() const { return m_parent; }
    const std::vector<std::shared_ptr<ViewController>>& childViewControllers() const { return m_children; }
    void addChildViewController(std::shared_ptr<ViewController> child);
    void removeFromParentViewController();
    virtual void willMoveToParentViewController(ViewController* parent) {}
    virtual void didMoveToParentViewController(ViewController* parent) {}
    bool isMovingToParentViewController() const { return m_movingToParent; }
    bool isMovingFromParentViewController() const { return m_movingFromParent; }
    bool hidesBottomBarWhenPushed() const { return m_hidesBottomBar; }
    void setHidesBottomBarWhenPushed(bool hides) { m_hidesBottomBar = hides; }
    std::shared_ptr<ViewController> sharedController()
    {
        return std::static_pointer_cast<ViewController>(shared_from_this());
    }

    // --- modal presentation ---
    void presentViewController(std::shared_ptr<ViewController> controller, bool animated,
                               std::function<void()> completion = {});
    // Dismisses what this screen presents, or this screen when it is presented.
    void dismissViewController(bool animated, std::function<void()> completion = {});
    ViewController* presentedViewController() const { return m_presented.get(); }
    std::shared_ptr<ViewController> presentedViewControllerPtr() const { return m_presented; }
    ViewController* presentingViewController() const;
    ModalPresentationStyle modalPresentationStyle() const { return m_presentationStyle; }
    void setModalPresentationStyle(ModalPresentationStyle style) { m_presentationStyle = style; }
    bool isBeingPresented() const { return m_beingPresented; }
    bool isBeingDismissed() const { return m_beingDismissed; }

    // --- bars ---
    // The edges (RectEdge bits: top 1, left 2, bottom 4, right 8) along which the screen's view extends
    // under the bars; all of them by default (the stacks here always lay the view under the bar).
    unsigned edgesForExtendedLayout() const { return m_edgesForExtendedLayout; }
    void setEdgesForExtendedLayout(unsigned edges) { m_edgesForExtendedLayout = edges; }
    // Switches off the container navigation's swipe back while this screen is on top.
    bool disablesInteractivePop() const { return m_disablesInteractivePop; }
    void setDisablesInteractivePop(bool disables) { m_disablesInteractivePop = disables; }

    // --- status bar ---
    virtual bool prefersStatusBarHidden() const { return false; }
    virtual StatusBarStyle preferredStatusBarStyle() const { return StatusBarStyle::Default; }
    void setNeedsStatusBarAppearanceUpdate() {}

    Responder* nextResponder() const override;

    // The screens appearance calls are passed on to (children shown in this screen's view by default).
    virtual std::vector<ViewController*> childrenForAppearance() const;
    // Appearance transitions (containers drive their children with these).
    void beginAppearanceTransition(bool appearing, bool animated);
    void endAppearanceTransition();

    static constexpr double kPresentationDuration = 0.4;

protected:
    // Where a presentation runs from: the outermost container of this screen.
    ViewController* presentationContext();

private:
    friend class NavigationController;
    friend class TabBarController;
    friend class Window;
    void setParent(ViewController* parent) { m_parent = parent; }
    void finishPresentation(bool fullScreen, ViewController* presenter, std::function<void()> completion);

    std::shared_ptr<View> m_view;
    bool m_loading = false;
    std::string m_title;
    NavigationItem m_navigationItem;
    ViewController* m_parent = nullptr;
    std::vector<std::shared_ptr<ViewController>> m_children;
    std::shared_ptr<ViewController> m_presented;
    std::weak_ptr<ViewController> m_presenting;
    ModalPresentationStyle m_presentationStyle = ModalPresentationStyle::Automatic;
    AppearanceState m_appearance = AppearanceState::Disappeared;
    bool m_appearanceAnimated = false;
    bool m_movingToParent = false;
    bool m_movingFromParent = false;
    bool m_beingPresented = false;
    bool m_beingDismissed = false;
    bool m_hidesBottomBar = false;
    bool m_presenterHidden = false;
    unsigned m_edgesForExtendedLayout = 0xF;
    bool m_disablesInteractivePop = false;
};

using ViewControllerPtr = std::shared_ptr<ViewController>;

} // namespace host::ui
