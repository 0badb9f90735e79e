/*
 * Emulates an object storage service for uploads. PUT requests are authenticated against
 * credentials read from the "oss/credentials" and "oss/station_token" fixtures, the body is
 * checked against its Content-MD5, the object is kept in an in-memory map, and an optional
 * callback is posted to a loopback HTTP server. A station-token route checks an HMAC-SHA256
 * signature before handing out the station credentials, and a GET route reads stored objects back.
 * Credentials and buckets are re-read from the fixtures on each request, but the GET route's
 * bucket list is fixed when the routes are installed.
 */
#include "ObjectStorageRoutes.h"

#include "StubServer.h"

#include "host/crypto/Base64.h"
#include "host/crypto/Digest.h"
#include "host/foundation/Log.h"
#include "host/net/IpAddress.h"
#include "host/net/Url.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <map>
#include <mutex>
#include <optional>
#include <regex>
#include <set>

namespace stub {

using host::net::HttpServerRequest;
using host::net::HttpServerResponse;
using nlohmann::json;

namespace {

// One accepted access key: its secret for the signature, the token the request must carry, and the
// one bucket it may write.
struct Credential {
    std::string secret;
    std::string securityToken;
    std::string bucket;
};

struct StoredObject {
    std::string bytes;
    std::string contentType;
};

// Shared by the PUT and GET routes. Objects are keyed "bucket/key", and nextId numbers the request
// ids handed out by PUT.
struct ObjectStore {
    std::mutex mutex;
    std::map<std::string, StoredObject> objects; // "bucket/key"
    std::atomic<std::uint64_t> nextId{1};
};

// A missing or non-string member reads as empty text.
std::string text(const json& object, const char* key)
{
    auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        return {};
    return it->get<std::string>();
}

// Credentials the stub hands out, by access key id: the gateway's and the station token's.
std::map<std::string, Credential> knownCredentials(StubServer& stub)
{
    // When both fixtures name the same access key id, the station entry replaces the gateway one.
    // A fixture without "accessKeyId" registers its credential under the empty id.
    std::map<std::string, Credential> out;
    if (auto gateway = stub.fixtures().load("oss/credentials"); gateway.ok()) {
        const auto& data = (*gateway)["data"];
        if (data.is_object())
            out[text(data, "accessKeyId")] = {text(data, "accessKeySecret"), text(data, "securityToken"), text(data, "bucketName")};
    }
    if (auto station = stub.fixtures().load("oss/station_token"); station.ok()) {
        const auto& data = (*station)["data"];
        if (data.is_object())
            out[text(data, "accessKeyId")] = {text(data, "accessKeySecret"), text(data, "securityToken"), text(data, "ossBucketName")};
    }
    return out;
}

// Credentials with an empty bucket name add no bucket.
std::set<std::string> knownBuckets(StubServer& stub)
{
    std::set<std::string> buckets;
    for (const auto& [id, credential] : knownCredentials(stub))
        if (!credential.bucket.empty())
            buckets.insert(credential.bucket);
    return buckets;
}

// Texts put into the XML error document (the callback's failure text may hold anything).
std::string xmlEscaped(const std::string& text)
{
    // Escapes "&", "<" and ">", so the code, message and request id cannot open or close elements.
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        default: out += c;
        }
    }
    return out;
}

// Sets the status, the request id header and an XML Error document holding the code, message and
// request id.
void replyOssError(HttpServerResponse& response, int status, const std::string& code, const std::string& message,
                   const std::string& requestId)
{
    response.status = status;
    response.headers.set("x-oss-request-id", requestId);
    response.setContent("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Error>\n  <Code>" + xmlEscaped(code) + "</Code>\n  <Message>" +
                            xmlEscaped(message) + "</Message>\n  <RequestId>" + xmlEscaped(requestId) + "</RequestId>\n</Error>\n",
                        "application/xml");
}

