#pragma once
// The start-up path against the server stub on loopback: the classes registered, the language
// installed, a window whose navigation stack starts with the start screen, stand-ins for the screens
// the shell makes by name, and recording fakes for what the libraries above lend to the ones below.
#include "BusinessRoutes.h"
#include "StubServer.h"

#include "app/core/CoreClasses.h"
#include "app/core/Util.h"
#include "app/request/VeltraServerConfig.h"
#include "app/sharedui/SharedUIClasses.h"
#include "app/sharedui/ZQBundle.h"
#include "app/sharedui/ZQLanguageConfig.h"
#include "app/shell/ShellClasses.h"
#include "app/shell/SplashViewController.h"
#include "app/station/ServerSocketManager.h"
#include "app/station/StationClasses.h"
#include "app/station/ZQRoboticServer.h"
#include "host/foundation/AppEnvironment.h"
#include "host/foundation/ClassRegistry.h"
#include "host/ui/Application.h"
#include "host/ui/NavigationController.h"
#include "host/ui/Window.h"
#include "host/ui/testing/Testing.h"
#include "tests/app/SeamFakes.h"
#include "tests/support/Screenshots.h"
#include "tests/app/station/StationTestSupport.h"
#include "tests/support/ScreenBench.h"
#include "tests/support/BusinessStub.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace shell_test {

// A screen standing in for one the shell makes by name.
class StandInScreen : public host::ui::ViewController {};

inline const std::string kChannelMatch = "/opt-app-service/channel/match";
inline const std::string kTraceId = "/opt-app-service//app/trace/get-trace-id";
inline const std::string kVersionInfo = "/opt-app-service/inspection-version-info";
inline const std::string kModelMatch = "/opt-app-service/inspection-model-mapping/match-by-rules";
inline const std::string kAppCodes = "/opt-app-service/app-property-name";
inline const std::string kStationSupport = "/opt-app-service/inspection/product-in-ai/check";
inline const std::string kMirrorSupport = "/opt-app-service/lumara/match";

class ShellTest : public ::testing::Test {
protected:
    host::ScopedAppEnvironment env;
    std::unique_ptr<stub::StubServer> server;
    std::shared_ptr<host::ui::Window> window;
    std::shared_ptr<host::ui::NavigationController> nav;
    std::unique_ptr<testsupport::SeamFakes> fakes;

    void SetUp() override
    {
        fakes = std::make_unique<testsupport::SeamFakes>();
        registerCoreClasses();
        registerSharedUIClasses();
        registerStationClasses();
        registerShellClasses();
        for (const char* name : {"ZQQualityCheckController", "ZQAuthQrcodeViewController", "ZQPrecheckViewController",
                                 "ScanCodeViewController", "TestReportResultViewController"})
            host::ClassRegistry::shared().registerClass<StandInScreen>(name, "screen");
        ZQBundle::installLanguageBundle();
        ZQLanguageConfig::setUserLanguage("zh-Hans");
        Util::createSettingsStoreIfAbsent();
        // Station servers of the home screen on ports of their own.
        stationtest::listenOnEphemeralLoopbackPorts();

        server = std::make_unique<stub::StubServer>();
        ASSERT_TRUE(testsupport::serveBusiness(*server));
        // Most tests run a channel without the station; the station tests switch it on.
        setSwitches({"0"}, {"0"});
    }

    void TearDown() override
    {
        window.reset();
        nav.reset();
        env.runUntilIdle();
        ServerSocketManager::sharedInstance().stopServer();
        if (server)
            server->stop();
    }

    static void unregisterStandIns()
    {
        for (const char* name : {"ZQQualityCheckController", "ZQAuthQrcodeViewController", "ZQPrecheckViewController",
                                 "ScanCodeViewController", "TestReportResultViewController"})
            host::ClassRegistry::shared().unregisterClass(name);
    }

    void setSwitches(std::vector<std::string> tarvo, std::vector<std::string> mirror)
    {
        auto info = server->fixtures().load("gateway/version_info");
        ASSERT_TRUE(info.ok());
        nlohmann::json value = info.value();
        value["data"]["channelParameters"]["hasTarvoEntry"] = tarvo;
        value["data"]["channelParameters"]["hasMirrorEntry"] = mirror;
        ASSERT_TRUE(server->fixtures().set("gateway/version_info", value).ok());
    }

    // times -1: every request from now on; the latest fault added is the first taken. A delay holds
    // the reply for that long in real time.
    void addFault(const std::string& method, const std::string& path, stub::Fault::Kind kind, int status = 500,
                  nlohmann::json json = nullptr, int times = -1, double delaySeconds = 0)
    {
        server->faults().add(testsupport::fault(method, path, kind, status, std::move(json), delaySeconds, times));
    }

    // The application's launch: the start screen at the root of the window's navigation stack.
    void launch()
    {
        nav = std::make_shared<host::ui::NavigationController>(std::make_shared<SplashViewController>());
        window = testsupport::showInWindow(nav);
        window->layoutIfNeeded();
    }

    // A screen alone above a stand-in in a new window, laid out and settled.
    void showAboveStandIn(const std::shared_ptr<host::ui::ViewController>& screen)
    {
        nav = std::make_shared<host::ui::NavigationController>(std::make_shared<StandInScreen>());
        window = testsupport::showInWindow(nav);
        nav->pushViewController(screen, false);
        window->layoutIfNeeded();
        testsupport::advanceBy(0.3);
    }

    // Runs (at most limit seconds) until the loading overlay is gone, no transition is pending and the
    // start screen has given way; then one second more.
    bool runUntilLoaded(double limit = 30)
    {
        // The start screen alone means the chain still runs (its steps hide and show the overlay).
        bool ok = env.runUntil(
            [this] {
                return !host::ui::testing::hudState().visible && !host::ui::Application::shared().isTransitionPending() &&
                       stack() != std::vector<std::string>{"SplashViewController"};
            },
            host::Seconds(limit));
        env.advance(host::Seconds(1));
        env.runUntilIdle();
        return ok;
    }

    std::vector<std::string> stack() { return host::ui::testing::navigationStackNames(); }

    // The requests the stub received with this method and path, in order.
    std::vector<stub::LoggedRequest> requests(const std::string& method, const std::string& path) const
    {
        std::vector<stub::LoggedRequest> out;
        for (const auto& entry : server->requestLog().entries())
            if (entry.method == method && entry.path == path)
                out.push_back(entry);
        return out;
    }

    std::vector<std::string> paths() const
    {
        std::vector<std::string> out;
        for (const auto& entry : server->requestLog().entries())
            out.push_back(entry.method + " " + entry.path);
        return out;
    }

    void shoot(const std::string& name)
    {
        testsupport::advanceBy(0.5);
        host::ui::testing::saveScreenshot(testsupport::shotsDirectory("shell") / (name + ".png"));
    }
};

} // namespace shell_test
