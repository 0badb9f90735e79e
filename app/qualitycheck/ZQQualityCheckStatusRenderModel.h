#pragma once
// What the header and the footer of the quality-check screen show.
#include <cstdint>

struct ZQQualityCheckStatusRenderModel {
    std::int64_t stepCount = 0;
    std::int64_t checkedItemCount = 0;
    bool checking = false;
    std::int64_t nonsupportCount = 0;
    bool isTarvoNewFlow = false;
};
