/*
 * Puts one file into the object storage by one of three routes and reports the outcome through the
 * caller's success and failure callbacks. uploadToALiData fetches credentials for each upload.
 * uploadData reads cached credentials through ZQOSSAuthStore and refetches them at most once.
 * tarvo_uploadToALiData uses a token for a serial number and an endpoint taken from its reply.
 * Each route builds a new OSSClient into m_client and runs putObject. The asynchronous lambdas
 * capture `me`, a shared pointer to this manager, so the manager and its client stay alive until
 * the put reports.
 */
#include "app/request/OSSUploadManager.h"

#include "app/core/Util.h"
#include "app/request/GetOSSAuthApi.h"
#include "app/request/GetTarvoOSSAuthApi.h"
#include "app/request/VeltraServerConfig.h"
#include "app/request/ZQOSSAuthModel.h"
#include "app/request/ZQOSSAuthStore.h"
#include "host/foundation/AppEnvironment.h"
#include "host/foundation/DateFormat.h"
#include "host/foundation/Log.h"

#include <nlohmann/json.hpp>

namespace {

// Matches ".zip" anywhere in the name, not only at its end, so "a.zip.png" also takes the zip
// path.
bool isZip(const std::string& name) { return name.find(".zip") != std::string::npos; }

// Gives an empty text for a missing or null key. A string comes back without quotes; any other
// value comes back as its JSON text, so the number 5 gives "5".
std::string text(const nlohmann::json& data, const char* key)
{
    auto it = data.find(key);
    if (it == data.end() || it->is_null())
        return {};
    return it->is_string() ? it->get<std::string>() : it->dump();
}

// Builds a form-style body with the values inserted as they are. For folder "f", name "a.jpg" and
// appCode "K" it gives "fileNameWithoutBucket=f/a.jpg&appCode=K&productId=" followed by the stored
// product_id.
std::string callbackBody(const std::string& folder, const std::string& name, const std::string& appCode)
{
    return "fileNameWithoutBucket=" + folder + "/" + name + "&appCode=" + appCode +
           "&productId=" + std::to_string(Util::deIntValueForKey("product_id"));
}

} // namespace

std::optional<nlohmann::json> OSSUploadManager::dictionaryWithJsonString(std::optional<std::string_view> text)
{
    if (!text)
        return std::nullopt;
    // Parsing with exceptions turned off turns invalid text into a discarded value instead of a
    // throw. A valid scalar such as "5" is still returned, so callers must check is_object
    // themselves.
    auto parsed = nlohmann::json::parse(*text, nullptr, false);
    if (parsed.is_discarded())
        return std::nullopt;
    return parsed;
}

std::chrono::system_clock::time_point OSSUploadManager::expirationDate(std::string_view text)
{
    // The calendar year ("yyyy"): the week-based year would misdate the last days of December.
    if (auto date = host::DateFormat::parseTime(text, "yyyy-MM-dd'T'HH:mm:ssZ", "UTC"))
        return *date;
    // The epoch fallback makes an unreadable expiration compare earlier than now, so uploadCached
    // treats the credentials as expired and refetches them.
    return std::chrono::system_clock::time_point{};
}

void OSSUploadManager::reportPut(const host::ErrorOr<OSSPutObjectResult>& result, const std::string& fileName,
                                 const std::string& bucket, const std::string& endpointHost,
                                 const std::string& objectKey, const Success& success, const Failure& failure)
{
    if (!result.ok()) {
        OSSClient::log("upload object failed, error: " + result.error().reason);
        if (failure)
            failure(result.error());
        return;
    }
    if (isZip(fileName)) {
        if (success)
            success("http://" + bucket + "." + endpointHost + "/" + objectKey);
        return;
    }
    const auto& answer = result->serverReturnJsonString;
    auto parsed = dictionaryWithJsonString(answer);
    if (!parsed || !parsed->is_object()) {
        if (failure)
            failure(host::Error{kOSSUploadErrorCallbackAnswer, "the upload callback's answer is not JSON"});
        return;
    }
    auto code = parsed->value("code", nlohmann::json());
    // "code" may be a number or numeric text. For example, "200" becomes 200, while "abc", a
    // missing code or any other type becomes 0, which then fails the 200 check.
    std::int64_t value = code.is_number() ? code.get<std::int64_t>()
                         : code.is_string() ? std::strtoll(code.get_ref<const std::string&>().c_str(), nullptr, 10)
                                            : 0;
    if (value == 200) {
        if (success)
            success(answer);
        return;
    }
    // The file is stored but the gateway did not take it: the caller must not count it as uploaded.
    if (failure)
        failure(host::Error{value, text(*parsed, "resultMessage").empty() ? "the upload callback answered code " + std::to_string(value)
                                                                         : text(*parsed, "resultMessage")});
}

