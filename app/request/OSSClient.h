#pragma once
// A small client of the object storage service: puts one object with temporary (STS) credentials,
// optionally with an upload callback, signed as the service expects (header signature: HMAC-SHA1 of
// verb, Content-MD5, Content-Type, Date, the x-oss- headers and "/bucket/key").
//
// Results come on the storage clients' own serial queue, never on the main thread. A failed attempt (no
// reply, or a 5xx status) is tried again up to maxRetryCount times. Buckets are addressed as
// "bucket.endpoint" unless the endpoint is an IP address or localhost, where the bucket leads the path.
#include "host/foundation/Clock.h"
#include "host/foundation/DispatchQueue.h"
#include "host/foundation/ErrorOr.h"
#include "host/net/HttpHeaders.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

// Error codes of the client (host::Error::code) besides the network layer's.
inline constexpr long long kOSSErrorServer = -2001;         // the service answered with an error
inline constexpr long long kOSSErrorCallbackFailed = -2002; // stored, but the upload callback failed (203)

struct OSSFederationCredential {
    std::string accessKeyId;
    std::string accessKeySecret;
    std::string securityToken;
};

struct OSSClientConfiguration {
    int maxRetryCount = 3;
    // Real time allowed for one attempt.
    host::Seconds timeoutIntervalForRequest{60};
    // Real time allowed for the whole put, retries included.
    host::Seconds timeoutIntervalForResource{86400};
};

struct OSSPutObjectRequest {
    std::string bucketName;
    std::string objectKey;
    std::vector<std::uint8_t> uploadingData;
    // From the key's extension when empty.
    std::string contentType;
    // "callbackUrl", "callbackBody" (and optionally "callbackBodyType"); none for no callback.
    std::map<std::string, std::string> callbackParam;
    // Bytes sent, total sent, total expected; not called by this client (it puts in one go).
    std::function<void(std::int64_t, std::int64_t, std::int64_t)> uploadProgress;
};

struct OSSPutObjectResult {
    long httpResponseCode = 0;
    host::net::HttpHeaders httpResponseHeaderFields;
    std::string eTag;
    std::string requestId;
    // The callback server's answer, relayed by the service (empty without a callback).
    std::string serverReturnJsonString;
};

class OSSClient : public std::enable_shared_from_this<OSSClient> {
public:
    using PutCompletion = std::function<void(const host::ErrorOr<OSSPutObjectResult>& result)>;

    // endpoint: "scheme://host[:port]".
    OSSClient(std::string endpoint, OSSFederationCredential credential, OSSClientConfiguration configuration = {});
    ~OSSClient();

    const std::string& endpoint() const { return m_endpoint; }
    // host[:port] of the endpoint.
    std::string endpointHost() const;
    const OSSClientConfiguration& configuration() const { return m_configuration; }
    // The queue results are delivered on (none before the first put).
    const std::shared_ptr<host::DispatchQueue>& callbackQueue() const { return m_queue; }

    // Starts the put; completion runs once, on callbackQueue().
    void putObject(OSSPutObjectRequest request, PutCompletion completion);

    // The URL an object is put to.
    std::string objectUrl(const std::string& bucket, const std::string& key) const;

    // The client's log (the lines of the storage client in the application's log).
    static void log(std::string_view line);

    // The signature of a request: Base64 of HMAC-SHA1 over the string to sign.
    static std::string stringToSign(const std::string& verb, const std::string& contentMd5,
                                    const std::string& contentType, const std::string& date,
                                    const host::net::HttpHeaders& headers, const std::string& resource);
    static std::string signature(const std::string& secret, const std::string& stringToSign);
    static std::string contentTypeForKey(const std::string& key);

private:
    struct PutState;
    void attempt(const std::shared_ptr<PutState>& state);

    std::string m_endpoint;
    OSSFederationCredential m_credential;
    OSSClientConfiguration m_configuration;
    std::shared_ptr<host::DispatchQueue> m_queue;
};
