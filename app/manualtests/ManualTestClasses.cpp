/*
 * Registers each manual-test screen class with the shared class registry, under a name string
 * equal to its class name and under the "screen" kind, so that a screen can later be built from
 * its name alone. Two screens, the camera test and the touch-screen test, also register their nib
 * right after their class. The function keeps no state of its own and everything it does lands in
 * the registry, so it has to run before any of these screens is looked up by name.
 */
#include "app/manualtests/ManualTestClasses.h"

#include "app/manualtests/ChargerTestViewController.h"
#include "app/manualtests/FlashLightTestViewController.h"
#include "app/manualtests/FlashlightViewController.h"
#include "app/manualtests/FrontCameraTestViewController.h"
#include "app/manualtests/ManualTouchIdTestViewController.h"
#include "app/manualtests/RecorderViewController.h"
#include "app/manualtests/PSensorTestViewController.h"
#include "app/manualtests/TelephonyTestViewController.h"
#include "app/manualtests/TouchIdTestViewController.h"
#include "app/manualtests/TouchScreenTestViewController.h"
#include "app/manualtests/VibratorViewController.h"
#include "app/manualtests/ZQCameraTestViewController.h"
#include "app/manualtests/ZQ3DTouchViewController.h"
#include "app/manualtests/ZQGsensorViewController.h"
#include "app/manualtests/ZQHomeButtonTestController.h"
#include "app/manualtests/ZQLightSensorViewController.h"
#include "app/manualtests/ZQNFCTestController.h"
#include "app/manualtests/ZQPowerBtnTestController.h"
#include "app/manualtests/ZQPressFeelingViewController.h"
#include "app/manualtests/ZQSideKeyAutoTestViewController.h"
#include "app/manualtests/ZQTouchController.h"
#include "host/foundation/ClassRegistry.h"

void registerManualTestClasses()
{
    // One registry instance is shared by all callers, so the entries made below are visible to
    // every later lookup.
    auto& registry = host::ClassRegistry::shared();
    // Each entry pairs the type with its name; a name that did not match its type would build the
    // wrong screen, so a new screen should repeat this pattern with its exact class name.
    registry.registerClass<VibratorViewController>("VibratorViewController", "screen");
    registry.registerClass<FlashlightViewController>("FlashlightViewController", "screen");
    registry.registerClass<ChargerTestViewController>("ChargerTestViewController", "screen");
    registry.registerClass<RecorderViewController>("RecorderViewController", "screen");
    registry.registerClass<ZQCameraTestViewController>("ZQCameraTestViewController", "screen");
    // The camera screen's nib is registered right after its class, so both are in place by the
    // time the function returns.
    ZQCameraTestViewController::registerNib();
    registry.registerClass<FrontCameraTestViewController>("FrontCameraTestViewController", "screen");
    registry.registerClass<TouchIdTestViewController>("TouchIdTestViewController", "screen");
    registry.registerClass<FlashLightTestViewController>("FlashLightTestViewController", "screen");
    registry.registerClass<ZQNFCTestController>("ZQNFCTestController", "screen");
    registry.registerClass<TelephonyTestViewController>("TelephonyTestViewController", "screen");
    registry.registerClass<ManualTouchIdTestViewController>("ManualTouchIdTestViewController", "screen");
    registry.registerClass<TouchScreenTestViewController>("TouchScreenTestViewController", "screen");
    // The same pairing holds for the touch-screen test: its nib follows its class.
    TouchScreenTestViewController::registerNib();
    registry.registerClass<PSensorTestViewController>("PSensorTestViewController", "screen");
    registry.registerClass<ZQGsensorViewController>("ZQGsensorViewController", "screen");
    registry.registerClass<ZQPressFeelingViewController>("ZQPressFeelingViewController", "screen");
    registry.registerClass<ZQ3DTouchViewController>("ZQ3DTouchViewController", "screen");
    registry.registerClass<ZQSideKeyAutoTestViewController>("ZQSideKeyAutoTestViewController", "screen");
    registry.registerClass<ZQHomeButtonTestController>("ZQHomeButtonTestController", "screen");
    registry.registerClass<ZQLightSensorViewController>("ZQLightSensorViewController", "screen");
    // No item names the power-key screen; it is registered all the same, so it can be made by name.
    registry.registerClass<ZQPowerBtnTestController>("ZQPowerBtnTestController", "screen");
    // The second form of the touch grid: no item names it either.
    registry.registerClass<ZQTouchController>("ZQTouchController", "screen");
}
