#include "app/main/ApplicationClasses.h"

#include "app/apm/ApmClasses.h"
#include "app/apm/ApmStartup.h"
#include "app/autotests/AutoTestClasses.h"
#include "app/baselib/BaselibClasses.h"
#include "app/core/AppSeam.h"
#include "app/core/CoreClasses.h"
#include "app/core/ZQUsageEvents.h"
#include "app/identity/HttpServerConfig.h"
#include "app/identity/IdentityClasses.h"
#include "app/main/AppStartupSteps.h"
#include "app/manualtests/ManualTestClasses.h"
#include "app/qualitycheck/QualityCheckClasses.h"
#include "app/request/RequestClasses.h"
#include "app/request/VeltraLogUploader.h"
#include "app/request/VeltraRequestFingerprint.h"
#include "app/request/VeltraRequestOverlays.h"
#include "app/request/VeltraServerConfig.h"
#include "app/sharedui/SharedUIClasses.h"
#include "app/sharedui/ZQBundle.h"
#include "app/shell/ShellClasses.h"
#include "app/shell/ZQAuthManager.h"
#include "app/station/StationClasses.h"
#include "app/station/ZQAuthManaging.h"
#include "app/station/ZQStationReports.h"
#include "app/telemetry/TelemetryClasses.h"
#include "app/telemetry/ZQCoreStartup.h"
#include "app/telemetry/ZQLogManager.h"
#include "app/telemetry/ZQSensorManager.h"
#include "host/device/Handset.h"
#include "host/foundation/Log.h"

#include <stdexcept>

namespace {

// The start-up steps as the application runs them.
class ApplicationStartupSteps : public AppStartupSteps {
public:
    void startCrashReporter(const std::string&, double) override { ZQCoreStartup::startCrashReporter(); }
    void startApm(const std::string&, int) override
    {
        installRequestMonitoring(static_cast<std::uint64_t>(VeltraServerConfig::sharedInstance().serverState()));
    }
    bool isCrashed() override { return ZQLogManager::isCrashed(); }
    void uploadLog(const std::string& hint, int kind, std::function<void()> done) override
    {
        ZQLogManager::sharedManager().uploadLog(hint, kind, [done](std::optional<std::string>, std::optional<std::string>) {
            if (done)
                done();
        });
    }
    void startLogging() override { ZQLogManager::sharedManager().start(); }
    void startAnalytics(const nlohmann::json&, const nlohmann::json&) override { ZQCoreStartup::startUsageAnalytics(); }
    void trackImei(const std::string& imei) override { ZQSensorManager::shareManager().trackImei(imei); }
    void stopProfileServer() override { HttpServerConfig::defaultHttpServerConfig().stopHttpServer(); }
};

// The station's permission query and the libraries below the shell reach the permission helper
// through this.
class ApplicationAuthManager : public ZQAuthManaging {
public:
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

template <class Interface>
void checkSeam(std::vector<std::string>& missing)
{
    if (!AppSeam<Interface>::installed())
        missing.emplace_back(AppSeam<Interface>::name());
}

} // namespace

void registerApplicationClasses()
{
    registerCoreClasses();
    registerRequestClasses();
    registerTelemetryClasses();
    registerApmClasses();
    registerBaselibClasses();
    registerSharedUIClasses();
    registerStationClasses();
    registerQualityCheckClasses();
    registerAutoTestClasses();
    registerManualTestClasses();
    registerIdentityClasses();
    registerShellClasses();
}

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

void installApplicationServices()
{
    // The main bundle looks texts up in the language chosen inside the application.
    ZQBundle::installLanguageBundle();

    // What the libraries above lend to the ones below them.
    installSharedUIServices();
    installRequestFingerprint();
    ZQCoreStartup::installLogServices();
    installIdentityServices();
    AppSeam<ZQAuthManaging>::install(std::make_shared<ApplicationAuthManager>());
    // The start-up steps the application delegate runs in its order.
    AppSeam<AppStartupSteps>::install(std::make_shared<ApplicationStartupSteps>());

    if (auto missing = missingApplicationSeams(); !missing.empty()) {
        std::string names;
        for (const auto& name : missing)
            names += (names.empty() ? "" : ", ") + name;
        throw std::logic_error("the application cannot start: no implementation of " + names);
    }
}
