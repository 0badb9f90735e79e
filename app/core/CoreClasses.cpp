/*
 * Registers eight model classes with the shared class registry under their own class names and the
 * kind "model", so other code can make them by name.
 */
#include "app/core/CoreClasses.h"

#include "app/core/AppCodeResource.h"
#include "app/core/AppCodeResultModel.h"
#include "app/core/AppleCoverageModel.h"
#include "app/core/BaseTestItem.h"
#include "app/core/GridInfo.h"
#include "app/core/SorvinModel.h"
#include "app/core/ZQChannelParams.h"
#include "app/core/ZQVersionInfoModel.h"
#include "host/foundation/ClassRegistry.h"

void registerCoreClasses()
{
    // Service classes are not listed here: BaseTestService::registerServiceClass registers them
    // under the kind "service" with a factory that goes through obtain<T>().
    auto& registry = host::ClassRegistry::shared();
    registry.registerClass<BaseTestItem>("BaseTestItem", "model");
    registry.registerClass<AppCodeResultModel>("AppCodeResultModel", "model");
    registry.registerClass<AppCodeResource>("AppCodeResource", "model");
    registry.registerClass<AppleCoverageModel>("AppleCoverageModel", "model");
    registry.registerClass<SorvinModel>("SorvinModel", "model");
    registry.registerClass<ZQChannelParams>("ZQChannelParams", "model");
    registry.registerClass<ZQVersionInfoModel>("ZQVersionInfoModel", "model");
    registry.registerClass<GridInfo>("GridInfo", "model");
}
