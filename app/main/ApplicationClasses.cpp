#include "app/main/ApplicationClasses.h"

#include "app/apm/ApmClasses.h"
#include "app/apm/ApmStartup.h"
#include "app/autotests/AutoTestClasses.h"
#include "app/baselib/BaselibClasses.h"
#include "app/core/CoreClasses.h"
#include "app/identity/IdentityClasses.h"
#include "app/main/AppStartupServices.h"
#include "app/manualtests/ManualTestClasses.h"
#include "app/qualitycheck/QualityCheckClasses.h"
#include "app/request/RequestClasses.h"
#include "app/request/VeltraServerConfig.h"
#include "app/sharedui/SharedUIClasses.h"
#include "app/sharedui/ZQBundle.h"
#include "app/shell/ShellClasses.h"
#include "app/station/StationClasses.h"
#include "app/station/ZQStationServices.h"
#include "app/telemetry/TelemetryClasses.h"
#include "app/telemetry/ZQCoreStartup.h"
#include "app/telemetry/ZQLogManager.h"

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

void installApplicationServices()
{
    // The main bundle looks texts up in the language chosen inside the application.
    ZQBundle::installLanguageBundle();
    // The report bodies and the station's report request for the libraries below the report builder.
    installIdentityServices();

    // The request layer's log upload.
    ZQCoreStartup::installLogServices();

    // The start-up steps the application delegate runs in its order.
    auto& startup = AppStartupServices::current();
    startup.startCrashReporter = [](const std::string&, double) { ZQCoreStartup::startCrashReporter(); };
    startup.startApm = [](const std::string&, int) {
        installRequestMonitoring(static_cast<std::uint64_t>(VeltraServerConfig::sharedInstance().serverState()));
    };
    startup.isCrashed = [] { return ZQLogManager::isCrashed(); };
    startup.uploadLog = [](const std::string& hint, int kind, std::function<void()> done) {
        ZQLogManager::sharedManager().uploadLog(hint, kind, [done](std::optional<std::string>, std::optional<std::string>) {
            if (done)
                done();
        });
    };
    startup.startLogging = [] { ZQLogManager::sharedManager().start(); };
    startup.startAnalytics = [](const nlohmann::json&, const nlohmann::json&) { ZQCoreStartup::startUsageAnalytics(); };

    // The station's log uploads go through the log manager.
    auto& station = ZQStationServices::current();
    station.uploadWithAiReportId = [](const std::string& reportId, ZQStationServices::UploadDone done) {
        ZQLogManager::sharedManager().uploadWithAiReportId(reportId, [done](std::optional<std::string> url,
                                                                            std::optional<std::string> message) {
            if (done)
                done(url, message);
        });
    };
    station.uploadWithSerialNo = [](const std::string& serialNo, ZQStationServices::UploadDone done) {
        ZQLogManager::sharedManager().uploadWithSerialNo(serialNo, [done](std::optional<std::string> url,
                                                                          std::optional<std::string> message) {
            if (done)
                done(url, message);
        });
    };
}
