#pragma once
// What the station command handler needs of the quality-check run (ZQQualityCheckViewModel, in the
// quality-check library above this one, implements it): its rows, starting one row in station mode,
// re-sorting, the station-flow flag and the stream of test callbacks.
#include "app/core/BaseTestItem.h"
#include "app/core/TestResult.h"
#include "host/foundation/Object.h"
#include "host/foundation/Signal.h"

#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

// One call of testService:testDidDone:, UIViewController:testDidDone: or cancelTest: on the run: the
// service or screen that called, and its result (none after a cancel).
struct ZQCheckCallBack {
    std::shared_ptr<host::Object> sender;
    std::optional<TestResultCode> result;
};

class ZQStationCheckRun {
public:
    virtual ~ZQStationCheckRun() = default;

    // The test item of every row of checkItems, in order (null for a row without one).
    virtual std::vector<BaseTestItemPtr> checkItemData() const = 0;
    // Starts row index with the station mode data (checkSingleItemAt:data:).
    virtual void checkSingleItemAt(std::size_t index, const nlohmann::json& robotData) = 0;
    virtual void sortCheckItems() = 0;
    virtual bool isTarvoNewFlow() const = 0;
    // callBackSignal: a value per callback, nothing after a rebuild or a passed hidden item.
    virtual host::Subject<std::optional<ZQCheckCallBack>>& callBackSignal() = 0;
};
