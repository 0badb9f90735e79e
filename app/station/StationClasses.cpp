/*
 * Binds each station screen and the robot notification model to a name and a kind ("screen" or
 * "model") in the shared class registry, so other libraries can create them by that name without
 * including their headers.
 */
#include "app/station/StationClasses.h"

#include "app/station/AdjustCoordinateViewController.h"
#include "app/station/CheckDisplayViewController.h"
#include "app/station/DeviceIpQrViewController.h"
#include "app/station/ZQMirrorCheckViewController.h"
#include "app/station/ZQRobotNotiModel.h"
#include "host/foundation/ClassRegistry.h"

void registerStationClasses()
{
    auto& registry = host::ClassRegistry::shared();
    registry.registerClass<CheckDisplayViewController>("CheckDisplayViewController", "screen");
    registry.registerClass<AdjustCoordinateViewController>("AdjustCoordinateViewController", "screen");
    registry.registerClass<DeviceIpQrViewController>("DeviceIpQrViewController", "screen");
    registry.registerClass<ZQMirrorCheckViewController>("ZQMirrorCheckViewController", "screen");
    registry.registerClass<ZQRobotNotiModel>("ZQRobotNotiModel", "model");
}
