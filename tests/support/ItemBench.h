#pragma once
// The bench of an item's screens and services: a fresh environment with the shared screens' classes,
// the Chinese texts and the settings store, and a key window showing a navigation stack of stand-ins
// named like the application's home and quality-check screens (alerts appear on it, an item's screen
// is pushed above it); the handset to change and the verdicts stored.
#include "app/core/BaseTestItem.h"
#include "app/core/DataManager.h"
#include "app/core/Util.h"
#include "app/sharedui/SharedUIClasses.h"
#include "app/sharedui/ZQBundle.h"
#include "app/sharedui/ZQLanguageConfig.h"
#include "host/device/Handset.h"
#include "host/foundation/AppEnvironment.h"
#include "host/foundation/ClassRegistry.h"
#include "host/ui/NavigationController.h"
#include "host/ui/ViewController.h"
#include "host/ui/Window.h"
#include "tests/support/ScreenBench.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace testsupport {

// Stand-ins named like the application's screens.
class ZQHomeController : public host::ui::ViewController {};
class ZQQualityCheckController : public host::ui::ViewController {};

class ItemBench : public ::testing::Test {
protected:
    // beforeShowing runs first in the new environment: what a suite sets before the stack shows (its screen).
    explicit ItemBench(const std::function<void()>& beforeShowing = {})
    {
        if (beforeShowing)
            beforeShowing();
        registerSharedUIClasses();
        ZQBundle::installLanguageBundle();
        ZQLanguageConfig::setUserLanguage("zh-Hans");
        Util::createSettingsStoreIfAbsent();
        nav = std::make_shared<host::ui::NavigationController>(home);
        nav->pushViewController(check, false);
        window = showInWindow(nav);
        window->layoutIfNeeded();
    }

    // Made by class name, as the quality-check screen does, with an item of that key and id; null (and a
    // failure) when no class of that name is registered.
    template <class T>
    std::shared_ptr<T> createForItem(const std::string& className, const std::string& key, std::int64_t id)
    {
        auto made = host::ClassRegistry::shared().create<T>(className);
        EXPECT_TRUE(made) << className << " is not registered";
        if (!made)
            return nullptr;
        auto item = std::make_shared<BaseTestItem>();
        item->setJsonKey(key);
        item->setAppTestId(id);
        made->setTestItem(item);
        return made;
    }

    void applyHandset(const nlohmann::json& patch)
    {
        auto applied = host::device::Handset::current().apply(patch);
        ASSERT_TRUE(applied.ok()) << applied.error().reason;
    }

    // The stored verdict: the encrypted code and the results-list type (0 when none).
    std::pair<std::int32_t, std::int64_t> stored(const std::string& key)
    {
        auto entry = DataManager::sharedInstance().getAppcodeResultModelForKey(key);
        return {Util::deIntValueForKey(key), entry ? entry->type() : 0};
    }

    void turn() { env.runUntilIdle(); }
    void advance(double seconds) { env.advance(host::Seconds(seconds)); }

    host::ScopedAppEnvironment env;
    std::shared_ptr<host::ui::Window> window;
    std::shared_ptr<ZQHomeController> home = std::make_shared<ZQHomeController>();
    std::shared_ptr<ZQQualityCheckController> check = std::make_shared<ZQQualityCheckController>();
    std::shared_ptr<host::ui::NavigationController> nav;
};

} // namespace testsupport
