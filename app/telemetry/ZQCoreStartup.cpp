/*
 * Wires the telemetry services into the application at start-up. The crash reporter gets options
 * chosen from the request layer's server state. Logging starts either at once or after a crashed
 * run's log has been uploaded. The analytics client is started with fixed options and super
 * properties. Two small adapters, installed through AppSeam, route the request layer's log uploads
 * to the log manager and the inspection record's usage events to the sensor manager.
 */
#include "app/telemetry/ZQCoreStartup.h"

#include "app/core/AppSeam.h"
#include "app/core/DataManager.h"
#include "app/core/ZQUsageEvents.h"
#include "app/request/VeltraLogUploader.h"
#include "app/request/VeltraServerConfig.h"
#include "app/telemetry/ZQAnalyticsClient.h"
#include "app/telemetry/ZQCrashReporter.h"
#include "app/telemetry/ZQLogManager.h"
#include "app/telemetry/ZQSensorManager.h"
#include "app/telemetry/ZQTelemetrySettings.h"
#include "host/foundation/Log.h"

namespace {

// The request layer's log upload is the log manager's.
class LogManagerUploader : public VeltraLogUploader {
public:
    void uploadLog(const std::string& hint, int kind, Completion completion) override
    {
        ZQLogManager::sharedManager().uploadLog(hint, kind, std::move(completion));
    }
};

// The inspection record's usage events go through the analytics wrapper.
class SensorManagerUsageEvents : public ZQUsageEvents {
public:
    void track(int kind, const nlohmann::json& properties) override { ZQSensorManager::shareManager().track(kind, properties); }
};

} // namespace

void ZQCoreStartup::startCrashReporter()
{
    // The server state's enum value is passed as an unsigned 64-bit number to pick the reporter's
    // options.
    auto state = static_cast<std::uint64_t>(VeltraServerConfig::sharedInstance().serverState());
    ZQCrashReporter::shared().start(ZQCrashReporter::optionsForServerState(state));
}

void ZQCoreStartup::startLogging(std::function<void()> started)
{
    auto& manager = ZQLogManager::sharedManager();
    // After a crash the manager is started only inside the upload's completion, whatever its URL
    // and message say, so the crashed run's log goes up before new logging begins; the early
    // return keeps start() and started from also running at once.
    if (ZQLogManager::isCrashed()) {
        manager.uploadLog("crash", static_cast<std::int64_t>(ZQUploadLogType::Crash),
                          [started](std::optional<std::string>, std::optional<std::string>) {
                              ZQLogManager::sharedManager().start();
                              if (started)
                                  started();
                          });
        return;
    }
    manager.start();
    if (started)
        started();
}

void ZQCoreStartup::startUsageAnalytics()
{
    auto& client = ZQAnalyticsClient::sharedInstance();
    ZQAnalyticsClient::Options options;
    options.serverURL = ZQTelemetrySettings::analyticsCollectionURL();
    options.debugMode = false;
    options.flushInterval = 0;
    options.flushBulkSize = 0;
    client.start(options);
    // Registered after start(); every value is a text, and a missing channel name becomes an empty
    // text.
    client.registerSuperProperties({
        {"app_name", "vel_tra"},
        {"platform", "ios"},
        {"app_channel", DataManager::sharedInstance().getChannelName().value_or("")},
        {"user_key", "0"},
    });
    client.trackInstallation("AppInstall");
    client.enableAutoTrack(ZQAnalyticsClient::kAutoTrackAppStart | ZQAnalyticsClient::kAutoTrackAppEnd
                           | ZQAnalyticsClient::kAutoTrackAppClick | ZQAnalyticsClient::kAutoTrackAppViewScreen);
    client.enableLog(false);
}

void ZQCoreStartup::installLogServices()
{
    AppSeam<VeltraLogUploader>::install(std::make_shared<LogManagerUploader>());
    AppSeam<ZQUsageEvents>::install(std::make_shared<SensorManagerUsageEvents>());
}