std::string lower(std::string value)
{
    // Each char goes through unsigned char first, because std::tolower is undefined for negative
    // values other than EOF.
    std::transform(value.begin(), value.end(), value.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return value;
}

std::string expectedSignature(const HttpServerRequest& request, const std::string& secret, const std::string& resource)
{
    // Names are lowercased and kept in a sorted map, so the x-oss- headers join the string to sign
    // in name order. Two headers that differ only in case leave the value of the later one.
    std::map<std::string, std::string> ossHeaders;
    for (const auto& [name, value] : request.headers) {
        auto key = lower(name);
        if (key.rfind("x-oss-", 0) == 0)
            ossHeaders[key] = value;
    }
    // The string to sign is the method, Content-MD5, Content-Type and Date, each followed by a
    // newline, then one "name:value" line per x-oss- header, then the resource. An absent header
    // leaves an empty line.
    std::string toSign = request.method + "\n" + request.header("Content-MD5") + "\n" + request.header("Content-Type") +
                         "\n" + request.header("Date") + "\n";
    for (const auto& [key, value] : ossHeaders)
        toSign += key + ":" + value + "\n";
    toSign += resource;
    return host::crypto::base64Encode(host::crypto::hmacSha1(host::crypto::asBytes(secret), host::crypto::asBytes(toSign)));
}

bool isLoopbackHost(const std::string& host)
{
    std::string bare = host;
    // An IPv6 literal is unbracketed first, so "[::1]" is checked as "::1".
    if (bare.size() > 2 && bare.front() == '[' && bare.back() == ']')
        bare = bare.substr(1, bare.size() - 2);
    return bare == "localhost" || host::net::isLoopbackAddress(bare);
}

struct CallbackOutcome {
    bool ok = false;
    int status = 0;
    std::string body;
    std::string error;
};

// Posts the callback body to the callback server, as the storage service does once the object is in.
CallbackOutcome callGateway(const json& callback)
{
    CallbackOutcome outcome;
    auto url = host::net::Url::parse(text(callback, "callbackUrl"));
    // Checks run in this order: the URL parses, the scheme is http or https, the host is loopback,
    // and only then the scheme must be http. An https loopback URL therefore gets the "http only"
    // error.
    if (!url || (url->scheme() != "http" && url->scheme() != "https")) {
        outcome.error = "callbackUrl is not an http URL";
        return outcome;
    }
    if (!isLoopbackHost(url->host())) {
        outcome.error = "the stub calls back loopback hosts only, not " + url->host();
        return outcome;
    }
    if (url->scheme() != "http") {
        outcome.error = "the stub calls back over http only";
        return outcome;
    }
    std::string bodyType = text(callback, "callbackBodyType");
    if (bodyType.empty())
        bodyType = "application/x-www-form-urlencoded";
    std::string host = url->host();
    // The client is given the bare address, so brackets are stripped again here.
    if (host.size() > 2 && host.front() == '[')
        host = host.substr(1, host.size() - 2);
    httplib::Client client(host, url->effectivePort());
    client.set_connection_timeout(5, 0);
    client.set_read_timeout(10, 0);
    std::string target = url->path() + (url->query().empty() ? "" : "?" + url->query());
    // callbackBody is posted exactly as the uploader supplied it, with callbackBodyType defaulting
    // to a URL-encoded form.
    auto result = client.Post(target, text(callback, "callbackBody"), bodyType);
    if (!result) {
        outcome.error = "callback request failed: " + httplib::to_string(result.error());
        return outcome;
    }
    outcome.status = result->status;
    outcome.body = result->body;
    // Only 200 counts as success; any other status, 204 included, is reported as a failure.
    outcome.ok = result->status == 200;
    if (!outcome.ok)
        outcome.error = "callback server answered " + std::to_string(result->status);
    return outcome;
}

void handlePut(StubServer& stub, ObjectStore& store, const HttpServerRequest& request, HttpServerResponse& response)
{
    // Captures from "/([^/]+)/(.+)": PUT /photos/a/b.jpg gives bucket "photos" and key "a/b.jpg".
    const std::string bucket = request.matches.size() > 1 ? request.matches[1] : std::string();
    const std::string key = request.matches.size() > 2 ? request.matches[2] : std::string();
    // The counter advances on every PUT, refused ones included, so request ids stay unique across
    // replies.
    const std::string requestId = "STUB" + std::to_string(store.nextId++);
    auto credentials = knownCredentials(stub);

    // Checks run in order (bucket, Authorization form, key id, security token, bucket grant,
    // Content-MD5, signature), and the first one that fails decides the error returned.
    if (!knownBuckets(stub).count(bucket))
        return replyOssError(response, 404, "NoSuchBucket", "The specified bucket does not exist.", requestId);

    // "OSS id:signature": the id stops at the first colon and the signature is everything after
    // it.
    static const std::regex authorization(R"(OSS ([^:]+):(.+))");
    std::smatch parts;
    std::string header = request.header("Authorization");
    if (!std::regex_match(header, parts, authorization))
        return replyOssError(response, 403, "AccessDenied", "Authorization header is missing or malformed.", requestId);
    auto found = credentials.find(parts[1].str());
    if (found == credentials.end())
        return replyOssError(response, 403, "InvalidAccessKeyId", "The OSS Access Key Id you provided does not exist.", requestId);
    const auto& credential = found->second;
    if (request.header("x-oss-security-token") != credential.securityToken)
        return replyOssError(response, 403, "InvalidSecurityToken", "The security token you provided is invalid.", requestId);
    if (credential.bucket != bucket)
        return replyOssError(response, 403, "AccessDenied", "The credentials do not grant this bucket.", requestId);
    // The header must equal the base64 of the body's raw MD5 digest. That encoding is never empty,
    // so a request without Content-MD5 is always refused.
    auto md5 = host::crypto::base64Encode(host::crypto::md5(host::crypto::asBytes(request.body)));
    if (request.header("Content-MD5") != md5)
        return replyOssError(response, 400, "InvalidDigest", "The Content-MD5 you specified is not valid.", requestId);
    // The signed resource is "/bucket/key" taken from the captured path.
    if (parts[2].str() != expectedSignature(request, credential.secret, "/" + bucket + "/" + key))
        return replyOssError(response, 403, "SignatureDoesNotMatch",
                             "The request signature we calculated does not match the signature you provided.", requestId);

    {
        std::lock_guard lock(store.mutex);
        // The object is stored, replacing any earlier one at that key, before the callback runs,
        // so it stays stored even if the callback is rejected or fails.
        store.objects[bucket + "/" + key] = {request.body, request.header("Content-Type")};
    }
    // The ETag is the quoted hex MD5, unlike Content-MD5, which is base64.
    const std::string etag = "\"" + host::crypto::toHex(host::crypto::md5(host::crypto::asBytes(request.body))) + "\"";
    response.headers.set("ETag", etag);
    response.headers.set("x-oss-request-id", requestId);

    std::string callbackHeader = request.header("x-oss-callback");
    if (callbackHeader.empty()) {
        response.status = 200;
        return;
    }
    // The header is base64 of a JSON object with callbackUrl, callbackBody and optionally
    // callbackBodyType. Text that does not decode or parse gives a non-object and the 400 below.
    auto decoded = host::crypto::base64Decode(callbackHeader);
    auto callback = decoded ? json::parse(host::crypto::textOf(*decoded), nullptr, false) : json();
    if (!callback.is_object() || text(callback, "callbackUrl").empty())
        return replyOssError(response, 400, "InvalidArgument", "The callback configuration is not json.", requestId);
    auto outcome = callGateway(callback);
    if (!outcome.ok) {
        LOG_WARN("server-stub: upload callback of {}/{} failed: {}", bucket, key, outcome.error);
        // A failed callback answers 203 with the XML error carrying the failure text, while the
        // upload itself is kept.
        return replyOssError(response, 203, "CallbackFailed", outcome.error, requestId);
    }
    response.status = 200;
    // On success the callback server's body is relayed to the uploader as JSON.
    response.setContent(outcome.body, "application/json");
}

bool isAlphanumeric(const std::string& value)
{
    return std::all_of(value.begin(), value.end(), [](unsigned char c) { return std::isalnum(c) != 0; });
}

void handleStationToken(StubServer& stub, const HttpServerRequest& request, HttpServerResponse& response)
{
    const std::string serialNo = request.queryValue("serialNo");
    const std::string appKey = request.queryValue("appKey");
    const std::string nonce = request.queryValue("nonce");
    const std::string timestamp = request.queryValue("timestamp");
    const std::string sign = request.queryValue("sign");
    // Each refusal writes a JSON body with code 401 in its "code" field; no HTTP status is set
    // here.
    auto refuse = [&](const std::string& why) {
        response.setJson({{"code", 401}, {"resultMessage", why}, {"data", nullptr}});
    };
    if (serialNo.empty())
        return refuse("serialNo is required");
    // The nonce must be exactly 32 ASCII letters or digits, and the length check also rules out
    // the empty string that isAlphanumeric would accept.
    if (nonce.size() != 32 || !isAlphanumeric(nonce))
        return refuse("nonce must be 32 letters and digits");
    auto apps = stub.fixtures().load("oss/station_apps");
    if (!apps.ok())
        return refuse("no station applications are configured");
    std::string secret;
    // When several apps share the appKey, the last one's secret is used.
    for (const auto& app : (*apps)["apps"]) {
        if (app.is_object() && text(app, "appKey") == appKey)
            secret = text(app, "appSecret");
    }
    if (secret.empty())
        return refuse("unknown appKey");
    // The signature is the base64 HMAC-SHA256 of appKey, nonce, serialNo and timestamp
    // concatenated without separators, keyed by the app secret. The timestamp is only signed,
    // never compared with the clock.
    auto expected = host::crypto::base64Encode(host::crypto::hmacSha256(
        host::crypto::asBytes(secret), host::crypto::asBytes(appKey + nonce + serialNo + timestamp)));
    if (expected != sign)
        return refuse("sign does not match");
    // The reply is the same fixture that knownCredentials reads, so the handed-out key is then
    // accepted by PUT.
    stub.replyWithFixture(request, response, "oss/station_token");
}

} // namespace

