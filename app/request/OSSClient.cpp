/*
 * Uploads objects with one signed PUT. The constructor normalizes the endpoint. putObject adds
 * Content-MD5, Date, an optional security token and an optional callback header, then signs with
 * HMAC-SHA1 over stringToSign's canonical text. attempt sends the request and retries transient
 * failures while attempts and the resource deadline allow. A shared PutState carries each upload
 * across retries, and the callback holds the client through shared_from_this, so clients must be
 * owned by a shared_ptr.
 */
#include "app/request/OSSClient.h"

#include "host/crypto/Base64.h"
#include "host/crypto/Digest.h"
#include "host/foundation/AppEnvironment.h"
#include "host/foundation/DateFormat.h"
#include "host/foundation/Log.h"
#include "host/net/HttpClient.h"
#include "host/net/Url.h"

#include <nlohmann/json.hpp>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <cctype>
#include <limits>
#include <memory>

namespace {

std::string lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Digit-and-dot hosts, bracketed IPv6 and localhost cannot take a bucket subdomain. An empty host
// also matches, because all_of is true on an empty range.
bool isIpOrLocalhost(const std::string& host)
{
    if (host == "localhost" || (!host.empty() && host.front() == '['))
        return true;
    return std::all_of(host.begin(), host.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)) || c == '.'; });
}

// The text of element <tag> under the root of the service's XML error document, if any.
std::string xmlField(const std::string& body, const std::string& tag)
{
    // The size bound keeps the int cast for libxml from overflowing; an empty body has nothing to
    // parse.
    if (body.empty() || body.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        return {};
    std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> doc(
        xmlReadMemory(body.data(), static_cast<int>(body.size()), nullptr, nullptr,
                      XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING),
        &xmlFreeDoc);
    if (!doc)
        return {};
    xmlNode* root = xmlDocGetRootElement(doc.get());
    // Only direct children of the root are searched, and the first match wins. For example,
    // <Error><Code>NoSuchBucket</Code></Error> with tag "Code" gives "NoSuchBucket".
    for (xmlNode* node = root ? root->children : nullptr; node; node = node->next) {
        if (node->type != XML_ELEMENT_NODE || tag != reinterpret_cast<const char*>(node->name))
            continue;
        // xmlNodeGetContent allocates the text, so it is released with xmlFree.
        std::unique_ptr<xmlChar, decltype(xmlFree)> text(xmlNodeGetContent(node), xmlFree);
        return text ? std::string(reinterpret_cast<const char*>(text.get())) : std::string();
    }
    return {};
}

// The storage clients' callback thread, one per environment. It is owned here rather than by a client,
// so the last reference to a client can go on that thread without the thread having to end itself.
struct OSSCallbackQueue {
    std::shared_ptr<host::DispatchQueue> queue = host::DispatchQueue::createSerial("com.zenko.oss.callback");
};

} // namespace

// Everything one upload needs across retries, shared between putObject and every response
// callback.
struct OSSClient::PutState {
    OSSPutObjectRequest request;
    PutCompletion completion;
    host::net::HttpRequest http;
    int attemptsLeft = 0;
    // Retries stop at the deadline on the environment's clock, so tests on a manual clock control it.
    std::shared_ptr<host::Clock> clock;
    host::Clock::Instant deadline;
};

OSSClient::OSSClient(std::string endpoint, OSSFederationCredential credential, OSSClientConfiguration configuration)
    : m_endpoint(std::move(endpoint))
    , m_credential(std::move(credential))
    , m_configuration(configuration)
{
    while (!m_endpoint.empty() && m_endpoint.back() == '/')
        m_endpoint.pop_back();
    if (m_endpoint.find("://") == std::string::npos)
        m_endpoint = "https://" + m_endpoint;
}

OSSClient::~OSSClient() = default;

std::string OSSClient::endpointHost() const
{
    auto parsed = host::net::Url::parse(m_endpoint);
    // An endpoint that does not parse is returned as stored.
    if (!parsed)
        return m_endpoint;
    std::string host = parsed->host();
    if (parsed->port())
        host += ":" + std::to_string(*parsed->port());
    return host;
}

