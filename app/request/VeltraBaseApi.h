#pragma once
// The base of every request to the business's servers, and the small request framework under it.
//
// A request class overrides the hooks (URL, method, serializer, arguments, time-out) and saveResult,
// which checks the reply, stores what it carries and answers whether the call succeeded. Callers
// create the object with std::make_shared, start it with a success and a failure callback, call
// saveResult in the success callback, and in the failure callback read responseStatusCode() (0 when
// no reply came) and errorDescription(). A request keeps itself alive while it runs.
//
// The framework sends through the environment's shared HttpClient and calls the complete filter and
// both callbacks on the main thread. A transport error, an HTTP status outside 200 to 299 or a reply
// that is not JSON reaches the failure callback.
//
// Replies use one envelope: {"code": 200 for success or a business error code, "data": the payload,
// "reason" or "resultMessage": the error text}. A null "data" counts as absent.
#include "host/foundation/Clock.h"
#include "host/foundation/ErrorOr.h"
#include "host/foundation/Object.h"
#include "host/net/HttpHeaders.h"
#include "host/net/HttpResponse.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

enum class VeltraRequestMethod { GET = 0, POST = 1 };
enum class VeltraRequestSerializerType { HTTP = 0, JSON = 1 };

// Error codes the framework gives to replies that arrived but cannot be used.
inline constexpr long long kVeltraErrorBadServerResponse = -1011; // HTTP status outside 200 to 299
inline constexpr long long kVeltraErrorNotJson = 3840;            // a body that is not JSON

class VeltraBaseApi : public host::Object {
public:
    using Callback = std::function<void(VeltraBaseApi& request)>;

    // Installs the standard certificate policy on the shared client when HTTPS is enabled (again for
    // every request object, so nothing can leave it loosened).
    VeltraBaseApi();
    ~VeltraBaseApi() override;

    // ---- Hooks ----

    // The full URL.
    virtual std::string requestUrl();
    virtual VeltraRequestMethod requestMethod() const { return VeltraRequestMethod::GET; }
    virtual VeltraRequestSerializerType requestSerializerType() const { return VeltraRequestSerializerType::HTTP; }
    // The arguments: a JSON body (JSON serializer, POST), a form body (plain serializer, POST) or the
    // query (GET); nothing sends none.
    virtual std::optional<nlohmann::json> requestArgument() { return std::nullopt; }
    // The common headers, built afresh for every request.
    virtual std::map<std::string, std::string> requestHeaderFieldValueDictionary();
    virtual host::Seconds requestTimeoutInterval() const { return host::Seconds(60); }
    // Before the success callback: the clock difference to the reply's "Date".
    virtual void requestCompleteFilter();
    // Checks the reply and stores what it carries; the base answers NO.
    virtual bool saveResult() { return false; }

    // ---- Running ----

    // Sends the request; exactly one callback runs later on the main thread (none after stop()).
    void start(Callback success, Callback failure);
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

    // ---- Envelope ----

    // The integer value of the reply's "code"; 0 without a JSON reply or a "code".
    std::int64_t responseCode() const;
    // The reply's "reason" when present, else its "resultMessage"; nothing when neither is a text.
    std::optional<std::string> errorReason() const;
    // The value at a dotted key path of the reply ("data.reportNo"); null when a step is missing,
    // null or not an object.
    const nlohmann::json& responseValue(std::string_view keyPath) const;
    static const nlohmann::json& valueAtKeyPath(const nlohmann::json& root, std::string_view keyPath);

    // ---- Base URLs (each ends in "/", the coverage query's in "key=") ----

    static std::string getOPTBaseRequestURL();
    // Nothing for a state other than 1 to 3.
    static std::optional<std::string> getBaseRequestUrl();
    static std::optional<std::string> getOtherBaseRequestUrl();
    static std::string getSrvBaseRequestUrl();
    static std::string getIphoneDataRequestUrl();
    static std::string getPhotoBoxUrl();
    static std::string getTarvoModuleBaseUrl();

    // ---- Helpers ----

    static std::string appid();
    static std::string coverage_sourceId();
    // Seconds since 1970, to the nearest whole number ("%.f").
    static std::string timestamp();
    // Now in seconds since 1970, corrected by diffTime when it is not 0.
    double correctTimeStamp() const;
    double diffTime() const { return m_diffTime; }
    void setDiffTime(double seconds) { m_diffTime = seconds; }
    static void saveForKeyWithBoolValue(std::string_view key, bool value);

protected:
    // For the log: the URL and the reply with IMEI, serial and employee numbers masked.
    std::string maskedUrl() const;
    std::string maskedResponse() const;

private:
    void finish(const host::net::HttpResponse& response);

    double m_diffTime = 0;
    bool m_executing = false;
    std::uint64_t m_taskId = 0;
    std::string m_sentUrl;
    host::net::HttpResponse m_response;
    nlohmann::json m_responseJson;
    std::optional<host::Error> m_error;
    Callback m_success;
    Callback m_failure;
};

using VeltraBaseApiPtr = std::shared_ptr<VeltraBaseApi>;
