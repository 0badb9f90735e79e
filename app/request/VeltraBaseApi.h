#pragma once
// The base of every request to the business's servers, on the request framework (BaseRequest): the
// business's base URLs, common headers, clock correction and reply envelope.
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
#include "app/request/BaseRequest.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

using VeltraRequestMethod = RequestMethod;
using VeltraRequestSerializerType = RequestSerializerType;

// Error codes the framework gives to replies that arrived but cannot be used.
inline constexpr long long kVeltraErrorBadServerResponse = kRequestErrorBadServerResponse;
inline constexpr long long kVeltraErrorNotJson = kRequestErrorNotJson;

class VeltraBaseApi : public BaseRequest {
public:
    using Callback = std::function<void(VeltraBaseApi& request)>;

    // Installs the standard certificate policy on the shared client when HTTPS is enabled (again for
    // every request object, so nothing can leave it loosened).
    VeltraBaseApi();
    ~VeltraBaseApi() override;

    // ---- Hooks ----

    // The full URL: the gateway's base by default.
    std::string requestUrl() override;
    // The common headers, built afresh for every request.
    std::map<std::string, std::string> requestHeaderFieldValueDictionary() override;
    // Before the success callback: the clock difference to the reply's "Date".
    void requestCompleteFilter() override;
    // Checks the reply and stores what it carries; the base answers NO.
    virtual bool saveResult() { return false; }

    // ---- Running ----

    // Sends the request; exactly one callback runs later on the main thread (none after stop()).
    void start(Callback success, Callback failure);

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
    std::string urlForLog() const override { return maskedUrl(); }

private:
    double m_diffTime = 0;
};

using VeltraBaseApiPtr = std::shared_ptr<VeltraBaseApi>;
