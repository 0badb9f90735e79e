/*
 * Gives the services object of the current environment and counts the permissions that are not
 * granted, preferring the installed counter.
 */
#include "app/station/ZQStationServices.h"

#include "app/telemetry/ZQLogManager.h"
#include "host/device/Handset.h"
#include "host/foundation/AppEnvironment.h"

ZQStationServices& ZQStationServices::current() { return host::AppEnvironment::current().singleton<ZQStationServices>(); }

int ZQStationServices::permissionsNotGranted() const
{
    if (unauthorizedCount)
        return unauthorizedCount();
    // The platform's answers: 3 authorised for the camera and microphone; 3 always and 4 when in use
    // for the location.
    auto& handset = host::device::Handset::current();
    int count = 0;
    // Example: camera denied, microphone authorised (3) and location in use (4) give a count of 1.
    if (handset.permissionStatus(host::device::PermissionKind::Camera) != 3)
        ++count;
    if (handset.permissionStatus(host::device::PermissionKind::Microphone) != 3)
        ++count;
    int location = handset.locationAuthorization();
    if (location != 3 && location != 4)
        ++count;
    return count;
}

// Delegates to the log manager's name sanitiser.
std::string stationSafeName(std::string_view text) { return ZQLogManager::sanitizedName(text); }
