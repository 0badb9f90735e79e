#pragma once
// The steps of the start-up sequence and of the lifecycle calls that the application delegate hands to
// other parts (crash reporter, request monitoring, log manager, usage analytics, the device-identity
// profile server). The delegate decides what each step is given; an implementation uses what it is
// given and decides none of it again. The application installs its implementation once at start-up
// (installApplicationSeams); the delegate's tests install a recording one.
#include <nlohmann/json_fwd.hpp>

#include <functional>
#include <string>
#include <string_view>

class AppStartupSteps {
public:
    static constexpr std::string_view kSeamName = "AppStartupSteps";
    virtual ~AppStartupSteps() = default;

    // Crash reporter: environment ("production"/"develop") and event sample rate.
    virtual void startCrashReporter(const std::string& environment, double sampleRate) = 0;
    // Request monitoring: application name and the SDK's server state.
    virtual void startApm(const std::string& appName, int sdkState) = 0;
    // The log manager: whether the last run crashed, the crash-log upload (hint, kind, then done
    // whatever the outcome) and the start of logging (which clears the crash flag).
    virtual bool isCrashed() = 0;
    virtual void uploadLog(const std::string& hint, int kind, std::function<void()> done) = 0;
    virtual void startLogging() = 0;
    // Usage analytics: super properties, then the installation event and automatic tracking.
    virtual void startAnalytics(const nlohmann::json& superProperties, const nlohmann::json& launchOptions) = 0;
    // Usage analytics: the IMEI the device-identity URL brought.
    virtual void trackImei(const std::string& imei) = 0;
    // The device-identity profile server: stopped on return to the foreground.
    virtual void stopProfileServer() = 0;
};
