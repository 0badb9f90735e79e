#pragma once
// Which server environment the application talks to, and the addresses of the business's hosts in it.
//
// The state is resolved once per process: a state chosen on the engineering screen (encrypted
// "ZQ_Loacl_Server_Index") wins over the build's state ("server_state" of app_config.plist). Host
// names come from the "ServerHosts" dictionary of app_config.plist. One setting points every business
// host at a single server (tests and the demo run the server stub on loopback): the environment
// variable INSPECTION_SERVER_URL, read when the configuration is created, or setServerURLOverride()
// (the executable's --server URL). The service paths stay as they are; only scheme, host and port
// change.
#include "host/foundation/Object.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

// 1 production, 2 acceptance test (UAT), 3 development; 0 not resolved. Other values can be stored
// and are kept as they are.
enum class VeltraServerState : std::uint64_t {
    Unresolved = 0,
    Production = 1,
    Uat = 2,
    Development = 3,
};

// Keys of the configuration in the settings stores.
inline constexpr std::string_view kLocalServerIndexKey = "ZQ_Loacl_Server_Index"; // encrypted integer
inline constexpr std::string_view kAppIdKey = "ZQ_AppId";                         // encrypted string
inline constexpr std::string_view kTraceIdKey = "TraceId";                        // encrypted string
inline constexpr std::string_view kUserAgentKey = "ZQ_UA";                        // plain string
inline constexpr std::string_view kDefaultAppId = "201000";
inline constexpr std::string_view kServerURLEnvironmentVariable = "INSPECTION_SERVER_URL";

class VeltraServerConfig : public host::Object {
public:
    // Host names of the deployments, as app_config.plist's "ServerHosts" gives them.
    struct Hosts {
        std::string productionGateway;
        std::string uatGateway;
        std::string developmentGateway;
        // The older service of production, addressed by IP address (port 8080).
        std::string legacyService;
        // The second production gateway ("/app-ondoor/").
        std::string secondProductionGateway;
        // The outside coverage-query service.
        std::string coverageQuery;
        // The photo-box service on the local network (ports 9090 and 8089).
        std::string photoBox;
        // The object storage's regional endpoint (host name, no scheme).
        std::string objectStorageEndpoint;
    };

    VeltraServerConfig();

    // The one instance of the environment.
    static VeltraServerConfig& sharedInstance();

    // ---- State, application id, coverage source ----

    // The cached state; else the stored engineering choice when not 0; else the build's state. A
    // result of 0 is not kept, so it is looked up again next time.
    VeltraServerState serverState();
    // "server_state" of app_config.plist: 1 when the file is missing or unreadable, 0 when it has no
    // such key (or the value is not a number).
    static VeltraServerState getServerStateViaPlist();
    void setServerState(VeltraServerState state) { m_serverState = state; }

    // The stored application id of the channel; "201000" when none is stored.
    std::string appID() const;
    void setAppID(std::string appId) { m_appID = std::move(appId); }
    // Stores the engineering screen's choice; it takes effect at once in this process.
    void setAppID(std::string_view appId, VeltraServerState state);

    // The single element of the channel's "source" list; empty for none, an empty list or several.
    std::string coverage_sourceId() const;
    void setCoverage_sourceId(std::string sourceId) { m_coverageSourceId = std::move(sourceId); }

    bool useHttps() const { return m_useHttps; }
    void setUseHttps(bool useHttps) { m_useHttps = useHttps; }
    bool isHttpsEnable() const { return m_useHttps; }
    void setHttpsEnabled(bool enabled) { m_useHttps = enabled; }

    // ---- Hosts and the single-server setting ----

    // The configured hosts (read from app_config.plist on every call, so a changed list applies).
    static Hosts configuredHosts();

    // "scheme://host[:port][/path]" without a trailing "/"; nothing clears it. An error (and no
    // change) for text that is not an http or https URL with a host.
    bool setServerURLOverride(std::optional<std::string> url);
    const std::optional<std::string>& serverURLOverride() const { return m_serverURLOverride; }
    // The same for one environment only: while the state is state, every host points at url (a test
    // runs one stub per environment and sees a switch in engineering mode move the traffic). It wins
    // over the single setting; nothing for an unset state's override.
    bool setServerURLOverride(VeltraServerState state, std::optional<std::string> url);

    // The base of a host: the override when one is in force, else scheme "://" host, with the port
    // when one is given (0: none).
    std::string hostBase(std::string_view scheme, std::string_view host, std::uint16_t port = 0) const;
    // The production application gateway ("/opt-app-service/"), over https or http, whatever the
    // state: credentials and upload callbacks always go there.
    std::string productionGatewayURL(bool https) const;
    // The object storage's endpoint as "scheme://host[:port]": the override's when one is in force,
    // else https with the configured (or given) host. A given endpoint that names a scheme keeps it.
    std::string objectStorageEndpointURL(std::optional<std::string_view> endpoint = std::nullopt) const;

private:
    bool m_useHttps = true;
    std::string m_appID;
    std::string m_coverageSourceId;
    VeltraServerState m_serverState = VeltraServerState::Unresolved;
    std::optional<std::string> m_serverURLOverride;
    std::map<std::uint64_t, std::string> m_stateURLOverrides;

    // The override in force for the current state, if any.
    const std::optional<std::string> activeOverride() const;
};
