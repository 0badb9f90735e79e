/*
 * Registers each base library model, the reducer base, the list kit's view models and its two
 * views with the shared class registry, each under its own class name and a kind tag of "model",
 * "reducer" or "view", so that other code can find these types by string.
 */
#include "app/baselib/BaselibClasses.h"

#include "app/baselib/KelvoActionReducer.h"
#include "app/baselib/KelvoBaseTableViewController.h"
#include "app/baselib/KelvoDispatchAction.h"
#include "app/baselib/KelvoDispatchDataAction.h"
#include "app/baselib/KelvoDispatchRouteAction.h"
#include "app/baselib/KelvoDispatchSignalAction.h"
#include "app/baselib/KelvoRequestAction.h"
#include "app/baselib/KelvoResponderAction.h"
#include "host/foundation/ClassRegistry.h"

void registerBaselibClasses()
{
    // All fourteen registrations go to the one shared registry that registry.registerClass is
    // called on here.
    auto& registry = host::ClassRegistry::shared();
    registry.registerClass<KelvoBaseModel>("KelvoBaseModel", "model");
    registry.registerClass<KelvoRequestAction>("KelvoRequestAction", "model");
    registry.registerClass<KelvoDispatchAction>("KelvoDispatchAction", "model");
    registry.registerClass<KelvoDispatchRouteAction>("KelvoDispatchRouteAction", "model");
    registry.registerClass<KelvoDispatchSignalAction>("KelvoDispatchSignalAction", "model");
    registry.registerClass<KelvoDispatchDataAction>("KelvoDispatchDataAction", "model");
    registry.registerClass<KelvoResponderAction>("KelvoResponderAction", "model");
    // The reducer base is the only class filed under the "reducer" kind; everything above it is a
    // model.
    registry.registerClass<KelvoActionReducer>("KelvoActionReducer", "reducer");
    // The list kit names its view models and views by class.
    registry.registerClass<KelvoListCellViewModel>("KelvoListCellViewModel", "model");
    registry.registerClass<KelvoListHeaderViewModel>("KelvoListHeaderViewModel", "model");
    registry.registerClass<KelvoListFooterViewModel>("KelvoListFooterViewModel", "model");
    registry.registerClass<KelvoListSectionViewModel>("KelvoListSectionViewModel", "model");
    // Only the list's cell and its decorate view take the "view" kind.
    registry.registerClass<KelvoTableViewCell>("KelvoTableViewCell", "view");
    registry.registerClass<KelvoTableDecorateView>("KelvoTableDecorateView", "view");
}
