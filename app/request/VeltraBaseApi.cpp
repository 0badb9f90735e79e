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

const nlohmann::json kNull;

std::string statusText(long status)
{
    switch (status) {
    case 400: return "bad request";
    case 401: return "unauthorized";
    case 403: return "forbidden";
    case 404: return "not found";
    case 405: return "method not allowed";
    case 408: return "request timed out";
    case 413: return "request too large";
    case 429: return "too many requests";
    case 500: return "internal server error";
    case 501: return "unimplemented";
    case 502: return "bad gateway";
    case 503: return "service unavailable";
    case 504: return "gateway timed out";
    default: break;
    }
    if (status >= 300 && status < 400)
        return "redirected";
    if (status >= 400 && status < 500)
        return "client error";
    return "server error";
}

host::net::QueryItems queryItemsOf(const nlohmann::json& arguments)
{
    host::net::QueryItems items;
    if (!arguments.is_object())
        return items;
    for (auto it = arguments.begin(); it != arguments.end(); ++it)
        items.emplace_back(it.key(), it->is_string() ? it->get<std::string>() : it->dump());
    return items;
}

std::string formatWholeSeconds(double seconds)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.f", seconds);
    return text;
}

} // namespace

VeltraBaseApi::VeltraBaseApi()
{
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
    if (auto date = m_response.headers.get("Date")) {
        if (auto parsed = host::DateFormat::parseTime(*date, "EEE, dd MMM yyyy HH:mm:ss zzz", "GMT"))
            replyDate = std::chrono::duration<double>(parsed->time_since_epoch()).count();
    }
    m_diffTime = host::AppEnvironment::current().clock().secondsSince1970() - replyDate;
}

void VeltraBaseApi::start(Callback success, Callback failure)
{
    if (m_executing)
        stop();
    m_success = std::move(success);
    m_failure = std::move(failure);
    m_error.reset();
    m_response = {};
    m_responseJson = nullptr;

    host::net::HttpRequest request;
    request.url = requestUrl();
    request.method = requestMethod() == VeltraRequestMethod::POST ? "POST" : "GET";
    request.timeout = requestTimeoutInterval();
    auto arguments = requestArgument();
    if (request.method == "GET") {
        if (arguments && arguments->is_object() && !arguments->empty()) {
            auto query = host::net::buildQuery(queryItemsOf(*arguments));
            request.url += (request.url.find('?') == std::string::npos ? "?" : "&") + query;
        }
    } else if (requestSerializerType() == VeltraRequestSerializerType::JSON) {
        if (arguments)
            request.setJsonBody(*arguments);
        else
            request.headers.set("Content-Type", "application/json");
    } else if (arguments) {
        request.setFormBody(queryItemsOf(*arguments));
    }
    for (auto& [name, value] : requestHeaderFieldValueDictionary())
        request.headers.set(name, value);
    m_sentUrl = request.url;

    m_executing = true;
    auto self = std::static_pointer_cast<VeltraBaseApi>(shared_from_this());
    m_taskId = host::net::HttpClient::shared().send(std::move(request), [self](const host::net::HttpResponse& response) {
        self->finish(response);
    });
}

void VeltraBaseApi::stop()
{
    if (!m_executing)
        return;
    host::net::HttpClient::shared().cancel(m_taskId);
    m_executing = false;
    m_success = nullptr;
    m_failure = nullptr;
}

void VeltraBaseApi::finish(const host::net::HttpResponse& response)
{
    if (!m_executing)
        return;
    m_executing = false;
    m_response = response;
    if (response.error) {
        m_error = response.error->toError();
    } else if (response.statusCode < 200 || response.statusCode > 299) {
        m_error = host::Error{kVeltraErrorBadServerResponse,
                              "Request failed: " + statusText(response.statusCode) + " (" + std::to_string(response.statusCode) + ")"};
    } else {
        auto parsed = nlohmann::json::parse(response.body, nullptr, false);
        if (parsed.is_discarded())
            m_error = host::Error{kVeltraErrorNotJson, "The data couldn't be read because it isn't in the correct format."};
        else
            m_responseJson = std::move(parsed);
    }

    // The callbacks go before they run: they usually hold the request, which holds them.
    auto success = std::move(m_success);
    auto failure = std::move(m_failure);
    m_success = nullptr;
    m_failure = nullptr;
    if (!m_error) {
        requestCompleteFilter();
        if (success)
            success(*this);
    } else {
        LOG_DEBUG("request {} failed: {}", maskedUrl(), m_error->reason);
        if (failure)
            failure(*this);
    }
}

std::int64_t VeltraBaseApi::responseCode() const
{
    if (!m_responseJson.is_object())
        return 0;
    auto it = m_responseJson.find("code");
    if (it == m_responseJson.end())
        return 0;
    return veltra::integerValue(*it).value_or(0);
}

std::optional<std::string> VeltraBaseApi::errorReason() const
{
    if (!m_responseJson.is_object())
        return std::nullopt;
    for (const char* key : {"reason", "resultMessage"}) {
        auto it = m_responseJson.find(key);
        if (it != m_responseJson.end() && !it->is_null())
            return it->is_string() ? it->get<std::string>() : it->dump();
    }
    return std::nullopt;
}

const nlohmann::json& VeltraBaseApi::responseValue(std::string_view keyPath) const
{
    return valueAtKeyPath(m_responseJson, keyPath);
}

const nlohmann::json& VeltraBaseApi::valueAtKeyPath(const nlohmann::json& root, std::string_view keyPath)
{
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
    return m_diffTime != 0 ? now + m_diffTime : now;
}

void VeltraBaseApi::saveForKeyWithBoolValue(std::string_view key, bool value)
{
    Util::saveForKeyWithBoolValue(key, value);
}

std::string VeltraBaseApi::maskedUrl() const
{
    return VeltraLogMask::maskUrl(m_sentUrl);
}

std::string VeltraBaseApi::maskedResponse() const
{
    return VeltraLogMask::maskBody(m_response.body);
}
