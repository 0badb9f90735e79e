/*
 * Registers each automatic test service and detector under the name that test items use to create
 * it. Services go through BaseTestService::registerServiceClass. The charger, Touch ID and
 * proximity classes go straight into the ClassRegistry under the "detector" category. A name that
 * differs from the one an item carries leaves that item with nothing to create.
 */
#include "app/autotests/AutoTestClasses.h"

#include "app/autotests/BlueToothTestService.h"
#include "app/autotests/CellularTestService.h"
#include "app/autotests/CompassTestService.h"
#include "app/autotests/GSensorTestService.h"
#include "app/autotests/GpsTestService.h"
#include "app/autotests/PSensorTestService.h"
#include "app/autotests/ChargerTestService.h"
#include "app/autotests/JailBrokenTestService.h"
#include "app/autotests/SimTestService.h"
#include "app/autotests/TouchIdTestService.h"
#include "app/autotests/WarrantyTestService.h"
#include "app/autotests/WifiTestService.h"
#include "app/autotests/audio/MicTestService.h"
#include "app/autotests/audio/ZQMicService.h"
#include "app/autotests/audio/ZQRecorderAutoService.h"
#include "host/foundation/ClassRegistry.h"

void registerAutoTestClasses()
{
    BaseTestService::registerServiceClass<WifiTestService>("WifiTestService");
    BaseTestService::registerServiceClass<BlueToothTestService>("BlueToothTestService");
    BaseTestService::registerServiceClass<SimTestService>("SimTestService");
    BaseTestService::registerServiceClass<JailBrokenTestService>("JailBrokenTestService");
    BaseTestService::registerServiceClass<MicTestService>("MicTestService");
    BaseTestService::registerServiceClass<ZQMicFrontService>("ZQMicFrontService");
    BaseTestService::registerServiceClass<ZQMicBackService>("ZQMicBackService");
    // No test item names it; it is made by name like the others.
    BaseTestService::registerServiceClass<ZQRecorderAutoService>("ZQRecorderAutoService");
    BaseTestService::registerServiceClass<CellularTestService>("CellularTestService");
    BaseTestService::registerServiceClass<CompassTestService>("CompassTestService");
    BaseTestService::registerServiceClass<GpsTestService>("GpsTestService");
    // No test item names the motion service; it can be made by name all the same.
    BaseTestService::registerServiceClass<GSensorTestService>("GSensorTestService");
    // Items 21 and 22 name it; the run passes them without making it.
    BaseTestService::registerServiceClass<WarrantyTestService>("WarrantyTestService");
    // The next three classes are created by name as detectors, not through the service
    // registration above.
    auto& registry = host::ClassRegistry::shared();
    registry.registerClass<ChargerTestService>("ChargerTestService", "detector");
    registry.registerClass<TouchIdTestService>("TouchIdTestService", "detector");
    registry.registerClass<PSensorTestService>("PSensorTestService", "detector");
}
