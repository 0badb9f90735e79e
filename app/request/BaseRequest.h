#pragma once
// The request framework: a request object with a URL, a method, a serializer, arguments, header
// fields and a time-out (hooks a request class overrides), started with a success and a failure
// callback. The business's requests (VeltraBaseApi) and the base library's (KelvoBaseRequest) are
// built on it; the business's headers, base URLs and envelope belong to VeltraBaseApi, not here.
//
// A request keeps itself alive while it runs. It sends through the environment's shared HttpClient;
// the complete filter and both callbacks run on the main thread. A transport error, an HTTP status
// outside 200 to 299 or a reply that is not JSON reaches the failure callback.
#include "host/foundation/Clock.h"
#include "host/foundation/ErrorOr.h"
#include "host/foundation/Object.h"
#include "host/net/HttpHeaders.h"
#include "host/net/HttpResponse.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

enum class RequestMethod { GET = 0, POST = 1 };
enum class RequestSerializerType { HTTP = 0, JSON = 1 };

// Error codes the framework gives to replies that arrived but cannot be used.
inline constexpr long long kRequestErrorBadServerResponse = -1011; // HTTP status outside 200 to 299
inline constexpr long long kRequestErrorNotJson = 3840;            // a body that is not JSON

class BaseRequest : public host::Object {
public:
    using RequestCallback = std::function<void(BaseRequest& request)>;

    BaseRequest();
    ~BaseRequest() override;

    // ---- Hooks ----

    // The full URL.
    virtual std::string requestUrl() = 0;
    virtual RequestMethod requestMethod() const { return RequestMethod::GET; }
    virtual RequestSerializerType requestSerializerType() const { return RequestSerializerType::HTTP; }
    // The arguments: a JSON body (JSON serializer, POST), a form body (plain serializer, POST) or the
    // query (GET); nothing sends none.
    virtual std::optional<nlohmann::json> requestArgument() { return std::nullopt; }
    // Header fields added to the request; none in the framework.
    virtual std::map<std::string, std::string> requestHeaderFieldValueDictionary() { return {}; }
    virtual host::Seconds requestTimeoutInterval() const { return host::Seconds(60); }
    // The most reply bytes this request takes (the client's few-megabyte default when unset); a
    // larger reply reaches the failure callback with the client's size error.
    virtual std::optional<std::size_t> requestMaxResponseBytes() const { return std::nullopt; }
    // Runs before the success callback; nothing in the framework.
    virtual void requestCompleteFilter() {}

    // ---- Running ----

    // Sends the request; exactly one callback runs later on the main thread (none after stop()).
    void startWithCallbacks(RequestCallback success, RequestCallback failure);
    // Cancels a running request; its callbacks are not called.
    void stop();
    bool isExecuting() const { return m_executing; }

    // ---- After completion ----

    // The reply parsed as JSON; null when there is none.
    const nlohmann::json& responseJSONObject() const { return m_responseJson; }
    const std::string& responseString() const { return m_response.body; }
    const host::net::HttpHeaders& responseHeaders() const { return m_response.headers; }
    // 0 when no reply came.
    long responseStatusCode() const { return m_response.statusCode; }
    // Transport failures keep the network layer's code; unusable replies get the codes above.
    const std::optional<host::Error>& error() const { return m_error; }
    // The error's description for people; empty without an error.
    std::string errorDescription() const { return m_error ? m_error->reason : std::string(); }
    // The header fields as they went on the wire.
    const host::net::HttpHeaders& sentHeaders() const { return m_response.sentHeaders; }
    const host::net::HttpResponse& response() const { return m_response; }
    // The URL of the last start (empty before one).
    const std::string& sentUrl() const { return m_sentUrl; }

protected:
    // The URL as a failure's log line shows it (requests with personal data in it mask it).
    virtual std::string urlForLog() const { return m_sentUrl; }

private:
    void finish(const host::net::HttpResponse& response);

    bool m_executing = false;
    std::uint64_t m_taskId = 0;
    // Counts starts, so a dropped earlier run cannot touch a later one's callbacks.
    std::uint64_t m_run = 0;
    std::string m_sentUrl;
    host::net::HttpResponse m_response;
    nlohmann::json m_responseJson;
    std::optional<host::Error> m_error;
    RequestCallback m_success;
    RequestCallback m_failure;
};
