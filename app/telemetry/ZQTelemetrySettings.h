#pragma once
// Where logs, analytics, monitoring records and crash records go, and the secrets that go with them.
// Hosts come from app_config.plist's "ServerHosts" (and follow the single-server setting of
// VeltraServerConfig); tokens and keys come from AppSettings.plist. Each has a default for a bundle
// that lacks it. None of these values is ever written to the log.
#include <cstdint>
#include <string>
#include <string_view>

class ZQTelemetrySettings {
public:
    // The three chat webhooks of the log announcements.
    enum class Webhook { ReportId, Configuration, Feedback };

    // "https://chat-host" (or the single server); no trailing "/".
    static std::string chatServiceBase();
    // The webhook's access token (UUID form).
    static std::string webhookToken(Webhook webhook);

    // The analytics collection URL, path "/trace/log/".
    static std::string analyticsCollectionURL();

    // The crash collection's endpoint for crash records and the public key that authorises them.
    static std::string crashCollectionURL();
    static std::string crashPublicKey();

    // The request-monitoring collector for a monitoring state (1 test, 2 production); empty for any
    // other state.
    static std::string monitoringCollectorURL(std::uint64_t state);
    // The business's own domain name: requests to it are monitored and fingerprinted.
    static std::string businessDomain();

    // A configured host name of "ServerHosts", or fallback.
    static std::string configuredHost(std::string_view key, std::string_view fallback);
};
