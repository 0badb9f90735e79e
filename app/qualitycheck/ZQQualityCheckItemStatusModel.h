#pragma once
// What the run tells the screen after each start and callback: counts, the run state and the row to
// scroll to.
#include <cstdint>

struct ZQQualityCheckItemStatusModel {
    std::int64_t checkedItemCount = 0;
    std::int64_t stepCount = 0;
    bool checking = false;
    std::int64_t checkItemIndex = 0;
    // The number of leading items only the phone runs (station flow).
    std::int64_t nonSupportCount = 0;
    bool isTarvoNewFlow = false;
};
