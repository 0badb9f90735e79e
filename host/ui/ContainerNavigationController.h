#pragma once
// A container navigation: the root stack holds, for every screen pushed, a navigation controller of
// its own (a wrapper), so every screen has a bar of its own whose colours and visibility it may change
// without touching any other screen's. Inside a screen, navigationController() is its wrapper (and
// navigationController()->navigationBar() its own bar); the root container is found by walking up the
// navigation controllers (ContainerNavigationController::of). Pushes and pops sent to a wrapper go to
// the root container.
//
// A screen that is not the first and has no left item of its own gets a back item: the container asks
// a screen that implements ContainerBackItemProvider for it (handing it the container's own pop
// action), and makes a plain one otherwise. A screen switches the swipe back off for itself with
// setDisablesInteractivePop.
#include "host/ui/NavigationController.h"

#include <functional>
#include <memory>
#include <vector>

namespace host::ui {

class ContainerNavigationController;

// A screen's answer to the container's request for its back item.
class ContainerBackItemProvider {
public:
    virtual ~ContainerBackItemProvider() = default;
    // containerAction pops the screen (the container's own action); the item may use it or not.
    virtual std::shared_ptr<BarButtonItem> customBackItem(std::function<void()> containerAction) = 0;
    // A screen that keeps the system's back button asks for no item.
    virtual bool usesSystemBackBarButtonItem() const { return false; }
};

// The navigation controller that wraps one screen inside the container.
class ContainerWrapperNavigationController : public NavigationController {
public:
    ContainerWrapperNavigationController(std::shared_ptr<ViewController> content, ContainerNavigationController& container);

    ViewController* contentViewController() const { return topViewController(); }
    ContainerNavigationController* container() const;

    void pushViewController(std::shared_ptr<ViewController> controller, bool animated) override;
    std::shared_ptr<ViewController> popViewController(bool animated) override;
    std::vector<std::shared_ptr<ViewController>> popToViewController(const ViewController* controller,
                                                                     bool animated) override;
    std::vector<std::shared_ptr<ViewController>> popToRootViewController(bool animated) override;
};

class ContainerNavigationController : public NavigationController {
public:
    explicit ContainerNavigationController(std::shared_ptr<ViewController> root = nullptr);
    ~ContainerNavigationController() override;

    // The root container of the screen: the first container met walking up its navigation controllers.
    static ContainerNavigationController* of(const ViewController& screen);

    // The screens (not their wrappers), bottom first.
    std::vector<std::shared_ptr<ViewController>> contentViewControllers() const;
    ViewController* topContentViewController() const;
    // The wrapper of a screen of this container, null for any other.
    ContainerWrapperNavigationController* wrapperOf(const ViewController* screen) const;

    // Screens in, screens out (wrappers are made and dropped here).
    void pushViewController(std::shared_ptr<ViewController> controller, bool animated) override;
    std::shared_ptr<ViewController> popViewController(bool animated) override;
    std::vector<std::shared_ptr<ViewController>> popToViewController(const ViewController* controller,
                                                                     bool animated) override;
    std::vector<std::shared_ptr<ViewController>> popToRootViewController(bool animated) override;

    void loadView() override;

private:
    std::shared_ptr<ViewController> wrap(std::shared_ptr<ViewController> screen, bool isFirst);
    static std::vector<std::shared_ptr<ViewController>> unwrap(const std::vector<std::shared_ptr<ViewController>>& list);
};

} // namespace host::ui
