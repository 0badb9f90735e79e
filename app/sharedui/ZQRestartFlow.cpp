/*
 * Supplies the two restart steps that the restart paths share: clearing stored test data and
 * inspection settings, and replacing a navigation stack with a newly created start screen.
 */
#include "app/sharedui/ZQRestartFlow.h"

#include "app/core/DataManager.h"
#include "app/core/Util.h"
#include "host/foundation/ClassRegistry.h"
#include "host/foundation/Log.h"
#include "host/ui/NavigationController.h"

#include <string_view>

namespace {
constexpr const char* kSplashClass = "SplashViewController";
}

void ZQRestartFlow::clearInspection()
{
    DataManager::sharedInstance().clearTestData();
    Util::saveForKeyWithBoolValue("is_init_data_loaded", false);
    Util::enSaveForKeyWithStringValue("IMEI", std::string_view(""));
}

bool ZQRestartFlow::showStartScreen(host::ui::NavigationController* nav, bool animated)
{
    if (!nav)
        return false;
    // Created by name through the class registry; a null result means this class is not
    // registered.
    auto splash = host::ClassRegistry::shared().create<host::ui::ViewController>(kSplashClass);
    if (!splash) {
        LOG_ERROR("{} is not available in this build", kSplashClass);
        return false;
    }
    nav->setViewControllers({splash}, animated);
    return true;
}
