#include "host/media/CaptureDeviceInput.h"

namespace host::media {

ErrorOr<std::shared_ptr<CaptureDeviceInput>> CaptureDeviceInput::create(const CaptureDevicePtr& device)
{
    if (!device || !device->handset())
        return host::Error{kCaptureErrorDeviceNotAvailable, "Cannot use the camera: it is not available."};
    if (device->camera().lensFault == device::LensFault::NoInput)
        return host::Error{kCaptureErrorDeviceNotAvailable, "Cannot use " + device->localizedName() + "."};
    return std::make_shared<CaptureDeviceInput>(device);
}

} // namespace host::media
