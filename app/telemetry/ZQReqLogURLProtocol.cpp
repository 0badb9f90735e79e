/*
 * Turns request capture on and decides, request by request, whether the log takes it. startFetch
 * sets a per-environment flag once, registers a factory so that new clients list the interceptor
 * first, and adds one instance to the shared client. willSend marks each accepted request, and
 * didComplete turns each marked exchange into a record in the log manager. Because the log sets
 * the same mark that the monitor sets, a request taken by one is left by the other.
 */
#include "app/telemetry/ZQReqLogURLProtocol.h"

#include "app/telemetry/ZQLogManager.h"
#include "host/foundation/AppEnvironment.h"
#include "host/net/HttpClient.h"
#include "host/net/HttpSessionConfiguration.h"

#include <algorithm>
#include <atomic>
#include <cctype>

namespace {

struct RequestLogState {
    std::atomic<bool> fetching{false};
};

std::string lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

} // namespace

void ZQReqLogURLProtocol::startFetch()
{
    auto& state = host::AppEnvironment::current().singleton<RequestLogState>();
    // exchange returns the old value, so only the first call in an environment gets past this
    // point; later calls return at once.
    if (state.fetching.exchange(true))
        return;
    // First, before the monitoring component's: with capture on, the log sees every request, the
    // business's own included, and the monitor leaves the ones it marked.
    host::net::HttpSessionConfiguration::current().insertInterceptorFactoryAtFront(
        [] { return std::make_shared<ZQReqLogURLProtocol>(); });
    auto& client = host::net::HttpClient::shared();
    // Keeps a second instance out when the shared client already holds one.
    for (const auto& interceptor : client.interceptors())
        if (std::dynamic_pointer_cast<ZQReqLogURLProtocol>(interceptor))
            return;
    client.insertInterceptorAtFront(std::make_shared<ZQReqLogURLProtocol>());
}

bool ZQReqLogURLProtocol::isFetching()
{
    auto* env = host::AppEnvironment::currentOrNull();
    return env && env->singleton<RequestLogState>().fetching.load();
}

bool ZQReqLogURLProtocol::canInitWithRequest(const host::net::HttpRequest& request)
{
    if (request.hasMark(std::string(kApmRequestMarkKey)))
        return false;
    auto colon = request.url.find(':');
    if (colon != std::string::npos && lower(request.url.substr(0, colon)) == "myapp")
        return true;
    return request.url.find("frontapilog") == std::string::npos && request.url.find("crashlytics") == std::string::npos;
}

void ZQReqLogURLProtocol::willSend(host::net::HttpRequest& request)
{
    if (!canInitWithRequest(request))
        return;
    request.setMark(std::string(kApmRequestMarkKey), "1");
    request.setMark(std::string(kCapturedMark), "1");
}

void ZQReqLogURLProtocol::didComplete(const host::net::HttpRequest& request, const host::net::HttpResponse& response)
{
    if (!request.hasMark(std::string(kCapturedMark)))
        return;
    ZQLogManager::sharedManager().appendRequestLog(ZQNetLogInfo::make(request, response));
}
