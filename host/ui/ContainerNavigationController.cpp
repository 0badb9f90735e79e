/*
 * Implements a navigation stack in which each screen is wrapped in its own
 * ContainerWrapperNavigationController. The outer controller's bar is hidden, and each screen sits
 * in a navigation controller of its own. Push and pop calls made on a wrapper are forwarded to the
 * enclosing container. The container translates between screens and wrappers, so callers pass and
 * get back the screens themselves. Screens pushed onto a non-empty stack get a back button that
 * pops the container.
 */
#include "host/ui/ContainerNavigationController.h"

#include <algorithm>

namespace host::ui {

// The container argument is not stored; container() finds it through parentViewController at call
// time.
ContainerWrapperNavigationController::ContainerWrapperNavigationController(std::shared_ptr<ViewController> content,
                                                                           ContainerNavigationController&)
    : NavigationController(std::move(content))
{
}

ContainerNavigationController* ContainerWrapperNavigationController::container() const
{
    // Null when the wrapper is not a child of a container, so the forwarding below then pushes
    // nothing and pops return null or empty.
    return dynamic_cast<ContainerNavigationController*>(parentViewController());
}

void ContainerWrapperNavigationController::pushViewController(std::shared_ptr<ViewController> controller, bool animated)
{
    if (auto* c = container())
        c->pushViewController(std::move(controller), animated);
}

std::shared_ptr<ViewController> ContainerWrapperNavigationController::popViewController(bool animated)
{
    auto* c = container();
    return c ? c->popViewController(animated) : nullptr;
}

std::vector<std::shared_ptr<ViewController>> ContainerWrapperNavigationController::popToViewController(
    const ViewController* controller, bool animated)
{
    auto* c = container();
    return c ? c->popToViewController(controller, animated) : std::vector<std::shared_ptr<ViewController>>{};
}

std::vector<std::shared_ptr<ViewController>> ContainerWrapperNavigationController::popToRootViewController(bool animated)
{
    auto* c = container();
    return c ? c->popToRootViewController(animated) : std::vector<std::shared_ptr<ViewController>>{};
}

ContainerNavigationController::ContainerNavigationController(std::shared_ptr<ViewController> root)
{
    setNavigationBarHidden(true);
    // The root's wrapper is added as a child directly, not through pushViewController, and is
    // wrapped as first, so it gets no back button.
    if (root) {
        auto wrapper = wrap(std::move(root), true);
        addChildViewController(wrapper);
        wrapper->didMoveToParentViewController(this);
    }
}

ContainerNavigationController::~ContainerNavigationController() = default;

void ContainerNavigationController::loadView()
{
    NavigationController::loadView();
    setNavigationBarHidden(true);
}

// Checks the screen itself first, then walks outward through each enclosing navigation controller,
// so a screen inside a wrapper reaches the container.
ContainerNavigationController* ContainerNavigationController::of(const ViewController& screen)
{
    if (auto* self = dynamic_cast<const ContainerNavigationController*>(&screen))
        return const_cast<ContainerNavigationController*>(self);
    for (NavigationController* nav = screen.navigationController(); nav; nav = nav->navigationController())
        if (auto* container = dynamic_cast<ContainerNavigationController*>(nav))
            return container;
    return nullptr;
}

// Each wrapper is replaced by its first controller. An empty wrapper is kept as itself, and null
// entries are dropped, so the result can be shorter than the input.
std::vector<std::shared_ptr<ViewController>> ContainerNavigationController::unwrap(
    const std::vector<std::shared_ptr<ViewController>>& list)
{
    std::vector<std::shared_ptr<ViewController>> screens;
    for (auto& c : list) {
        auto* wrapper = dynamic_cast<ContainerWrapperNavigationController*>(c.get());
        if (wrapper && !wrapper->viewControllers().empty())
            screens.push_back(wrapper->viewControllers().front());
        else if (c)
            screens.push_back(c);
    }
    return screens;
}

std::vector<std::shared_ptr<ViewController>> ContainerNavigationController::contentViewControllers() const
{
    return unwrap(viewControllers());
}

ViewController* ContainerNavigationController::topContentViewController() const
{
    auto screens = contentViewControllers();
    return screens.empty() ? nullptr : screens.back().get();
}

// Linear search by content pointer; null when the screen is not wrapped in this stack.
ContainerWrapperNavigationController* ContainerNavigationController::wrapperOf(const ViewController* screen) const
{
    for (auto& c : viewControllers()) {
        auto* wrapper = dynamic_cast<ContainerWrapperNavigationController*>(c.get());
        if (wrapper && wrapper->contentViewController() == screen)
            return wrapper;
    }
    return nullptr;
}

std::shared_ptr<ViewController> ContainerNavigationController::wrap(std::shared_ptr<ViewController> screen, bool isFirst)
{
    auto* provider = dynamic_cast<ContainerBackItemProvider*>(screen.get());
    NavigationItem& item = screen->navigationItem();
    // A back button is added only for a non-first screen without its own left item, whose provider
    // (if any) does not ask for the system back item. A custom item from the provider is used if
    // it returns one, otherwise a titled button.
    if (!isFirst && !item.leftBarButtonItem && !(provider && provider->usesSystemBackBarButtonItem())) {
        // The closure holds the container weakly, so the button does not keep the container alive,
        // and a tap after it is gone does nothing.
        std::weak_ptr<ContainerNavigationController> weakSelf =
            std::static_pointer_cast<ContainerNavigationController>(sharedController());
        auto containerAction = [weakSelf] {
            if (auto self = weakSelf.lock())
                self->popViewController(true);
        };
        std::shared_ptr<BarButtonItem> back;
        if (provider)
            back = provider->customBackItem(containerAction);
        if (!back)
            back = BarButtonItem::withTitle("返回", [containerAction](BarButtonItem&) { containerAction(); });
        item.leftBarButtonItem = std::move(back);
    }
    return std::make_shared<ContainerWrapperNavigationController>(std::move(screen), *this);
}

void ContainerNavigationController::pushViewController(std::shared_ptr<ViewController> controller, bool animated)
{
    // Null screens and screens already in the stack are ignored, so pushing the same screen twice
    // is a no-op. The screen counts as first when the stack is empty.
    if (!controller || wrapperOf(controller.get()))
        return;
    NavigationController::pushViewController(wrap(std::move(controller), viewControllers().empty()), animated);
}

std::shared_ptr<ViewController> ContainerNavigationController::popViewController(bool animated)
{
    auto popped = NavigationController::popViewController(animated);
    auto screens = unwrap({popped});
    // Checking popped first is needed: unwrap drops a null entry, and calling front() on the empty
    // result would be undefined.
    return popped ? screens.front() : nullptr;
}

std::vector<std::shared_ptr<ViewController>> ContainerNavigationController::popToViewController(
    const ViewController* controller, bool animated)
{
    const ViewController* target = controller;
    // Accepts either a screen or its wrapper; a screen is translated to its wrapper before
    // popping.
    if (auto* wrapper = wrapperOf(controller))
        target = wrapper;
    return unwrap(NavigationController::popToViewController(target, animated));
}

std::vector<std::shared_ptr<ViewController>> ContainerNavigationController::popToRootViewController(bool animated)
{
    return unwrap(NavigationController::popToRootViewController(animated));
}

} // namespace host::ui
