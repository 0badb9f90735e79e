/*
 * Resolves telemetry endpoints and secrets from the bundle. configuredHost asks the bundle for
 * app_config.plist on each call. It takes a host from the ServerHosts table only when the entry is
 * a non-empty string, and falls back to the default in every other case, a missing file or a wrong
 * type included. Each host goes through VeltraServerConfig's hostBase with the https scheme before
 * a path is appended. Tokens, keys and the crash project come from the bundle's settings, each
 * with its own default.
 */
#include "app/telemetry/ZQTelemetrySettings.h"

#include "app/request/VeltraServerConfig.h"
#include "host/foundation/Bundle.h"

#include <nlohmann/json.hpp>

namespace {

// Defaults for a bundle without the entries (the shipped resources carry the same values).
constexpr std::string_view kDefaultChatHost = "open.chat-service.example";
constexpr std::string_view kDefaultAnalyticsHost = "bi-log.veltra.example";
constexpr std::string_view kDefaultCrashHost = "crash.veltra.example";
constexpr std::string_view kDefaultMonitoringTestHost = "apm-test.veltra.example";
constexpr std::string_view kDefaultMonitoringProductionHost = "apm.veltra.example";
constexpr std::string_view kDefaultBusinessDomain = "veltra.example";

constexpr std::string_view kDefaultReportIdToken = "6c0b4b1e-2f5a-4d0e-9a47-3b8f5e21c7d4";
constexpr std::string_view kDefaultConfigurationToken = "a93e7d20-58c1-4f6b-8e02-7d41c9b5f316";
constexpr std::string_view kDefaultFeedbackToken = "f2d8c614-0b7e-4a39-b5c8-91e6a07d3f52";
constexpr std::string_view kDefaultCrashPublicKey = "3f8a1c9e5b7d40a2b6e4c8d0f1a3b5c7";
constexpr std::string_view kDefaultCrashProject = "17";

} // namespace

std::string ZQTelemetrySettings::configuredHost(std::string_view key, std::string_view fallback)
{
    auto config = host::Bundle::main().plist("app_config.plist");
    // The string check comes before get, which would throw on a non-string value; an empty string
    // also falls back.
    if (config && config->is_object()) {
        auto table = config->find("ServerHosts");
        if (table != config->end() && table->is_object()) {
            auto it = table->find(std::string(key));
            if (it != table->end() && it->is_string() && !it->get<std::string>().empty())
                return it->get<std::string>();
        }
    }
    return std::string(fallback);
}

std::string ZQTelemetrySettings::chatServiceBase()
{
    return VeltraServerConfig::sharedInstance().hostBase("https", configuredHost("ChatService", kDefaultChatHost));
}

std::string ZQTelemetrySettings::webhookToken(Webhook webhook)
{
    auto& bundle = host::Bundle::main();
    switch (webhook) {
    case Webhook::ReportId: return bundle.settingString("LogWebhookTokenReportId", kDefaultReportIdToken);
    case Webhook::Configuration: return bundle.settingString("LogWebhookTokenConfiguration", kDefaultConfigurationToken);
    // Feedback leaves the switch and shares the final return, which also covers any value outside
    // the three cases.
    case Webhook::Feedback: break;
    }
    return bundle.settingString("LogWebhookTokenFeedback", kDefaultFeedbackToken);
}

std::string ZQTelemetrySettings::analyticsCollectionURL()
{
    return VeltraServerConfig::sharedInstance().hostBase("https", configuredHost("AnalyticsCollection", kDefaultAnalyticsHost))
        + "/trace/log/";
}

std::string ZQTelemetrySettings::crashCollectionURL()
{
    auto project = host::Bundle::main().settingString("CrashCollectionProject", kDefaultCrashProject);
    return VeltraServerConfig::sharedInstance().hostBase("https", configuredHost("CrashCollection", kDefaultCrashHost))
        + "/api/" + project + "/crash-report/";
}

std::string ZQTelemetrySettings::crashPublicKey()
{
    return host::Bundle::main().settingString("CrashCollectionPublicKey", kDefaultCrashPublicKey);
}

std::string ZQTelemetrySettings::monitoringCollectorURL(std::uint64_t state)
{
    std::string host;
    // Only states 1 and 2 have collectors. For any other state the empty string tells the caller
    // there is none, and hostBase is not called.
    if (state == 1)
        host = configuredHost("MonitoringTestCollector", kDefaultMonitoringTestHost);
    else if (state == 2)
        host = configuredHost("MonitoringProductionCollector", kDefaultMonitoringProductionHost);
    else
        return {};
    return VeltraServerConfig::sharedInstance().hostBase("https", host) + "/frontapilog";
}

std::string ZQTelemetrySettings::businessDomain() { return configuredHost("BusinessDomain", kDefaultBusinessDomain); }
