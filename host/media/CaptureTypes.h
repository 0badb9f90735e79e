#pragma once
// Values of the capture layer, numbered as the platform numbers them where the application stores or
// compares the numbers.
#include <cstdint>
#include <string>

namespace host::media {

enum class CaptureDevicePosition { Unspecified = 0, Back = 1, Front = 2 };
enum class CaptureDeviceType { BuiltInWideAngleCamera, BuiltInUltraWideCamera, BuiltInTelephotoCamera };
enum class CaptureFocusMode { Locked = 0, AutoFocus = 1, ContinuousAutoFocus = 2 };
enum class CaptureTorchMode { Off = 0, On = 1, Auto = 2 };
enum class CaptureVideoOrientation { Portrait = 1, PortraitUpsideDown = 2, LandscapeRight = 3, LandscapeLeft = 4 };
// Session presets: the frame sizes of the video the session delivers (landscape, as sensors give them).
enum class CaptureSessionPreset { High, Photo, Preset640x480, Preset1280x720 };
enum class VideoGravity { Resize, ResizeAspect, ResizeAspectFill };

struct FrameSize {
    int width = 0;
    int height = 0;
};
FrameSize frameSizeForPreset(CaptureSessionPreset preset);

// A rational time (value / timescale seconds), the platform's way of giving frame durations exactly.
struct MediaTime {
    std::int64_t value = 0;
    std::int32_t timescale = 0; // 0: invalid
    static MediaTime make(std::int64_t value, std::int32_t timescale) { return {value, timescale}; }
    bool isValid() const { return timescale > 0; }
    double seconds() const { return isValid() ? static_cast<double>(value) / timescale : 0.0; }
    // Exact comparison of two valid times.
    int compare(const MediaTime& other) const;
    bool operator==(const MediaTime& o) const { return compare(o) == 0; }
};

// Error codes of the capture layer (with reasons): what the platform reports for the same faults.
inline constexpr int kCaptureErrorDeviceNotAvailable = -11814;
inline constexpr int kCaptureErrorSessionNotRunning = -11803;
inline constexpr int kCaptureErrorDeviceLocked = -11817;
inline constexpr int kCaptureErrorNotLocked = -11852;
inline constexpr int kCaptureErrorUnsupported = -11853;
inline constexpr int kCaptureErrorStillFailed = -11800;
inline constexpr int kCaptureErrorNoConnection = -11818;
inline constexpr int kCaptureErrorRecording = -11810;

// What a metadata output finds in a frame.
inline constexpr const char* kMetadataObjectTypeQRCode = "org.iso.QRCode";
inline constexpr const char* kMetadataObjectTypeCode128 = "org.iso.Code128";
inline constexpr const char* kMetadataObjectTypeEAN13 = "org.gs1.EAN-13";
inline constexpr const char* kMetadataObjectTypeEAN8 = "org.gs1.EAN-8";
inline constexpr const char* kMetadataObjectTypeUPCE = "org.gs1.UPC-E";
inline constexpr const char* kMetadataObjectTypeCode39 = "org.iso.Code39";
inline constexpr const char* kMetadataObjectTypeCode39Mod43 = "org.iso.Code39Mod43";
inline constexpr const char* kMetadataObjectTypeCode93 = "com.intermec.Code93";
inline constexpr const char* kMetadataObjectTypeInterleaved2of5 = "org.ansi.Interleaved2of5";
inline constexpr const char* kMetadataObjectTypeITF14 = "org.gs1.ITF14";
inline constexpr const char* kMetadataObjectTypePDF417 = "org.iso.PDF417";
inline constexpr const char* kMetadataObjectTypeAztec = "org.iso.Aztec";
inline constexpr const char* kMetadataObjectTypeDataMatrix = "org.iso.DataMatrix";

struct MetadataObject {
    std::string type;        // one of the kMetadataObjectType texts
    std::string stringValue; // the payload as scanned; empty when it is not UTF-8 text
    // The symbol's bounds in the frame, normalised to 0..1.
    double x = 0, y = 0, width = 0, height = 0;
};

} // namespace host::media
