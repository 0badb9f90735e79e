#pragma once
// A test environment for the shared UI: a main window with a navigation stack, the shared classes
// registered, and helpers to change the screen and the language.
#include "app/sharedui/SharedUIClasses.h"
#include "app/sharedui/ZQBundle.h"
#include "app/sharedui/ZQLanguageConfig.h"
#include "host/foundation/AppEnvironment.h"
#include "host/foundation/Log.h"
#include "host/ui/Application.h"
#include "host/ui/NavigationController.h"
#include "host/ui/Screen.h"
#include "host/ui/ViewController.h"
#include "host/ui/Window.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ScreenBench.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace sharedui_test {

using testsupport::LogCapture;

class SharedUITest : public ::testing::Test {
protected:
    host::ScopedAppEnvironment env;
    std::shared_ptr<host::ui::Window> window;

    void SetUp() override
    {
        registerSharedUIClasses();
        ZQBundle::installLanguageBundle();
        ZQLanguageConfig::setUserLanguage("zh-Hans");
    }

    // Shows root as the only screen of a navigation stack in the main window.
    std::shared_ptr<host::ui::NavigationController> showInNavigation(std::shared_ptr<host::ui::ViewController> root)
    {
        auto nav = std::make_shared<host::ui::NavigationController>(std::move(root));
        show(nav);
        return nav;
    }

    void show(std::shared_ptr<host::ui::ViewController> root)
    {
        window = testsupport::showInWindow(std::move(root));
        window->layoutIfNeeded();
    }

    void advance(double seconds) { env.advance(host::Seconds(seconds)); }
};

} // namespace sharedui_test