std::string OSSClient::objectUrl(const std::string& bucket, const std::string& key) const
{
    // Slashes in the key stay literal so nested keys keep their path form.
    static const auto keyAllowed = host::net::CharacterSet::unreserved().adding("/");
    auto parsed = host::net::Url::parse(m_endpoint);
    std::string encodedKey = host::net::percentEncode(key, keyAllowed);
    if (!parsed)
        return m_endpoint + "/" + bucket + "/" + encodedKey;
    std::string port = parsed->port() ? ":" + std::to_string(*parsed->port()) : std::string();
    if (isIpOrLocalhost(parsed->host()))
        return parsed->scheme() + "://" + parsed->host() + port + "/" + bucket + "/" + encodedKey;
    return parsed->scheme() + "://" + bucket + "." + parsed->host() + port + "/" + encodedKey;
}

void OSSClient::log(std::string_view line) { LOG_INFO("{}", line); }

std::string OSSClient::stringToSign(const std::string& verb, const std::string& contentMd5, const std::string& contentType,
                                    const std::string& date, const host::net::HttpHeaders& headers,
                                    const std::string& resource)
{
    // Only x-oss- headers are signed. Their names are lowercased, and std::map keeps them sorted
    // by name.
    std::map<std::string, std::string> ossHeaders;
    for (const auto& [name, value] : headers) {
        auto key = lower(name);
        if (key.rfind("x-oss-", 0) == 0)
            ossHeaders[key] = value;
    }
    // An empty MD5 or content type still contributes an empty line.
    std::string text = verb + "\n" + contentMd5 + "\n" + contentType + "\n" + date + "\n";
    for (const auto& [key, value] : ossHeaders)
        text += key + ":" + value + "\n";
    return text + resource;
}

std::string OSSClient::signature(const std::string& secret, const std::string& text)
{
    return host::crypto::base64Encode(host::crypto::hmacSha1(host::crypto::asBytes(secret), host::crypto::asBytes(text)));
}

std::string OSSClient::contentTypeForKey(const std::string& key)
{
    auto dot = key.rfind('.');
    // The extension match ignores case; no dot or an unknown extension falls back to octet-stream.
    auto ext = dot == std::string::npos ? std::string() : lower(key.substr(dot + 1));
    if (ext == "jpg" || ext == "jpeg")
        return "image/jpeg";
    if (ext == "png")
        return "image/png";
    if (ext == "zip")
        return "application/zip";
    if (ext == "txt" || ext == "log")
        return "text/plain";
    if (ext == "json")
        return "application/json";
    return "application/octet-stream";
}