void OSSUploadManager::uploadToALiData(Bytes data, std::string imageName, std::string testKey, Success success,
                                       Failure failure)
{
    // Capturing `api` inside its own callback keeps the request object alive until it answers.
    auto api = std::make_shared<GetOSSAuthApi>();
    auto me = self();
    api->start(
        [me, api, data = std::move(data), imageName, testKey, success, failure](VeltraBaseApi&) mutable {
            const auto& reply = api->responseValue("data");
            // Credentials are judged usable only by a non-empty accessKeyId.
            if (!reply.is_object() || text(reply, "accessKeyId").empty()) {
                if (failure)
                    failure(host::Error{kOSSUploadErrorCredentials, "the credential reply holds no credentials"});
                return;
            }
            auto& config = VeltraServerConfig::sharedInstance();
            OSSClientConfiguration configuration;
            configuration.maxRetryCount = 2;
            configuration.timeoutIntervalForRequest = host::Seconds(30);
            configuration.timeoutIntervalForResource = host::Seconds(86400);
            // Replaces any earlier client; `me`, captured by the put's completion, keeps the
            // manager and thus this client alive during the put.
            me->m_client = std::make_shared<OSSClient>(config.objectStorageEndpointURL(),
                OSSFederationCredential{text(reply, "accessKeyId"), text(reply, "accessKeySecret"), text(reply, "securityToken")},
                configuration);

            const std::string bucket = text(reply, "bucketName");
            const std::string folder = text(reply, "folder");
            OSSPutObjectRequest put;
            put.bucketName = bucket;
            // Zip names go under the fixed log prefix; other names go under the reply's folder, so
            // folder "f1" and "a.png" give "f1/a.png".
            put.objectKey = isZip(imageName) ? "apps/inspection-log/" + imageName : folder + "/" + imageName;
            put.uploadingData = std::move(data);
            put.uploadProgress = [](std::int64_t, std::int64_t, std::int64_t) {};
            put.callbackParam = {{"callbackUrl", config.productionGatewayURL(true) + "inspection/callback-upload"},
                                 {"callbackBody", callbackBody(folder, imageName, testKey)}};
            // The key and host are copied before `put` is moved into putObject, because the
            // completion needs them to build the zip URL.
            const std::string key = put.objectKey;
            const std::string host = me->m_client->endpointHost();
            me->m_client->putObject(std::move(put), [me, imageName, bucket, host, key, success, failure](const auto& result) {
                reportPut(result, imageName, bucket, host, key, success, failure);
            });
        },
        [me, failure](VeltraBaseApi& request) {
            // Without an error from the request, the caller gets code 0 with an empty reason.
            if (failure)
                failure(request.error().value_or(host::Error{0, ""}));
        });
}

void OSSUploadManager::uploadData(Bytes data, std::string fileName, Success success, Failure failure)
{
    // Passing true allows exactly one credential refetch before the upload gives up.
    uploadCached(std::move(data), std::move(fileName), std::move(success), std::move(failure), true);
}

void OSSUploadManager::uploadCached(Bytes data, std::string fileName, Success success, Failure failure, bool mayRefetch)
{
    ZQOSSAuthModelPtr auth;
    if (auto stored = ZQOSSAuthStore::cachedAuthData()) {
        // Cached data that fails to parse leaves `auth` null, which is handled the same way as
        // having no cache.
        auto parsed = JsonModel::fromJson<ZQOSSAuthModel>(*stored);
        if (parsed.ok())
            auth = *parsed;
    }
    const auto now = host::AppEnvironment::current().clock().wallNow();
    if (!auth || expirationDate(auth->expiration()) < now) {
        if (!mayRefetch) {
            // Freshly fetched credentials that are already unusable would be fetched without end.
            OSSClient::log("--- 出错了 ---- ");
            if (failure)
                failure(host::Error{kOSSUploadErrorCredentials, "object storage credentials are missing or expired"});
            return;
        }
        auto me = self();
        getOSSAuthInfoSuccess(
            [me, data = std::move(data), fileName, success, failure](bool received) mutable {
                if (received) {
                    // The second pass reads the credentials that getOSSAuthInfoSuccess has just
                    // stored. It passes false, so credentials that are still missing or expired
                    // end in failure instead of another fetch.
                    me->uploadCached(std::move(data), fileName, success, failure, false);
                    return;
                }
                OSSClient::log("--- 出错了 ---- ");
                if (failure)
                    failure(host::Error{kOSSUploadErrorCredentials, "the credential reply holds no credentials"});
            },
            failure);
        return;
    }

    OSSClientConfiguration configuration;
    configuration.maxRetryCount = 2;
    configuration.timeoutIntervalForRequest = host::Seconds(60);
    configuration.timeoutIntervalForResource = host::Seconds(86400);
    auto& config = VeltraServerConfig::sharedInstance();
    m_client = std::make_shared<OSSClient>(config.objectStorageEndpointURL(),
        OSSFederationCredential{auth->accessKeyId(), auth->accessKeySecret(), auth->securityToken()}, configuration);

    OSSPutObjectRequest put;
    put.bucketName = auth->bucketName();
    // Zip names go under this route's own log prefix, and other names go under the cached folder.
    put.objectKey = isZip(fileName) ? "apps/dividuruz/log/" + fileName : auth->folder() + "/" + fileName;
    put.uploadingData = std::move(data);
    put.uploadProgress = [](std::int64_t, std::int64_t, std::int64_t) {};
    // The callback body's appCode here is always "Final", unlike the testKey used by
    // uploadToALiData.
    put.callbackParam = {{"callbackUrl", config.productionGatewayURL(false) + "inspection/callback-upload"},
                         {"callbackBody", callbackBody(auth->folder(), fileName, "Final")}};
    // These values are copied out before `put` is moved, for the same reason as in
    // uploadToALiData.
    const std::string key = put.objectKey;
    const std::string bucket = put.bucketName;
    const std::string host = m_client->endpointHost();
    auto me = self();
    m_client->putObject(std::move(put), [me, fileName, bucket, host, key, success, failure](const auto& result) {
        reportPut(result, fileName, bucket, host, key, success, failure);
    });
}

