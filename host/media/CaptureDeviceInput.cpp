#include "host/media/CaptureDeviceInput.h"

#include "host/device/Handset.h"

namespace host::media {

ErrorOr<std::shared_ptr<CaptureDeviceInput>> CaptureDeviceInput::create(const CaptureDevicePtr& device)
{
    if (!device || !device->handset())
        return host::Error{kCaptureErrorDeviceNotAvailable, "Cannot use the camera: it is not available."};
    // The camera permission: refused while denied or restricted; undetermined, the system asks first
    // and the answer decides (a prompt still up leaves the input to be made, its frames to come later).
    auto handset = device->handset();
    int permission = handset->permissionStatus(device::PermissionKind::Camera);
    if (permission == device::kPermissionNotDetermined) {
        handset->requestAccess(device::PermissionKind::Camera, nullptr);
        permission = handset->permissionStatus(device::PermissionKind::Camera);
    }
    if (permission == device::kPermissionDenied || permission == device::kPermissionRestricted)
        return host::Error{kCaptureErrorDeviceNotAvailable, "Cannot use the camera: the application may not use it."};
    if (device->camera().lensFault == device::LensFault::NoInput)
        return host::Error{kCaptureErrorDeviceNotAvailable, "Cannot use " + device->localizedName() + "."};
    return std::make_shared<CaptureDeviceInput>(device);
}

} // namespace host::media