void OSSClient::putObject(OSSPutObjectRequest request, PutCompletion completion)
{
    // The callback thread comes with the first put: a queue made and dropped at once gains nothing.
    if (!m_queue)
        m_queue = host::AppEnvironment::current().singleton<OSSCallbackQueue>().queue;
    auto state = std::make_shared<PutState>();
    // An explicit contentType wins. The same value goes into the body header and the signed text,
    // so the two match.
    const std::string contentType = request.contentType.empty() ? contentTypeForKey(request.objectKey) : request.contentType;
    std::string body(request.uploadingData.begin(), request.uploadingData.end());
    // The base64 MD5 of the exact body bytes goes into both the header and the signature.
    const std::string contentMd5 = host::crypto::base64Encode(host::crypto::md5(host::crypto::asBytes(body)));
    // Taken from the environment's wall clock, so tests on a manual clock get fixed dates.
    const std::string date = host::DateFormat::formatTime(host::AppEnvironment::current().clock().wallNow(),
                                                          "EEE, dd MMM yyyy HH:mm:ss 'GMT'", "GMT");

    auto& http = state->http;
    http.method = "PUT";
    http.url = objectUrl(request.bucketName, request.objectKey);
    http.timeout = m_configuration.timeoutIntervalForRequest;
    http.setRawBody(std::move(body), contentType);
    http.headers.set("Content-MD5", contentMd5);
    http.headers.set("Date", date);
    // Sent only when a token exists; as an x-oss- header it then becomes part of the signature.
    if (!m_credential.securityToken.empty())
        http.headers.set("x-oss-security-token", m_credential.securityToken);
    if (!request.callbackParam.empty()) {
        nlohmann::json callback = nlohmann::json::object();
        for (const auto& [key, value] : request.callbackParam)
            callback[key] = value;
        // The form-encoded body type is the default unless the caller set one.
        if (!callback.contains("callbackBodyType"))
            callback["callbackBodyType"] = "application/x-www-form-urlencoded";
        // Set before signing so the callback header is covered by the signature.
        http.headers.set("x-oss-callback", host::crypto::base64Encode(callback.dump()));
    }
    // The signed resource uses the raw key, while the URL carries the percent-encoded one.
    const std::string resource = "/" + request.bucketName + "/" + request.objectKey;
    http.headers.set("Authorization", "OSS " + m_credential.accessKeyId + ":" +
        signature(m_credential.accessKeySecret, stringToSign("PUT", contentMd5, contentType, date, http.headers, resource)));

    // The request is moved only after all its fields have been used above.
    state->request = std::move(request);
    state->completion = std::move(completion);
    // A maxRetryCount of 2 gives 3 attempts; a negative count is clamped to 0, so at least one
    // attempt is made.
    state->attemptsLeft = std::max(0, m_configuration.maxRetryCount) + 1;
    state->clock = host::AppEnvironment::current().clockPtr();
    // The deadline is checked only before a retry; it does not cut off a request already in
    // flight.
    state->deadline = state->clock->now() +
                      std::chrono::duration_cast<host::Clock::Instant::duration>(m_configuration.timeoutIntervalForResource);
    attempt(state);
}

void OSSClient::attempt(const std::shared_ptr<PutState>& state)
{
    // Decremented before sending, so the callback sees how many attempts remain after this one.
    --state->attemptsLeft;
    // The callback holds the client and the state, keeping both alive until the response arrives.
    auto self = shared_from_this();
    host::net::HttpClient::shared().send(state->http, m_queue, [self, state](const host::net::HttpResponse& response) {
        // Transient means a transport error other than cancellation, or any 5xx status; a
        // cancelled request is never retried.
        const bool transient = (response.error && response.error->code != host::net::NetErrorCode::Cancelled) ||
                               response.statusCode >= 500;
        if (transient && state->attemptsLeft > 0 && state->clock->now() < state->deadline) {
            // The retry resends the same signed headers, including the original Date.
            self->attempt(state);
            return;
        }
        if (response.error) {
            state->completion(response.error->toError());
            return;
        }
        // Checked before the 2xx range test, so this 2xx status is reported as an error.
        if (response.statusCode == 203) {
            // The object is stored, but the service could not hand it to the callback server.
            state->completion(host::Error{kOSSErrorCallbackFailed, "upload callback failed: " +
                                          xmlField(response.body, "Message")});
            return;
        }
        // Other non-2xx replies become, for example, "object storage answered 403 AccessDenied:
        // <Message>", omitting whichever parts the body lacks.
        if (response.statusCode < 200 || response.statusCode > 299) {
            auto code = xmlField(response.body, "Code");
            auto message = xmlField(response.body, "Message");
            state->completion(host::Error{kOSSErrorServer, "object storage answered " + std::to_string(response.statusCode) +
                                          (code.empty() ? std::string() : " " + code) +
                                          (message.empty() ? std::string() : ": " + message)});
            return;
        }
        OSSPutObjectResult result;
        result.httpResponseCode = response.statusCode;
        result.httpResponseHeaderFields = response.headers;
        result.eTag = response.headers.value("ETag");
        result.requestId = response.headers.value("x-oss-request-id");
        // The body is passed back only when a callback was requested.
        if (!state->request.callbackParam.empty())
            result.serverReturnJsonString = response.body;
        state->completion(result);
    });
}
