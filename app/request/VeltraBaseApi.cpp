/*
 * Base of the gateway requests. It supplies the request URL and common headers, records the offset
 * between the local clock and the reply's Date, and hands callers the typed request in its
 * callbacks. It also reads reply JSON by dotted key paths, with code and reason helpers, and
 * offers static base URLs chosen by VeltraServerConfig's server state.
 */
#include "app/request/VeltraBaseApi.h"

#include "app/core/AppSeam.h"
#include "app/core/Util.h"
#include "app/request/ReplyValues.h"
#include "app/request/VeltraLogMask.h"
#include "app/request/VeltraRequestFingerprint.h"
#include "app/request/VeltraServerConfig.h"
#include "host/foundation/AppEnvironment.h"
#include "host/foundation/Bundle.h"
#include "host/foundation/DateFormat.h"
#include "host/foundation/Log.h"
#include "host/net/HttpClient.h"
#include "host/net/TlsPolicy.h"

#include <cmath>
#include <cstdio>

namespace {

// Returned by reference for paths that are missing, so the reference stays valid after the call.
const nlohmann::json kNull;

std::string formatWholeSeconds(double seconds)
{
    char text[64];
    // "%.f" means precision 0, so the value is rounded to whole seconds rather than truncated;
    // 12.6 gives "13".
    std::snprintf(text, sizeof text, "%.f", seconds);
    return text;
}

} // namespace

VeltraBaseApi::VeltraBaseApi()
{
    // Sets the policy on the shared HTTP client, so it applies to every request using that client,
    // not only to this one.
    if (VeltraServerConfig::sharedInstance().isHttpsEnable())
        host::net::HttpClient::shared().setTlsPolicy(host::net::TlsPolicy::standard());
}

VeltraBaseApi::~VeltraBaseApi() = default;

std::string VeltraBaseApi::requestUrl() { return getOPTBaseRequestURL(); }

std::map<std::string, std::string> VeltraBaseApi::requestHeaderFieldValueDictionary()
{
    std::map<std::string, std::string> headers;
    headers["version"] = host::Bundle::main().shortVersion();
    headers["osVersion"] = Util::getOsVersion();
    headers["os"] = "iOS";
    headers["app-id"] = appid();
    headers["timestamp"] = timestamp();
    if (auto traceId = Util::deStringValueForKey(kTraceIdKey))
        headers["inspection-trace-id"] = *traceId;
    if (auto userAgent = Util::stringValueForKey(kUserAgentKey)) {
        // Fingerprint fields are assigned after the fixed headers, so a field with the same name
        // replaces the fixed value. Non-string field values are sent as JSON text.
        auto fields = AppSeam<VeltraRequestFingerprint>::current().headerFields(*userAgent, requestUrl());
        if (fields.is_object()) {
            for (auto it = fields.begin(); it != fields.end(); ++it)
                headers[it.key()] = it->is_string() ? it->get<std::string>() : it->dump();
        }
    }
    return headers;
}

void VeltraBaseApi::requestCompleteFilter()
{
    double replyDate = 0;
    // When the Date header is missing or unreadable, replyDate stays 0.
    if (auto date = responseHeaders().get("Date")) {
        if (auto parsed = host::DateFormat::parseTime(*date, "EEE, dd MMM yyyy HH:mm:ss zzz", "GMT"))
            replyDate = std::chrono::duration<double>(parsed->time_since_epoch()).count();
    }
    // Local time minus the server's Date, in seconds; a local 1000 and a server 990 give 10.
    m_diffTime = host::AppEnvironment::current().clock().secondsSince1970() - replyDate;
}

void VeltraBaseApi::start(Callback success, Callback failure)
{
    startWithCallbacks(
        [success = std::move(success)](BaseRequest& request) {
            // A null callback is skipped; the request is passed on cast to VeltraBaseApi.
            if (success)
                success(static_cast<VeltraBaseApi&>(request));
        },
        [failure = std::move(failure)](BaseRequest& request) {
            if (failure)
                failure(static_cast<VeltraBaseApi&>(request));
        });
}

std::int64_t VeltraBaseApi::responseCode() const
{
    const auto& reply = responseJSONObject();
    if (!reply.is_object())
        return 0;
    auto it = reply.find("code");
    if (it == reply.end())
        return 0;
    // The code may be a number or numeric text, so "200" gives 200. Anything unreadable, a missing
    // code or a non-object reply gives 0.
    return veltra::integerValue(*it).value_or(0);
}

std::optional<std::string> VeltraBaseApi::errorReason() const
{
    const auto& reply = responseJSONObject();
    if (!reply.is_object())
        return std::nullopt;
    // "reason" is tried before "resultMessage", and the first non-null value wins.
    for (const char* key : {"reason", "resultMessage"}) {
        auto it = reply.find(key);
        if (it != reply.end() && !it->is_null())
            return it->is_string() ? it->get<std::string>() : it->dump();
    }
    return std::nullopt;
}

const nlohmann::json& VeltraBaseApi::responseValue(std::string_view keyPath) const
{
    return valueAtKeyPath(responseJSONObject(), keyPath);
}

