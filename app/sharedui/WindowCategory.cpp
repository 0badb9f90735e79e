/*
 * Finds the top-most screen. It starts at the first window's root controller and descends through
 * presented screens, selected tabs and visible navigation entries until none applies.
 */
#include "app/sharedui/WindowCategory.h"

#include "host/ui/Application.h"
#include "host/ui/NavigationController.h"
#include "host/ui/TabBarController.h"
#include "host/ui/Window.h"

using namespace host::ui;

ViewController* WindowCategory::currentViewController()
{
    auto windows = Application::shared().windows();
    if (windows.empty())
        return nullptr;
    return getCurrentVCFrom(windows.front()->rootViewController());
}

ViewController* WindowCategory::getCurrentVCFrom(ViewController* controller)
{
    // A cycle cannot arise from the platform's containers; the bound only guards against a broken tree.
    for (int step = 0; controller && step < 256; ++step) {
        // Presented screens are checked first, so a modal shown over a tab bar or stack wins.
        if (ViewController* presented = controller->presentedViewController()) {
            controller = presented;
            continue;
        }
        if (auto* tab = dynamic_cast<TabBarController*>(controller)) {
            ViewController* selected = tab->selectedViewController();
            if (!selected)
                return controller;
            controller = selected;
            continue;
        }
        if (auto* nav = dynamic_cast<NavigationController*>(controller)) {
            ViewController* visible = nav->visibleViewController();
            // The walk ends at the stack when nothing is visible or the stack reports itself as
            // visible.
            if (!visible || visible == controller)
                return controller;
            controller = visible;
            continue;
        }
        return controller;
    }
    // After 256 steps, whatever controller has been reached is returned.
    return controller;
}
