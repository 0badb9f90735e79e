#pragma once
// The base library's root container: the container navigation as it is, nothing added.
#include "host/ui/ContainerNavigationController.h"

class KelvoRootNavigationController : public host::ui::ContainerNavigationController {
public:
    using ContainerNavigationController::ContainerNavigationController;
    void viewDidLoad() override { ContainerNavigationController::viewDidLoad(); }
};
