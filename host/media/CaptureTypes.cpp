#include "host/media/CaptureTypes.h"

namespace host::media {

FrameSize frameSizeForPreset(CaptureSessionPreset preset)
{
    // Kept modest on purpose: every frame is drawn and, while recording, encoded on this machine.
    switch (preset) {
    case CaptureSessionPreset::High: return {1280, 720};
    case CaptureSessionPreset::Photo: return {960, 720};
    case CaptureSessionPreset::Preset640x480: return {640, 480};
    case CaptureSessionPreset::Preset1280x720: return {1280, 720};
    }
    return {1280, 720};
}

int MediaTime::compare(const MediaTime& other) const
{
    // value/timescale vs other.value/other.timescale, without rounding.
    __int128 a = static_cast<__int128>(value) * other.timescale;
    __int128 b = static_cast<__int128>(other.value) * timescale;
    return a < b ? -1 : (a > b ? 1 : 0);
}

} // namespace host::media
