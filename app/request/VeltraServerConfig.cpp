/*
 * Resolves which server environment the app uses and builds host addresses from app_config.plist,
 * the encrypted settings store and in-process overrides. serverState() caches its answer in
 * m_serverState; setAppID() writes both settings and updates that cache at once. Every host base
 * goes through activeOverride(): a per-state override beats the single override, which
 * setServerURLOverride() or the environment variable read in the constructor sets.
 * configuredHosts() rereads the plist on each call instead of caching it.
 */
#include "app/request/VeltraServerConfig.h"

#include "app/core/DataManager.h"
#include "app/core/Util.h"
#include "host/foundation/AppEnvironment.h"
#include "host/foundation/Bundle.h"
#include "host/foundation/Log.h"
#include "host/foundation/Value.h"
#include "host/net/Url.h"

#include <nlohmann/json.hpp>

#include <cstdlib>

namespace {

constexpr std::string_view kConfigPlist = "app_config.plist";
constexpr std::string_view kServerStateKey = "server_state";
constexpr std::string_view kServerHostsKey = "ServerHosts";

// A missing key and a non-string value both give an empty host name instead of an error.
std::string hostSetting(const nlohmann::json& hosts, const char* key)
{
    auto it = hosts.find(key);
    if (it == hosts.end() || !it->is_string())
        return {};
    return it->get<std::string>();
}

} // namespace

VeltraServerConfig::VeltraServerConfig()
{
    // An empty environment variable counts as unset; an invalid one is logged and sets no
    // override.
    if (const char* url = std::getenv(kServerURLEnvironmentVariable.data()); url && *url) {
        if (!setServerURLOverride(std::string(url)))
            LOG_WARN("{} is not an http(s) URL; the configured hosts stay in force", kServerURLEnvironmentVariable);
    }
}

VeltraServerConfig& VeltraServerConfig::sharedInstance()
{
    return host::AppEnvironment::current().singleton<VeltraServerConfig>();
}

VeltraServerState VeltraServerConfig::serverState()
{
    // Only a nonzero state returns early, so an Unresolved result is worked out again on the next
    // call.
    if (m_serverState != VeltraServerState::Unresolved)
        return m_serverState;
    // A nonzero stored index wins and is cast into the enum unchanged, even outside 1 to 3.
    if (auto stored = Util::deIntValueForKey(kLocalServerIndexKey); stored != 0)
        m_serverState = static_cast<VeltraServerState>(static_cast<std::uint32_t>(stored));
    else
        m_serverState = getServerStateViaPlist();
    return m_serverState;
}

VeltraServerState VeltraServerConfig::getServerStateViaPlist()
{
    auto config = host::Bundle::main().plist(kConfigPlist);
    // A missing or non-dictionary plist means Production, while a plist without the key means
    // Unresolved.
    if (!config || !config->is_object())
        return VeltraServerState::Production;
    auto it = config->find(kServerStateKey);
    if (it == config->end())
        return VeltraServerState::Unresolved;
    if (it->is_number() || it->is_boolean())
        return static_cast<VeltraServerState>(host::value::intOf(*it));
    if (it->is_string()) {
        // A text holding a number reads as that number, as the platform's integer value does.
        const auto& text = it->get_ref<const std::string&>();
        // strtoll reads leading digits and gives 0 when there are none: "2x" becomes Uat and "abc"
        // becomes Unresolved.
        return static_cast<VeltraServerState>(std::strtoll(text.c_str(), nullptr, 10));
    }
    return VeltraServerState::Unresolved;
}

std::string VeltraServerConfig::appID() const
{
    auto stored = Util::deStringValueForKey(kAppIdKey);
    // With no stored id, the default "201000" is returned.
    if (!stored)
        return std::string(kDefaultAppId);
    return *stored;
}

void VeltraServerConfig::setAppID(std::string_view appId, VeltraServerState state)
{
    // Both values are saved before the cache changes, so the choice survives a restart and
    // serverState() returns it at once without reading the store again.
    Util::enSaveForKeyWithStringValue(kAppIdKey, appId);
    Util::enSaveForKeyWithIntValue(kLocalServerIndexKey, static_cast<std::int64_t>(state));
    m_appID = std::string(appId);
    m_serverState = state;
}

std::string VeltraServerConfig::coverage_sourceId() const
{
    auto model = DataManager::sharedInstance().getVersionInfoModel();
    if (!model || !model->channelParameters())
        return {};
    const auto& source = model->channelParameters()->source();
    // Only exactly one source gives a result: ["a"] gives "a", while [] or ["a","b"] give "".
    if (!source || source->size() != 1)
        return {};
    return source->front();
}