const nlohmann::json& VeltraBaseApi::valueAtKeyPath(const nlohmann::json& root, std::string_view keyPath)
{
    // Walks the dotted path one key at a time: "data.url" reads root["data"]["url"]. A step into a
    // non-object or a missing key returns kNull.
    const nlohmann::json* node = &root;
    std::size_t start = 0;
    while (start <= keyPath.size()) {
        auto end = keyPath.find('.', start);
        auto key = keyPath.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (!node->is_object())
            return kNull;
        auto it = node->find(key);
        if (it == node->end())
            return kNull;
        node = &*it;
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
    return *node;
}

std::string VeltraBaseApi::getOPTBaseRequestURL()
{
    auto& config = VeltraServerConfig::sharedInstance();
    auto hosts = VeltraServerConfig::configuredHosts();
    switch (config.serverState()) {
    case VeltraServerState::Production:
        // Production follows useHttps, UAT always uses https, and any other state uses the
        // development gateway over http.
        return config.hostBase(config.useHttps() ? "https" : "http", hosts.productionGateway) + "/opt-app-service/";
    case VeltraServerState::Uat:
        return config.hostBase("https", hosts.uatGateway) + "/opt-app-service/";
    default:
        return config.hostBase("http", hosts.developmentGateway) + "/opt-app-service/";
    }
}

std::optional<std::string> VeltraBaseApi::getBaseRequestUrl()
{
    auto& config = VeltraServerConfig::sharedInstance();
    switch (config.serverState()) {
    case VeltraServerState::Production:
        if (config.useHttps())
            return getOPTBaseRequestURL();
        // Production without https goes to the legacy service on port 8080. States other than the
        // three listed give nothing.
        return config.hostBase("http", VeltraServerConfig::configuredHosts().legacyService, 8080) + "/servicefactory/";
    case VeltraServerState::Uat:
    case VeltraServerState::Development:
        return getOPTBaseRequestURL();
    default:
        return std::nullopt;
    }
}

std::optional<std::string> VeltraBaseApi::getOtherBaseRequestUrl()
{
    auto& config = VeltraServerConfig::sharedInstance();
    switch (config.serverState()) {
    case VeltraServerState::Production:
        if (config.useHttps())
            return getOPTBaseRequestURL();
        // Production without https goes to the second production gateway over https.
        return config.hostBase("https", VeltraServerConfig::configuredHosts().secondProductionGateway) + "/app-ondoor/";
    case VeltraServerState::Uat:
    case VeltraServerState::Development:
        return getOPTBaseRequestURL();
    default:
        return std::nullopt;
    }
}

std::string VeltraBaseApi::getSrvBaseRequestUrl()
{
    // The URL ends in "key=" so that the caller can append the key.
    return VeltraServerConfig::sharedInstance().hostBase("http", VeltraServerConfig::configuredHosts().coverageQuery) + "/APICall2?key=";
}

std::string VeltraBaseApi::getIphoneDataRequestUrl()
{
    auto& config = VeltraServerConfig::sharedInstance();
    auto hosts = VeltraServerConfig::configuredHosts();
    if (config.serverState() == VeltraServerState::Production)
        return config.hostBase("http", hosts.productionGateway) + "/opt-query/";
    return config.hostBase("http", hosts.uatGateway) + "/opt-query/";
}

std::string VeltraBaseApi::getPhotoBoxUrl()
{
    auto& config = VeltraServerConfig::sharedInstance();
    // Production uses port 9090 and every other state uses 8089.
    std::uint16_t port = config.serverState() == VeltraServerState::Production ? 9090 : 8089;
    return config.hostBase("http", VeltraServerConfig::configuredHosts().photoBox, port) + "/";
}

std::string VeltraBaseApi::getTarvoModuleBaseUrl()
{
    auto& config = VeltraServerConfig::sharedInstance();
    auto hosts = VeltraServerConfig::configuredHosts();
    if (config.serverState() == VeltraServerState::Production)
        return config.hostBase("http", hosts.productionGateway) + "/";
    return config.hostBase("http", hosts.uatGateway) + "/";
}

std::string VeltraBaseApi::appid() { return VeltraServerConfig::sharedInstance().appID(); }

std::string VeltraBaseApi::coverage_sourceId() { return VeltraServerConfig::sharedInstance().coverage_sourceId(); }

std::string VeltraBaseApi::timestamp()
{
    return formatWholeSeconds(host::AppEnvironment::current().clock().secondsSince1970());
}

double VeltraBaseApi::correctTimeStamp() const
{
    double now = host::AppEnvironment::current().clock().secondsSince1970();
    // A zero offset leaves the local time as it is. Otherwise the offset is added: now 1000 with
    // offset 10 gives 1010.
    return m_diffTime != 0 ? now + m_diffTime : now;
}

void VeltraBaseApi::saveForKeyWithBoolValue(std::string_view key, bool value)
{
    Util::saveForKeyWithBoolValue(key, value);
}

std::string VeltraBaseApi::maskedUrl() const
{
    // The URL is masked first, then escaped for the log.
    return host::escapeForLog(VeltraLogMask::maskUrl(sentUrl()));
}

std::string VeltraBaseApi::maskedResponse() const
{
    return VeltraLogMask::forLog(responseString());
}
