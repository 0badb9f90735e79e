#include "app/identity/Touch3DViewController.h"

#include "host/ui/NavigationController.h"

Touch3DViewController::Touch3DViewController() { setClassName("Touch3DViewController"); }

void Touch3DViewController::touchesBegan(const host::ui::TouchSet&, const host::ui::Event&)
{
    // The page has nothing to operate: a touch anywhere means the operator is done looking.
    if (auto* nav = navigationController())
        nav->popViewController(true);
}

void Touch3DViewController::dismissSelf() { dismissViewController(true); }