void OSSUploadManager::tarvo_uploadToALiData(Bytes data, std::string serialNo, std::string fileName, Success success,
                                             std::function<void()> failure)
{
    auto api = GetTarvoOSSAuthApi::initWithSerialNo(std::move(serialNo));
    auto me = self();
    api->start(
        [me, api, data = std::move(data), fileName, success, failure](VeltraBaseApi&) mutable {
            const auto& reply = api->responseValue("data");
            if (!reply.is_object() || text(reply, "accessKeyId").empty()) {
                OSSClient::log("upload object failed, error: the token reply holds no credentials");
                if (failure)
                    failure();
                return;
            }
            OSSClientConfiguration configuration;
            configuration.maxRetryCount = 2;
            configuration.timeoutIntervalForRequest = host::Seconds(30);
            configuration.timeoutIntervalForResource = host::Seconds(86400);
            // The storage endpoint comes from the token reply's ossEndPoint, not from the fixed
            // configuration.
            auto endpoint = VeltraServerConfig::sharedInstance().objectStorageEndpointURL(text(reply, "ossEndPoint"));
            me->m_client = std::make_shared<OSSClient>(endpoint,
                OSSFederationCredential{text(reply, "accessKeyId"), text(reply, "accessKeySecret"), text(reply, "securityToken")},
                configuration);
            OSSPutObjectRequest put;
            put.bucketName = text(reply, "ossBucketName");
            // No callbackParam is set, so this put carries no upload callback and its result is
            // not checked against a gateway answer.
            put.objectKey = text(reply, "ossPath") + "/" + fileName;
            put.uploadingData = std::move(data);
            put.uploadProgress = [](std::int64_t, std::int64_t, std::int64_t) {};
            const std::string key = put.objectKey;
            const std::string bucket = put.bucketName;
            // The URL host is the raw ossEndPoint text, not the client's endpointHost().
            const std::string host = text(reply, "ossEndPoint");
            me->m_client->putObject(std::move(put), [me, fileName, bucket, host, key, success, failure](const auto& result) {
                if (!result.ok()) {
                    OSSClient::log("upload object failed, error: " + result.error().reason);
                    if (failure)
                        failure();
                    return;
                }
                // A successful put of a non-zip name calls neither success nor failure.
                if (isZip(fileName) && success)
                    success("https://" + bucket + "." + host + "/" + key);
            });
        },
        [me, failure](VeltraBaseApi& request) {
            OSSClient::log("upload object failed, error: " + request.errorDescription());
            if (failure)
                failure();
        });
}

void OSSUploadManager::getOSSAuthInfoSuccess(std::function<void(bool)> success, Failure failure)
{
    // Only `api` is captured here, not the manager, so the request keeps itself alive without
    // `me`.
    auto api = std::make_shared<GetOSSAuthApi>();
    api->start(
        [api, success](VeltraBaseApi&) {
            const auto& reply = api->responseValue("data");
            // This check accepts any non-null accessKeyId, including an empty string, whereas the
            // upload routes require non-empty text.
            const bool received = reply.is_object() && reply.contains("accessKeyId") && !reply["accessKeyId"].is_null();
            // Credentials are cached only when they were received; otherwise success is still
            // called, with false.
            if (received)
                ZQOSSAuthStore::cacheAuthData(reply);
            if (success)
                success(received);
        },
        [failure](VeltraBaseApi& request) {
            if (failure)
                failure(request.error().value_or(host::Error{0, ""}));
        });
}
