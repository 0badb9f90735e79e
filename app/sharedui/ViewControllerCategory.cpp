/*
 * Turns the navigation stack's swipe-back gesture on or off for a screen, and does nothing when
 * there is no stack or no gesture.
 */
#include "app/sharedui/ViewControllerCategory.h"

#include "host/ui/GestureRecognizer.h"
#include "host/ui/NavigationController.h"
#include "host/ui/ViewController.h"

void ViewControllerCategory::setSwipeBackEnabled(host::ui::ViewController& screen, bool enabled)
{
    if (auto* nav = screen.navigationController())
        if (auto* swipe = nav->interactivePopGestureRecognizer())
            swipe->setEnabled(enabled);
}
