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
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

namespace autotest {

// Stand-ins named like the application's screens.
class ZQHomeController : public host::ui::ViewController {};
class ZQQualityCheckController : public host::ui::ViewController {};

class RecordingDelegate : public TestServiceDelegate {
public:
    void testService(BaseTestService&, TestResultCode code) override { codes.push_back(code); }
    std::vector<TestResultCode> codes;
};

using testsupport::LogCapture;

// What the station would receive: each "Res_PC_For_Operation" as its parsed payload and header bytes.
struct StationReplies {
    struct Reply {
        nlohmann::json payload;
        std::vector<std::uint8_t> header;
        std::string text;
    };
    std::vector<Reply> replies;
    host::ObserverToken token = host::NotificationCenter::defaultCenter().addObserver(
        std::string(kResPCForOperationNotification), [this](const host::Notification& n) {
            Reply reply;
            reply.text = host::value::stringOf(n.userInfo, kReplyPayloadKey).value_or("");
            reply.payload = nlohmann::json::parse(reply.text, nullptr, false);
            if (const auto* h = host::value::find(n.userInfo, kReplyHeaderDataKey); h && h->is_binary())
                reply.header.assign(h->get_binary().begin(), h->get_binary().end());
            replies.push_back(std::move(reply));
        });
};

inline const std::vector<std::uint8_t> kStationHeader = {0, 0, 0x27, 0x14, 0, 0, 0, 7, 0, 1, 2, 1, 1, 0, 0, 0};

// Station mode data as the command handler builds it.
inline nlohmann::json robotData()
{
    return {{std::string(kRobotHeaderKey), nlohmann::json::binary(kStationHeader)},
            {std::string(kRobotPayloadKey), {{"data", {{"itemId", 0}}}}},
            {std::string(kRobotCheckKey), true}};
}

class AutoTestBench : public ::testing::Test {
protected:
    AutoTestBench()
    {
        registerSharedUIClasses();
        registerAutoTestClasses();
        ZQBundle::installLanguageBundle();
        ZQLanguageConfig::setUserLanguage("zh-Hans");
        Util::createSettingsStoreIfAbsent();
        nav = std::make_shared<host::ui::NavigationController>(home);
        nav->pushViewController(check, false);
        window->setRootViewController(nav);
        window->makeKeyAndVisible();
        window->layoutIfNeeded();
    }

    void applyHandset(const nlohmann::json& patch)
    {
        auto applied = host::device::Handset::current().apply(patch);
        ASSERT_TRUE(applied.ok()) << applied.error().reason;
    }

    // Made by class name, as the quality-check screen does, with an item of that key and id.
    template <class T>
    std::shared_ptr<T> make(const std::string& className, const std::string& key, std::int64_t id,
                            bool station = false)
    {
        auto service = host::ClassRegistry::shared().create<T>(className);
        EXPECT_TRUE(service) << className << " is not registered";
        if (!service)
            return nullptr;
        auto item = std::make_shared<BaseTestItem>();
        item->setJsonKey(key);
        item->setAppTestId(id);
        service->setTestItem(item);
        service->setDelegate(delegate);
        if (station)
            service->setRobotData(robotData());
        return service;
    }

    // The stored verdict: the encrypted code and the results-list type (0 when none).
    std::pair<std::int32_t, std::int64_t> stored(const std::string& key)
    {
        auto entry = DataManager::sharedInstance().getAppcodeResultModelForKey(key);
        return {Util::deIntValueForKey(key), entry ? entry->type() : 0};
    }

    void turn() { env.env().mainLoop().runUntilIdle(); }
    void advance(double seconds) { env.advance(host::Seconds(seconds)); }

    host::ScopedAppEnvironment env;
    std::shared_ptr<host::ui::Window> window = host::ui::Window::create();
    std::shared_ptr<ZQHomeController> home = std::make_shared<ZQHomeController>();
    std::shared_ptr<ZQQualityCheckController> check = std::make_shared<ZQQualityCheckController>();
    std::shared_ptr<host::ui::NavigationController> nav;
    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
};

} // namespace autotest
