#include "app/manualtests/ManualTestClasses.h"

#include "app/manualtests/ChargerTestViewController.h"
#include "app/manualtests/FlashLightTestViewController.h"
#include "app/manualtests/FlashlightViewController.h"
#include "app/manualtests/FrontCameraTestViewController.h"
#include "app/manualtests/ManualTouchIdTestViewController.h"
#include "app/manualtests/RecorderViewController.h"
#include "app/manualtests/TelephonyTestViewController.h"
#include "app/manualtests/TouchIdTestViewController.h"
#include "app/manualtests/VibratorViewController.h"
#include "app/manualtests/ZQCameraTestViewController.h"
#include "app/manualtests/ZQNFCTestController.h"
#include "host/foundation/ClassRegistry.h"

void registerManualTestClasses()
{
    auto& registry = host::ClassRegistry::shared();
    registry.registerClass<VibratorViewController>("VibratorViewController", "screen");
    registry.registerClass<FlashlightViewController>("FlashlightViewController", "screen");
    registry.registerClass<ChargerTestViewController>("ChargerTestViewController", "screen");
    registry.registerClass<RecorderViewController>("RecorderViewController", "screen");
    registry.registerClass<ZQCameraTestViewController>("ZQCameraTestViewController", "screen");
    ZQCameraTestViewController::registerNib();
    registry.registerClass<FrontCameraTestViewController>("FrontCameraTestViewController", "screen");
    registry.registerClass<TouchIdTestViewController>("TouchIdTestViewController", "screen");
    registry.registerClass<FlashLightTestViewController>("FlashLightTestViewController", "screen");
    registry.registerClass<ZQNFCTestController>("ZQNFCTestController", "screen");
    registry.registerClass<TelephonyTestViewController>("TelephonyTestViewController", "screen");
    registry.registerClass<ManualTouchIdTestViewController>("ManualTouchIdTestViewController", "screen");
}
