#pragma once
// The input a session takes from one camera. Creating it fails for a camera that gives no input (the
// profile's lens fault "noInput") or that the phone no longer has.
#include "host/foundation/ErrorOr.h"
#include "host/media/CaptureDevice.h"

#include <memory>

namespace host::media {

class CaptureDeviceInput {
public:
    static ErrorOr<std::shared_ptr<CaptureDeviceInput>> create(const CaptureDevicePtr& device);
    const CaptureDevicePtr& device() const { return m_device; }

    explicit CaptureDeviceInput(CaptureDevicePtr device) : m_device(std::move(device)) {}

private:
    CaptureDevicePtr m_device;
};

using CaptureDeviceInputPtr = std::shared_ptr<CaptureDeviceInput>;

} // namespace host::media
