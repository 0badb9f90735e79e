#pragma once
// One tile of the home screen: what it shows in each status and which screen it opens.
#include "host/foundation/Object.h"

#include <cstdint>
#include <memory>
#include <string>

// HomeFunctionType
namespace HomeFunctionType {
inline constexpr std::int32_t QualityCheck = 1;
inline constexpr std::int32_t Station = 2; // the Tarvo machine
inline constexpr std::int32_t ScreenDisplay = 3;
inline constexpr std::int32_t Mirror = 4; // the Lumara device
} // namespace HomeFunctionType

// HomeFunctionStatus
namespace HomeFunctionStatus {
inline constexpr std::int32_t Checking = 1;
inline constexpr std::int32_t Available = 2;
inline constexpr std::int32_t Unavailable = 3;
inline constexpr std::int32_t NetworkFailed = 4;
} // namespace HomeFunctionStatus

class ZQHomeFunctionItemModel : public host::Object {
public:
    std::string pic;
    std::string title;
    std::string desc;
    std::string targetClass;
    std::string disablePic;
    std::string disableDesc;
    std::string checkAbleDesc;
    std::int32_t type = 0;
    std::int32_t status = 0;
};

using ZQHomeFunctionItemModelPtr = std::shared_ptr<ZQHomeFunctionItemModel>;
