/*
 * Implements the main library's own two seams and checks, at install time, that each of the seven
 * seams the application needs has an implementation. The start-up steps turn what the delegate
 * decided into calls on the crash reporter, request monitoring, the log manager, sensor analytics
 * and the profile server. The permission helper forwards to ZQAuthManager. installApplicationSeams
 * runs the other libraries' installers first, then installs these two, then runs the check. If
 * anything is missing, the check throws before the start-up sequence can use it.
 */
#include "app/main/ApplicationSeams.h"

#include "app/apm/ApmSeams.h"
#include "app/apm/ApmStartup.h"
#include "app/core/AppSeam.h"
#include "app/core/ZQUsageEvents.h"
#include "app/identity/HttpServerConfig.h"
#include "app/identity/IdentitySeams.h"
#include "app/main/AppStartupSteps.h"
#include "app/request/VeltraLogUploader.h"
#include "app/request/VeltraRequestFingerprint.h"
#include "app/request/VeltraRequestOverlays.h"
#include "app/sharedui/SharedUISeams.h"
#include "app/shell/ZQAuthManager.h"
#include "app/station/ZQAuthManaging.h"
#include "app/station/ZQStationReports.h"
#include "app/telemetry/TelemetrySeams.h"
#include "app/telemetry/ZQCrashReporter.h"
#include "app/telemetry/ZQLogManager.h"
#include "app/telemetry/ZQSensorManager.h"
#include "app/telemetry/ZQTelemetrySettings.h"

#include <stdexcept>

namespace {

// The start-up steps as the application runs them, with what the delegate decided.
class ApplicationStartupSteps : public AppStartupSteps {
public:
    // The collection URL and public key come from the telemetry settings, while environment and
    // sample rate are passed on exactly as the delegate chose them. Debug output and automatic
    // session tracking are always off.
    void startCrashReporter(const std::string& environment, double sampleRate) override
    {
        ZQCrashReporter::Options options;
        options.collectionURL = ZQTelemetrySettings::crashCollectionURL();
        options.publicKey = ZQTelemetrySettings::crashPublicKey();
        options.environment = environment;
        options.sampleRate = sampleRate;
        options.debug = false;
        options.autoSessionTracking = false;
        ZQCrashReporter::shared().start(std::move(options));
    }
    void startApm(const std::string& appName, int sdkState) override { installRequestMonitoring(appName, sdkState); }
    bool isCrashed() override { return ZQLogManager::isCrashed(); }
    // The log manager's completion carries two optional strings, and they are dropped here. done
    // runs inside that completion, and an empty done is skipped rather than called.
    void uploadLog(const std::string& hint, int kind, std::function<void()> done) override
    {
        ZQLogManager::sharedManager().uploadLog(hint, kind, [done](std::optional<std::string>, std::optional<std::string>) {
            if (done)
                done();
        });
    }
    // The seam's contract has this step clear the crash flag, so isCrashed must be asked before it
    // to learn about the previous run.
    void startLogging() override { ZQLogManager::sharedManager().start(); }
    void startAnalytics(const nlohmann::json& superProperties, const nlohmann::json& launchOptions) override
    {
        ZQSensorManager::startAnalytics(superProperties, launchOptions);
    }
    void trackImei(const std::string& imei) override { ZQSensorManager::shareManager().trackImei(imei); }
    void stopProfileServer() override { HttpServerConfig::defaultHttpServerConfig().stopHttpServer(); }
};

// The station's permission query and the libraries below the shell reach the permission helper
// through this.
class ApplicationAuthManager : public ZQAuthManaging {
public:
    // Counting and requesting go through the shared ZQAuthManager instance, while the single
    // permissions below use its static helpers. requestAuth passes no completion, so its outcome
    // is not reported back.
    int unauthorizedCount() override { return ZQAuthManager::sharedManager().unauthorizedCount(); }
    void requestAuth() override { ZQAuthManager::sharedManager().requestAuthWithCompletion(nullptr); }
    void authMic(std::function<void(bool)> completion) override { ZQAuthManager::authMic(std::move(completion)); }
    void authVideo(std::function<void(bool)> completion) override { ZQAuthManager::authVideo(std::move(completion)); }
    void authLocation(std::function<void(bool)> completion) override
    {
        ZQAuthManager::authLocation(std::move(completion));
    }
    void authLocalNetwork() override { ZQAuthManager::authLocalNetwork(); }
};

// Adds the seam's name when AppSeam holds no implementation for it. The check is read when called,
// so it only reflects installs that have already run.
template <class Interface>
void checkSeam(std::vector<std::string>& missing)
{
    if (!AppSeam<Interface>::installed())
        missing.emplace_back(AppSeam<Interface>::name());
}

} // namespace

// The result lists the missing seams in the fixed order of the checks below. If only the station
// reports and permission seams lacked implementations, it would hold exactly those two names,
// station reports first.
std::vector<std::string> missingApplicationSeams()
{
    std::vector<std::string> missing;
    checkSeam<ZQUsageEvents>(missing);
    checkSeam<VeltraRequestOverlays>(missing);
    checkSeam<VeltraRequestFingerprint>(missing);
    checkSeam<VeltraLogUploader>(missing);
    checkSeam<ZQStationReports>(missing);
    checkSeam<ZQAuthManaging>(missing);
    checkSeam<AppStartupSteps>(missing);
    return missing;
}

// Checking comes last, so a seam that any installer left empty is reported. Throwing stops the
// start-up before any step reaches a missing implementation.
void installApplicationSeams()
{
    // What the libraries above lend to the ones below them, each library through its installer.
    installSharedUISeams();
    installApmSeams();
    installTelemetrySeams();
    installIdentitySeams();
    AppSeam<ZQAuthManaging>::install(std::make_shared<ApplicationAuthManager>());
    // The start-up steps the application delegate runs in its order.
    AppSeam<AppStartupSteps>::install(std::make_shared<ApplicationStartupSteps>());

    // The names are joined with ", ". The first name gets no separator because names is still
    // empty, so two missing seams A and B give "no implementation of A, B".
    if (auto missing = missingApplicationSeams(); !missing.empty()) {
        std::string names;
        for (const auto& name : missing)
            names += (names.empty() ? "" : ", ") + name;
        // Nothing installed above is removed before the error leaves, so those seams stay
        // installed.
        throw std::logic_error("the application cannot start: no implementation of " + names);
    }
}
