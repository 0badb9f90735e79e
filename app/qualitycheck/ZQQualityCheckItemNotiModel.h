#pragma once
// The run's request to start one item: which class to create, the item, the station context and
// where the item stands in the list.
#include "app/core/BaseTestItem.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <string>

struct ZQQualityCheckItemNotiModel {
    std::string targetClass;
    std::weak_ptr<BaseTestItem> data;
    // The station context ("header", "payload", "isRobotCheck"); null when the run or a tap starts it.
    nlohmann::json robotData;
    std::int64_t checkItemIndex = 0;
    std::int64_t stepCount = 0;
    // 1 while the automatic run is on (the screen's isAuto), else 0.
    std::uint64_t processType = 0;
    // Always 0: start the item's class.
    std::uint64_t checkItemType = 0;
};

using ZQQualityCheckItemNotiModelPtr = std::shared_ptr<ZQQualityCheckItemNotiModel>;