VeltraServerConfig::Hosts VeltraServerConfig::configuredHosts()
{
    Hosts hosts;
    auto config = host::Bundle::main().plist(kConfigPlist);
    if (!config || !config->is_object())
        return hosts;
    auto it = config->find(kServerHostsKey);
    if (it == config->end() || !it->is_object())
        return hosts;
    const auto& table = *it;
    hosts.productionGateway = hostSetting(table, "ProductionGateway");
    hosts.uatGateway = hostSetting(table, "UatGateway");
    hosts.developmentGateway = hostSetting(table, "DevelopmentGateway");
    hosts.legacyService = hostSetting(table, "LegacyService");
    hosts.secondProductionGateway = hostSetting(table, "SecondProductionGateway");
    hosts.coverageQuery = hostSetting(table, "CoverageQuery");
    hosts.photoBox = hostSetting(table, "PhotoBox");
    hosts.objectStorageEndpoint = hostSetting(table, "ObjectStorageEndpoint");
    return hosts;
}

namespace {

// "scheme://host[:port][/path]" without a trailing "/"; nothing for text that is not an http or https
// URL with a host.
std::optional<std::string> overrideBase(const std::string& url)
{
    auto parsed = host::net::Url::parse(url);
    if (!parsed || (parsed->scheme() != "http" && parsed->scheme() != "https") || parsed->host().empty())
        return std::nullopt;
    std::string path = parsed->path();
    while (!path.empty() && path.back() == '/')
        path.pop_back();
    return parsed->origin() + path;
}

} // namespace

bool VeltraServerConfig::setServerURLOverride(std::optional<std::string> url)
{
    // Passing no URL clears the single override and always succeeds.
    if (!url) {
        m_serverURLOverride.reset();
        return true;
    }
    auto base = overrideBase(*url);
    // Invalid text returns false and leaves the previous override as it was.
    if (!base)
        return false;
    m_serverURLOverride = *base;
    LOG_INFO("every business host now points at {}", *m_serverURLOverride);
    return true;
}

bool VeltraServerConfig::setServerURLOverride(VeltraServerState state, std::optional<std::string> url)
{
    // Overrides are keyed by the state's raw integer, so a state outside the named values can have
    // one too.
    const auto key = static_cast<std::uint64_t>(state);
    if (!url) {
        m_stateURLOverrides.erase(key);
        return true;
    }
    auto base = overrideBase(*url);
    if (!base)
        return false;
    m_stateURLOverrides[key] = *base;
    LOG_INFO("in state {} every business host points at {}", key, *base);
    return true;
}

const std::optional<std::string> VeltraServerConfig::activeOverride() const
{
    // serverState() may read the settings store and the plist, so it is called only when a
    // per-state override exists.
    if (!m_stateURLOverrides.empty()) {
        // The state is resolved (and cached) on first use; asking for it changes nothing visible.
        const auto state = static_cast<std::uint64_t>(const_cast<VeltraServerConfig*>(this)->serverState());
        if (auto it = m_stateURLOverrides.find(state); it != m_stateURLOverrides.end())
            return it->second;
    }
    // With no matching per-state override, the single override applies; it may itself be empty.
    return m_serverURLOverride;
}

std::string VeltraServerConfig::hostBase(std::string_view scheme, std::string_view host, std::uint16_t port) const
{
    // An override replaces scheme, host and port completely, so the scheme and port passed in are
    // ignored while one is in force.
    if (auto active = activeOverride())
        return *active;
    std::string base = std::string(scheme) + "://" + std::string(host);
    if (port != 0)
        base += ":" + std::to_string(port);
    return base;
}

std::string VeltraServerConfig::productionGatewayURL(bool https) const
{
    // hostBase never ends in "/", so this join gives exactly one slash before "opt-app-service/".
    return hostBase(https ? "https" : "http", configuredHosts().productionGateway) + "/opt-app-service/";
}

std::string VeltraServerConfig::objectStorageEndpointURL(std::optional<std::string_view> endpoint) const
{
    if (auto active = activeOverride()) {
        // Only the origin: the storage service addresses buckets and objects from the root.
        if (auto parsed = host::net::Url::parse(*active))
            return parsed->origin();
        // If the override does not parse as a URL, it is returned whole.
        return *active;
    }
    std::string host = endpoint ? std::string(*endpoint) : configuredHosts().objectStorageEndpoint;
    if (host.find("://") != std::string::npos)
        return host;
    return "https://" + host;
}
