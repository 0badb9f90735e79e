#include "app/manualtests/ManualTestClasses.h"

#include "app/manualtests/ChargerTestViewController.h"
#include "app/manualtests/FlashlightViewController.h"
#include "app/manualtests/RecorderViewController.h"
#include "app/manualtests/VibratorViewController.h"
#include "host/foundation/ClassRegistry.h"

void registerManualTestClasses()
{
    auto& registry = host::ClassRegistry::shared();
    registry.registerClass<VibratorViewController>("VibratorViewController", "screen");
    registry.registerClass<FlashlightViewController>("FlashlightViewController", "screen");
    registry.registerClass<ChargerTestViewController>("ChargerTestViewController", "screen");
    registry.registerClass<RecorderViewController>("RecorderViewController", "screen");
}