void installObjectStorageRoutes(StubServer& stub)
{
    // The store is held by shared_ptr and captured by both lambdas, so it lives as long as the
    // routes. The stub is captured by reference and must outlive them.
    auto store = std::make_shared<ObjectStore>();
    stub.routeFixture("GET", "/opt-app-service/inspection/upload-info", "oss/credentials");
    stub.routeFixture("POST", "/opt-app-service/inspection/callback-upload", "oss/callback");
    stub.route("GET", "/creative-mirror-service/gateway/oss/app/token",
               [&stub](const HttpServerRequest& request, HttpServerResponse& response) { handleStationToken(stub, request, response); });
    // Any PUT with at least two path segments lands here; unknown buckets are refused inside
    // handlePut with NoSuchBucket.
    stub.route("PUT", "/([^/]+)/(.+)", [&stub, store](const HttpServerRequest& request, HttpServerResponse& response) {
        handlePut(stub, *store, request, response);
    });

    // Reading objects back: only the fixtures' buckets, so later routes of other paths stay reachable.
    std::string alternatives;
    // Builds the alternation from the buckets present now, escaping every character other than
    // letters, digits, "-" and "_". For example, "my.bucket" becomes "my\.bucket".
    for (const auto& bucket : knownBuckets(stub)) {
        if (!alternatives.empty())
            alternatives += "|";
        for (char c : bucket)
            alternatives += std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' ? std::string(1, c) : "\\" + std::string(1, c);
    }
    // Without any configured bucket no GET route is installed at all.
    if (alternatives.empty())
        return;
    stub.route("GET", "/(" + alternatives + ")/(.+)", [store](const HttpServerRequest& request, HttpServerResponse& response) {
        std::lock_guard lock(store->mutex);
        auto it = store->objects.find(request.matches[1] + "/" + request.matches[2]);
        if (it == store->objects.end())
            return replyOssError(response, 404, "NoSuchKey", "The specified key does not exist.", "STUB0");
        response.status = 200;
        // An object stored without a Content-Type is served as application/octet-stream.
        response.setContent(it->second.bytes, it->second.contentType.empty() ? "application/octet-stream" : it->second.contentType);
    });
}

} // namespace stub
