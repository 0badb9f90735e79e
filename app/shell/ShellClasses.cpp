#include "app/shell/ShellClasses.h"

#include "app/shell/LoadFailedViewController.h"
#include "app/shell/NotSupportViewController.h"
#include "app/shell/SplashViewController.h"
#include "app/shell/ZQHomeController.h"
#include "app/shell/ZQHomeFunctionItemModel.h"
#include "app/shell/ZQHomeViewModel.h"
#include "host/foundation/ClassRegistry.h"

void registerShellClasses()
{
    auto& registry = host::ClassRegistry::shared();
    registry.registerClass<SplashViewController>("SplashViewController", "screen");
    registry.registerClass<InitDataBaseViewController>("InitDataBaseViewController", "screen");
    registry.registerClass<LoadFailedViewController>("LoadFailedViewController", "screen");
    registry.registerClass<NotSupportViewController>("NotSupportViewController", "screen");
    registry.registerClass<ZQHomeController>("ZQHomeController", "screen");
    registry.registerClass<ZQHomeViewModel>("ZQHomeViewModel", "model");
    registry.registerClass<ZQHomeFunctionItemModel>("ZQHomeFunctionItemModel", "model");
}
