#pragma once
// The start-up's parts that live in libraries beside the shell (crash reporter, request monitoring,
// log manager, usage analytics, the profile server, the report screen) or are platform facilities
// the host does not have (crash guard). The application installs each part when its
// library provides it (installApplicationServices); a part that is not installed is skipped, and
// the step is still recorded in the start-up trace so its place in the order stays visible.
#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <string>

namespace host::ui {
class ViewController;
}

class AppStartupServices {
public:
    // Crash reporter: environment ("production"/"develop") and event sample rate.
    std::function<void(const std::string& environment, double sampleRate)> startCrashReporter;
    // Request monitoring: application name and the SDK's server state.
    std::function<void(const std::string& appName, int sdkState)> startApm;
    // The log manager: whether the last run crashed, the crash-log upload (hint, kind, then done
    // whatever the outcome) and the start of logging (which clears the crash flag).
    std::function<bool()> isCrashed;
    std::function<void(const std::string& hint, int kind, std::function<void()> done)> uploadLog;
    std::function<void()> startLogging;
    // Usage analytics: super properties, then the installation event and automatic tracking.
    std::function<void(const nlohmann::json& superProperties, const nlohmann::json& launchOptions)> startAnalytics;
    std::function<void(const std::string& imei)> trackImei;
    // The device-identity profile server: stopped on return to the foreground.
    std::function<void()> stopProfileServer;
    // TestReportResultViewController.saveData.
    std::function<void(host::ui::ViewController& reportScreen)> saveReportScreen;

    // The services of the current AppEnvironment; the defaults log to the rolling file and keep the
    // crash flag in the plain settings.
    static AppStartupServices& current();
    AppStartupServices();
};
