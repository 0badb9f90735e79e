/*
 * Times HTTP exchanges and turns each one into a monitoring record. The test in canInitWithRequest
 * runs in willSend, which marks each request it accepts and stamps the send time on it.
 * didComplete acts only on requests that carry that stamp. It builds the record with makeRecord
 * and queues it with KQLogUploadManager. install registers a factory so that clients made later
 * get the interceptor. It also adds one to the shared client, guarded by a per-environment flag so
 * that repeated calls do nothing.
 */
#include "app/apm/KQApmProtocol.h"

#include "app/apm/KQApmSDK.h"
#include "app/apm/KQLogUploadManager.h"
#include "app/telemetry/ZQReqLogURLProtocol.h"
#include "app/telemetry/ZQTelemetrySettings.h"
#include "host/foundation/AppEnvironment.h"
#include "host/foundation/Bundle.h"
#include "host/foundation/Log.h"
#include "host/net/HttpClient.h"
#include "host/net/HttpSessionConfiguration.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>

namespace {

// Lowercases byte by byte; the cast to unsigned char keeps bytes above 0x7f valid input for
// std::tolower.
std::string lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// Rounds to a whole number with no exponent, e.g. 1234.6 becomes "1235".
std::string millisText(double millis)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.0f", millis);
    return text;
}

double nowMillis() { return host::AppEnvironment::current().clock().secondsSince1970() * 1000; }

// An empty prefix never matches, so an unset collection URL excludes nothing.
bool startsWith(const std::string& text, const std::string& prefix)
{
    return !prefix.empty() && text.compare(0, prefix.size(), prefix) == 0;
}

struct ApmInstallState {
    std::atomic<bool> installed{false};
};

} // namespace

bool KQApmProtocol::canInitWithRequest(const host::net::HttpRequest& request)
{
    auto& sdk = KQApmSDK::shared();
    if (!sdk.isNeedFetch())
        return false;
    if (request.hasMark(std::string(kApmRequestMarkKey)))
        return false;
    if (auto type = request.headers.get("Content-Type"); type && type->find("multipart/form-data") != std::string::npos)
        return false;
    auto colon = request.url.find(':');
    if (colon == std::string::npos)
        return false;
    auto scheme = lower(request.url.substr(0, colon));
    if (scheme != "http" && scheme != "https")
        return false;
    const auto& url = request.url;
    // These are plain substring tests on the whole URL, so a match in the query string also
    // excludes the request.
    for (const char* excluded : {"frontapilog", "bi-log", "crashlytics"})
        if (url.find(excluded) != std::string::npos)
            return false;
    // Our own collectors, also when the single-server setting has renamed their hosts.
    if (startsWith(url, ZQTelemetrySettings::analyticsCollectionURL()) || startsWith(url, ZQTelemetrySettings::crashCollectionURL()))
        return false;
    // A domain matches anywhere in the URL, not only in its host; empty entries are skipped so
    // they cannot match every URL.
    for (const auto& domain : sdk.businessDomains())
        if (!domain.empty() && url.find(domain) != std::string::npos)
            return true;
    return false;
}

void KQApmProtocol::willSend(host::net::HttpRequest& request)
{
    if (!canInitWithRequest(request))
        return;
    // The request mark stops this interceptor and the request log from taking the request again.
    // The start mark is what later lets didComplete handle it.
    request.setMark(std::string(kApmRequestMarkKey), "1");
    request.setMark(std::string(kStartMark), millisText(nowMillis()));
}

std::optional<nlohmann::json> KQApmProtocol::makeRecord(const host::net::HttpRequest& request,
                                                        const host::net::HttpResponse& response)
{
    if (!response.hasReply())
        return std::nullopt;
    std::string tid;
    // Only the part before the first comma is kept, e.g. "abc,def" gives "abc"; with no header the
    // tid stays empty.
    if (auto header = response.headers.get("sw-tid"))
        tid = header->substr(0, header->find(','));
    std::string dst;
    std::string det;
    // With no timing data, both dst and det stay empty strings. With no name lookup, both are "0".
    // Otherwise dst is the start time in ms and det adds the lookup count times 1000. For example,
    // a start of 5000 ms and a lookup of 0.012 give "5000" and "5012".
    if (response.timings.start != host::Clock::WallTime{}) {
        if (response.timings.nameLookup.count() <= 0) {
            dst = "0";
            det = "0";
        } else {
            double start = std::chrono::duration<double, std::milli>(response.timings.start.time_since_epoch()).count();
            dst = millisText(start);
            det = millisText(start + response.timings.nameLookup.count() * 1000);
        }
    }
    return nlohmann::json{
        {"ac", KQApmSDK::shared().appName()},
        {"dt", "iOS"},
        {"b", ""},
        {"vs", host::Bundle::main().shortVersion()},
        {"hc", response.statusCode},
        {"tid", tid},
        {"au", request.url},
        {"st", request.mark(std::string(kStartMark))},
        {"dst", dst},
        {"det", det},
        {"et", millisText(nowMillis())},
    };
}

void KQApmProtocol::didComplete(const host::net::HttpRequest& request, const host::net::HttpResponse& response)
{
    // Requests that willSend did not mark are ignored, even when they were sent through this
    // interceptor.
    if (!request.hasMark(std::string(kStartMark)))
        return;
    if (auto record = makeRecord(request, response))
        KQLogUploadManager::sharedManager().inserQtObject(std::move(*record));
}

void KQApmProtocol::install()
{
    auto& state = host::AppEnvironment::current().singleton<ApmInstallState>();
    // exchange returns the old value, so only the first caller in an environment carries on.
    if (state.installed.exchange(true))
        return;
    LOG_INFO("APM: 初始化成功");
    host::net::HttpSessionConfiguration::current().insertInterceptorFactoryAtFront(
        [] { return std::make_shared<KQApmProtocol>(); });
    auto& client = host::net::HttpClient::shared();
    auto interceptors = client.interceptors();
    // The shared client may already hold the interceptor, for example one made from the factory,
    // so it is added only when none is found.
    bool present = std::any_of(interceptors.begin(), interceptors.end(),
                               [](const auto& interceptor) { return std::dynamic_pointer_cast<KQApmProtocol>(interceptor) != nullptr; });
    if (!present)
        client.insertInterceptorAtFront(std::make_shared<KQApmProtocol>());
}
