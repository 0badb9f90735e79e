#pragma once
// The automatic services' test bench: a fresh environment with the settings store, a window showing a
// navigation stack (home, then the quality-check screen) for alerts to appear on, the handset to
// change, a delegate that records verdicts, and the replies the services send to the station.
#include "app/autotests/AutoTestClasses.h"
#include "app/core/BaseTestItem.h"
#include "app/core/BaseTestService.h"
#include "app/core/DataManager.h"
#include "app/core/StationNotifications.h"
#include "app/core/TestServiceDelegate.h"
#include "app/core/Util.h"
#include "app/sharedui/SharedUIClasses.h"
#include "app/sharedui/ZQBundle.h"
#include "app/sharedui/ZQLanguageConfig.h"
#include "host/device/Handset.h"
#include "host/foundation/AppEnvironment.h"
#include "host/foundation/ClassRegistry.h"
#include "host/foundation/Log.h"
#include "host/foundation/NotificationCenter.h"
#include "host/foundation/Value.h"
#include "host/ui/NavigationController.h"
#include "host/ui/Window.h"
#include "host/ui/testing/Testing.h"
#include "tests/support/ItemBench.h"
#include "tests/support/LogCapture.h"
#include "tests/support/StationReplies.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

namespace autotest {

using testsupport::ZQHomeController;
using testsupport::ZQQualityCheckController;

class RecordingDelegate : public TestServiceDelegate {
public:
    void testService(BaseTestService&, TestResultCode code) override { codes.push_back(code); }
    std::vector<TestResultCode> codes;
};

using testsupport::LogCapture;

using testsupport::StationReplies;

inline const std::vector<std::uint8_t> kStationHeader = {0, 0, 0x27, 0x14, 0, 0, 0, 7, 0, 1, 2, 1, 1, 0, 0, 0};

// Station mode data as the command handler builds it.
inline nlohmann::json robotData()
{
    return {{std::string(kRobotHeaderKey), nlohmann::json::binary(kStationHeader)},
            {std::string(kRobotPayloadKey), {{"data", {{"itemId", 0}}}}},
            {std::string(kRobotCheckKey), true}};
}

class AutoTestBench : public testsupport::ItemBench {
protected:
    AutoTestBench() { registerAutoTestClasses(); }

    // Made by class name, as the quality-check screen does, with an item of that key and id.
    template <class T>
    std::shared_ptr<T> make(const std::string& className, const std::string& key, std::int64_t id,
                            bool station = false)
    {
        auto service = createForItem<T>(className, key, id);
        if (!service)
            return nullptr;
        service->setDelegate(delegate);
        if (station)
            service->setRobotData(robotData());
        return service;
    }

    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
};

} // namespace autotest
