/*
 * Makes each shell screen and model creatable by class name through host::ClassRegistry, which is
 * how other code opens screens it does not link to. Each class is registered under a name equal to
 * its class name, tagged "screen" for view controllers or "model" for view models. A name given to
 * ClassRegistry create must match one of these strings exactly; for example, the start-up screen's
 * push of "ZQAuthQrcodeViewController" finds the entry registered here, while a name with no entry
 * yields nothing and that start-up path stops with a log line.
 */
#include "app/shell/ShellClasses.h"

#include "app/shell/LoadFailedViewController.h"
#include "app/shell/NotSupportViewController.h"
#include "app/shell/SplashViewController.h"
#include "app/shell/ManualCodeViewController.h"
#include "app/shell/ScanCodeViewController.h"
#include "app/shell/ZQAuthQrcodeViewController.h"
#include "app/shell/ZQPrecheckViewController.h"
#include "app/shell/ZQHomeController.h"
#include "app/shell/ZQHomeFunctionItemModel.h"
#include "app/shell/ZQDebugViewController.h"
#include "app/shell/ZQHomeViewModel.h"
#include "app/shell/ZQModelFeedbackController.h"
#include "app/shell/ZQSelectModelController.h"
#include "app/shell/ZQShuntReportViewController.h"
#include "app/shell/ZQLanguageController.h"
#include "app/shell/ZQSettingsViewController.h"
#include "host/foundation/ClassRegistry.h"

void registerShellClasses()
{
    // All registrations go into the one shared registry, so they are visible to every library that
    // asks it by name.
    auto& registry = host::ClassRegistry::shared();
    registry.registerClass<SplashViewController>("SplashViewController", "screen");
    registry.registerClass<InitDataBaseViewController>("InitDataBaseViewController", "screen");
    registry.registerClass<LoadFailedViewController>("LoadFailedViewController", "screen");
    registry.registerClass<NotSupportViewController>("NotSupportViewController", "screen");
    registry.registerClass<ZQHomeController>("ZQHomeController", "screen");
    registry.registerClass<ZQDebugViewController>("ZQDebugViewController", "screen");
    registry.registerClass<ZQLanguageController>("ZQLanguageController", "screen");
    registry.registerClass<ZQSelectModelController>("ZQSelectModelController", "screen");
    registry.registerClass<ZQModelFeedbackController>("ZQModelFeedbackController", "screen");
    registry.registerClass<ZQShuntReportViewController>("ZQShuntReportViewController", "screen");
    registry.registerClass<ZQSettingsViewController>("ZQSettingsViewController", "screen");
    registry.registerClass<ZQAuthQrcodeViewController>("ZQAuthQrcodeViewController", "screen");
    registry.registerClass<ZQPrecheckViewController>("ZQPrecheckViewController", "screen");
    registry.registerClass<ScanCodeViewController>("ScanCodeViewController", "screen");
    registry.registerClass<ManualCodeViewController>("ManualCodeViewController", "screen");
    // The two view models are tagged "model" rather than "screen" and are not view controllers.
    registry.registerClass<ZQHomeViewModel>("ZQHomeViewModel", "model");
    registry.registerClass<ZQHomeFunctionItemModel>("ZQHomeFunctionItemModel", "model");
}
