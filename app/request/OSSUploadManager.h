#pragma once
// Puts one file (screenshot, photo, zipped log, the final result-list snapshot) into the object
// storage and reports where it went. Three ways:
//  - uploadToALiData: with credentials fetched for this upload; the gateway is called back when the
//    file is stored;
//  - uploadData: with the credentials cached (encrypted) in "ZQ_OSS_Auth_Data", fetched again (once) when missing,
//    unreadable or expired;
//  - tarvo_uploadToALiData: into the station machine's own storage, with a token for its serial
//    number.
// A zip name gets a URL built here; any other name gets the gateway's callback answer as JSON text,
// accepted only with "code" 200. Results of a put arrive on the storage client's thread; a failed
// credential request is reported on the main thread. Callers create an uploader per upload; it keeps
// itself alive until it has reported.
#include "app/request/OSSClient.h"
#include "host/foundation/ErrorOr.h"
#include "host/foundation/Object.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Error codes of the uploader (host::Error::code).
inline constexpr long long kOSSUploadErrorCredentials = -2101;    // no usable credentials
inline constexpr long long kOSSUploadErrorCallbackAnswer = -2102; // the callback answer is not JSON

class OSSUploadManager : public host::Object {
public:
    using Bytes = std::vector<std::uint8_t>;
    using Success = std::function<void(const std::string& result)>;
    using Failure = std::function<void(const host::Error& error)>;

    static std::shared_ptr<OSSUploadManager> create() { return std::make_shared<OSSUploadManager>(); }

    // testKey: the item's key, or an empty text for logs.
    void uploadToALiData(Bytes data, std::string imageName, std::string testKey, Success success, Failure failure);
    void uploadData(Bytes data, std::string fileName, Success success, Failure failure);
    // Success only for zip names (the object's URL); failure without arguments.
    void tarvo_uploadToALiData(Bytes data, std::string serialNo, std::string fileName, Success success,
                               std::function<void()> failure);
    // Fetches and caches credentials: YES when the reply had them.
    void getOSSAuthInfoSuccess(std::function<void(bool)> success, Failure failure);

    // The parsed JSON of a text; nothing for no text or text that is not JSON.
    static std::optional<nlohmann::json> dictionaryWithJsonString(std::optional<std::string_view> text);
    // The expiration of cached credentials; 1970-01-01 when it cannot be read.
    static std::chrono::system_clock::time_point expirationDate(std::string_view text);

    // The storage client of the latest upload.
    const std::shared_ptr<OSSClient>& client() const { return m_client; }

private:
    std::shared_ptr<OSSUploadManager> self() { return std::static_pointer_cast<OSSUploadManager>(shared_from_this()); }
    void uploadCached(Bytes data, std::string fileName, Success success, Failure failure, bool mayRefetch);
    // Reports the put of a fresh or cached upload.
    static void reportPut(const host::ErrorOr<OSSPutObjectResult>& result, const std::string& fileName,
                          const std::string& bucket, const std::string& endpointHost, const std::string& objectKey,
                          const Success& success, const Failure& failure);

    std::shared_ptr<OSSClient> m_client;
};
