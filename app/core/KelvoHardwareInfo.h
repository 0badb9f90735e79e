#pragma once
// The hardware facts of the phone under inspection that the report's device information carries and
// the device-information screen shows: board model, regulatory model number, chip name, processor
// architecture, screen and camera resolutions, graphics processor, memory and storage sizes, force
// touch and Touch ID. Class methods only; nothing is cached, every call asks the phone again (the
// callers ask once per report or screen). Main thread.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

class KelvoHardwareInfo {
public:
    // "hw.model" (the board, e.g. N104AP); "" when the phone does not say.
    static std::string hardwareModel();
    // The regulatory model number of the registry's first entry below the root (e.g. A2223); "".
    static std::string modelOfA();
    // The chip name of the gestalt's "HardwarePlatform" answer by the chip table; "" for chips the
    // table does not know (everything newer than the A10) and when there is no answer.
    static std::string cpuType();
    static std::int32_t cpuCoreCount();
    // "ARM64V8", "ARM64", "ARMV7S", "x86 ", ... from "hw.cputype" and "hw.cpusubtype".
    static std::string cpuArch();
    // The screen in pixels, height first: "1792x828" for a 414 x 896 point screen at 2x.
    static std::string displayResolution();
    // The OpenGL ES renderer without "Apple ", and the vendor; "" when no context can be made. The
    // thread's current context is the same after the call.
    static std::string gpuType();
    static std::string gpuVendor();
    static std::string ramOfbytes();
    // The memory band (256M ... 6G); nothing above 6G.
    static std::optional<std::string> ramCapacity();
    // The sales size of the "/var" file system (4G, 8G, ... 128G, ...); "" when the query fails.
    static std::string storageCapacity();
    // The coverage lookup's capacity when it differs from storageCapacity(); else nothing.
    static std::optional<std::string> storageCapacityOfSorvin();
    // "%dx%d" (width, height) of the largest still image of the first camera at the back or front.
    static std::string backCameraResolution();
    static std::string faceTimeResolution();
    // "YES"/"NO".
    static std::string touch3DAvailable();
    static std::string touchIDAvailable();
    // The largest still image (width, height) among the formats of the first camera at the position
    // (1 back, 2 front); 0 by 0 without such a camera. Equal areas keep the earlier format.
    static std::pair<std::int32_t, std::int32_t> getCameraMaxStillImageResolution(int position);
};
