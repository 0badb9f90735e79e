/*
 * Sends HTTP requests for callers on any thread through one libcurl multi handle that a dedicated
 * network thread drives, and hands each outcome back on a dispatch queue or the main run loop.
 * enqueue copies the configuration and interceptor list under the mutex, runs willSend and parks a
 * Transfer in pendingAdds. run() then moves queued adds and cancels onto the network thread, where
 * begin configures an easy handle and finish or abort gathers the results. complete packs a
 * Completion and posts it; delivery runs didComplete in reverse interceptor order, then the
 * callback unless the request was cancelled. The mutex guards the pending lists, the live cancel
 * flags, interceptors, config and the address map; active belongs to the network thread alone.
 */
#include "host/net/HttpClient.h"

#include "host/foundation/AppEnvironment.h"
#include "host/foundation/Log.h"
#include "host/net/HttpSessionConfiguration.h"
#include "host/net/NetworkReachabilityManager.h"
#include "host/net/NetworkInterfaces.h"
#include "host/net/SocketSupport.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace host::net {

namespace {

// Global libcurl setup runs once per process. SIGPIPE is ignored so that a write to a socket the
// peer has closed does not end the process.
void initialiseCurlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        detail::ignoreBrokenPipeSignal();
    });
}

// Codes not listed here become Unknown. The write error raised when onBody refuses data never gets
// here, because finish checks tooLarge first.
NetErrorCode mapCurlCode(CURLcode code)
{
    switch (code) {
    case CURLE_OPERATION_TIMEDOUT: return NetErrorCode::TimedOut;
    case CURLE_COULDNT_CONNECT: return NetErrorCode::CannotConnectToHost;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY: return NetErrorCode::CannotFindHost;
    case CURLE_URL_MALFORMAT: return NetErrorCode::BadURL;
    case CURLE_UNSUPPORTED_PROTOCOL: return NetErrorCode::UnsupportedURL;
    case CURLE_GOT_NOTHING:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_PARTIAL_FILE: return NetErrorCode::NetworkConnectionLost;
    case CURLE_WEIRD_SERVER_REPLY: return NetErrorCode::BadServerResponse;
    case CURLE_TOO_MANY_REDIRECTS: return NetErrorCode::HTTPTooManyRedirects;
    case CURLE_BAD_CONTENT_ENCODING: return NetErrorCode::CannotDecodeContentData;
    case CURLE_FILESIZE_EXCEEDED: return NetErrorCode::DataLengthExceedsMaximum;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_CACERT_BADFILE: return NetErrorCode::ServerCertificateUntrusted;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_ISSUER_ERROR: return NetErrorCode::SecureConnectionFailed;
    case CURLE_ABORTED_BY_CALLBACK: return NetErrorCode::Cancelled;
    default: return NetErrorCode::Unknown;
    }
}

// The *_TIME_T values are microseconds as curl_off_t, so 1500000 becomes 1.5 s. A failed query
// reports 0 instead of an error.
Seconds curlSeconds(CURL* easy, CURLINFO info)
{
    curl_off_t micros = 0;
    if (curl_easy_getinfo(easy, info, &micros) != CURLE_OK)
        return Seconds(0);
    return Seconds(static_cast<double>(micros) / 1e6);
}

// Strips spaces and tabs at the front and, at the back, also CR and LF, since header callback
// lines arrive with their "\r\n".
std::string_view trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
        s.remove_suffix(1);
    return s;
}

// "GET /x HTTP/1.1\r\nHost: a\r\n...\r\n\r\n" -> request line and fields.
void parseSentHeaderBlock(std::string_view block, std::string& requestLine, HttpHeaders& fields)
{
    requestLine.clear();
    fields.clear();
    // Leading empty lines are skipped, the first non-empty line becomes the request line, and the
    // first empty line after it ends the block. Lines without a colon are dropped.
    bool first = true;
    while (!block.empty()) {
        auto end = block.find("\r\n");
        auto line = block.substr(0, end);
        // With no CRLF left, the remainder is the last line and the block becomes empty, which
        // ends the loop.
        block = end == std::string_view::npos ? std::string_view() : block.substr(end + 2);
        if (line.empty()) {
            if (first)
                continue;
            break;
        }
        if (first) {
            requestLine = std::string(line);
            first = false;
            continue;
        }
        auto colon = line.find(':');
        if (colon == std::string_view::npos)
            continue;
        fields.add(std::string(trim(line.substr(0, colon))), std::string(trim(line.substr(colon + 1))));
    }
}

// Lets unique_ptr free curl_slist chains. libcurl does not copy header or connect-to lists, so the
// Transfer keeps them alive as long as its easy handle.
struct CurlSlistDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

} // namespace

// Held by shared_ptr so that delivery lambdas and the environment's quiesce step can hold weak
// references. If the client is gone, they skip it.
struct HttpClient::Impl : std::enable_shared_from_this<HttpClient::Impl> {
    // Everything the callback queue needs once the exchange has ended.
    struct Completion {
        TaskId id = 0;
        HttpRequest request;
        HttpResponse response;
        Callback callback;
        std::vector<std::shared_ptr<HttpInterceptor>> interceptors;
        // The same flag object sits in live, so a cancel that arrives after the exchange ended
        // still suppresses the callback at delivery.
        std::shared_ptr<std::atomic<bool>> cancelled;
    };

    // One request from enqueue to complete. It is owned first by pendingAdds, then by active
    // (keyed by its easy handle), then moved into complete, which unpacks it.
    struct Transfer {
        TaskId id = 0;
        HttpRequest request;
        Callback callback;
        std::shared_ptr<DispatchQueue> queue;
        RunLoop* mainLoop = nullptr;
        // Keeps the main loop counting this request as outstanding work until complete releases
        // it.
        RunLoop::ExternalWork token;
        std::vector<std::shared_ptr<HttpInterceptor>> interceptors;
        std::shared_ptr<std::atomic<bool>> cancelled;
        // Set when the request fails before it reaches the network.
        std::optional<NetError> refusal;
        TlsPolicy tls;
        std::string userAgent;
        Seconds timeout{60};
        std::size_t maxBody = kDefaultMaxResponseBytes;
        // The body went past maxBody: the write callback refused it.
        bool tooLarge = false;
        Clock::WallTime startWall{};

        // Owned by the Transfer and cleaned up in its destructor. finish and abort remove it from
        // the multi handle first.
        CURL* easy = nullptr;
        std::unique_ptr<curl_slist, CurlSlistDeleter> headerList;
        // "HOST:PORT:TO_HOST:TO_PORT" entries of the client's address map.
        std::vector<std::string> connectTo;
        std::unique_ptr<curl_slist, CurlSlistDeleter> connectToList;
        // libcurl writes its detailed error text here. It is a member, so it lives exactly as long
        // as the handle that writes to it.
        char errorBuffer[CURL_ERROR_SIZE] = {};
        HttpResponse response;
        std::string sentHeaderBlock;

        ~Transfer()
        {
            if (easy)
                curl_easy_cleanup(easy);
        }
    };

    // CURLMOPT_MAX_HOST_CONNECTIONS caps parallel connections per host; further transfers to that
    // host wait inside libcurl.
    explicit Impl(Configuration configuration) : config(std::move(configuration))
    {
        initialiseCurlOnce();
        multi = curl_multi_init();
        curl_multi_setopt(multi, CURLMOPT_MAX_HOST_CONNECTIONS, config.maxConnectionsPerHost);
    }

    ~Impl()
    {
        if (multi)
            curl_multi_cleanup(multi);
    }

    // The thread uses this without owning it, so shutdown must join it before the Impl is
    // destroyed; HttpClient's destructor does that.
    void start()
    {
        thread = std::thread([this] {
            detail::setCurrentThreadName("net.http");
            run();
        });
    }

    // Idempotent, and safe from two threads at once (the environment's shutdown and the client's
    // destructor).
    void shutdown()
    {
        // A second caller blocks until the first finishes. stopping is set under the lock, and the
        // wakeup makes curl_multi_poll return at once instead of after up to 1000 ms.
        std::call_once(stopped, [this] {
            {
                std::lock_guard lock(mutex);
                stopping = true;
            }
            curl_multi_wakeup(multi);
            if (thread.joinable())
                thread.join();
        });
    }

    // --- any thread ---

    TaskId enqueue(HttpRequest request, std::shared_ptr<DispatchQueue> queue, Callback callback)
    {
        // Client settings are copied under the lock, so setTlsPolicy, mapAddress or interceptor
        // changes affect only requests enqueued afterwards.
        auto transfer = std::make_unique<Transfer>();
        std::vector<std::shared_ptr<HttpInterceptor>> chain;
        {
            std::lock_guard lock(mutex);
            transfer->id = nextId++;
            chain = interceptors;
            transfer->tls = config.tls;
            transfer->userAgent = config.userAgent;
            transfer->timeout = config.defaultTimeout;
            transfer->maxBody = config.maxResponseBytes;
            for (const auto& [from, to] : addressMap)
                transfer->connectTo.push_back(from + ":" + to);
        }
        // Interceptors run outside the lock on the caller's thread, in list order, and may rewrite
        // the request before it is queued.
        for (const auto& interceptor : chain)
            interceptor->willSend(request);
        // Per-request timeout and body cap override the client defaults; they are read after
        // willSend, so interceptors can set them too.
        if (request.timeout)
            transfer->timeout = *request.timeout;
        if (request.maxResponseBytes)
            transfer->maxBody = *request.maxResponseBytes;
        auto& env = AppEnvironment::current();
        transfer->mainLoop = &env.mainLoop();
        transfer->token = transfer->mainLoop->beginExternalWork();
        transfer->startWall = env.clock().wallNow();
        transfer->request = std::move(request);
        transfer->callback = std::move(callback);
        transfer->queue = std::move(queue);
        transfer->interceptors = std::move(chain);
        transfer->cancelled = std::make_shared<std::atomic<bool>>(false);
        // A phone whose current path carries no traffic fails a request at once, as its platform does.
        if (auto source = networkStatusSource(); source && !source->currentPathPassesTraffic())
            transfer->refusal = NetError::make(NetErrorCode::NotConnectedToInternet, "the current network path passes no traffic");
        TaskId id = transfer->id;
        {
            std::lock_guard lock(mutex);
            // The id was reserved under the first lock, so ids are unique and increasing.
            // Registering in live before the wakeup lets cancel find the request at once.
            live.emplace(id, transfer->cancelled);
            pendingAdds.push_back(std::move(transfer));
        }
        curl_multi_wakeup(multi);
        return id;
    }

    // Returns false for an unknown id (already delivered and forgotten) or one already cancelled.
    // The flag alone suppresses the callback; pendingCancels lets the network thread also stop the
    // transfer. Interceptors still see didComplete.
    bool cancel(TaskId id)
    {
        {
            std::lock_guard lock(mutex);
            auto it = live.find(id);
            if (it == live.end() || it->second->load())
                return false;
            it->second->store(true);
            pendingCancels.push_back(id);
        }
        curl_multi_wakeup(multi);
        return true;
    }

    // exchange lets only requests not yet cancelled enter pendingCancels, so no id is aborted
    // twice.
    void cancelAll()
    {
        {
            std::lock_guard lock(mutex);
            for (auto& [id, flag] : live) {
                if (!flag->exchange(true))
                    pendingCancels.push_back(id);
            }
        }
        curl_multi_wakeup(multi);
    }

    // Called from delivery. Afterwards cancel answers false and inFlightCount no longer counts the
    // request.
    void forget(TaskId id)
    {
        std::lock_guard lock(mutex);
        live.erase(id);
    }

    // --- network thread ---

    void run()
    {
        // stopping is checked before pending work is taken, so requests queued just before
        // shutdown are dropped below without any callback.
        for (;;) {
            std::deque<std::unique_ptr<Transfer>> adds;
            std::vector<TaskId> cancels;
            {
                std::lock_guard lock(mutex);
                if (stopping)
                    break;
                adds.swap(pendingAdds);
                cancels.swap(pendingCancels);
            }
            // Adds go before cancels. A request cancelled before it started is completed by begin
            // itself, and abort then finds nothing.
            for (auto& transfer : adds)
                begin(std::move(transfer));
            for (TaskId id : cancels)
                abort(id);
            int running = 0;
            // Drives every transfer as far as it can go without blocking; finished ones are
            // reported through curl_multi_info_read.
            curl_multi_perform(multi, &running);
            int queued = 0;
            while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
                if (message->msg == CURLMSG_DONE)
                    finish(message->easy_handle, message->data.result);
            }
            // Sleeps until socket activity, a curl_multi_wakeup from another thread, or 1000 ms at
            // most.
            curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
        }
        // Shutting down: what is still in flight ends without callbacks (the tokens are released).
        for (auto& [easy, transfer] : active)
            curl_multi_remove_handle(multi, easy);
        // Clearing runs each Transfer's destructor, which cleans up its easy handle after it was
        // removed from the multi handle above.
        active.clear();
        std::lock_guard lock(mutex);
        pendingAdds.clear();
    }

    // Returning fewer bytes than offered makes libcurl abort the transfer. With maxBody 1000, 900
    // bytes held and a 200-byte chunk, room is 100, so the chunk is refused. The min keeps the
    // subtraction from wrapping when the body already fills the cap.
    static size_t onBody(char* data, size_t size, size_t count, void* user)
    {
        auto* transfer = static_cast<Transfer*>(user);
        const size_t bytes = size * count;
        // Counted after decoding, so a small compressed reply cannot unpack past the cap either.
        if (bytes > transfer->maxBody - std::min(transfer->maxBody, transfer->response.body.size())) {
            transfer->tooLarge = true;
            return 0; // libcurl ends the transfer with a write error
        }
        transfer->response.body.append(data, bytes);
        return bytes;
    }

    // Called once per received header line; returning anything but the full size would abort the
    // transfer. Lines without a colon are dropped, so headers holds only the final reply's fields.
    static size_t onHeader(char* data, size_t size, size_t count, void* user)
    {
        auto* transfer = static_cast<Transfer*>(user);
        std::string_view line(data, size * count);
        line = trim(line);
        if (line.empty())
            return size * count;
        if (line.rfind("HTTP/", 0) == 0) {
            // A new status line: an interim (100) or a redirect's reply is replaced by what follows.
            transfer->response.headers.clear();
            return size * count;
        }
        auto colon = line.find(':');
        if (colon != std::string_view::npos)
            transfer->response.headers.add(std::string(trim(line.substr(0, colon))),
                                           std::string(trim(line.substr(colon + 1))));
        return size * count;
    }

    // Every socket libcurl opens passes here: the one place where this client decides where it may
    // connect.
    static curl_socket_t onOpenSocket(void* user, curlsocktype purpose, curl_sockaddr* address)
    {
        auto* self = static_cast<Impl*>(user);
        if (purpose == CURLSOCKTYPE_IPCXN && (address->family == AF_INET || address->family == AF_INET6)) {
            char text[INET6_ADDRSTRLEN] = {};
            const void* raw = address->family == AF_INET
                                  ? static_cast<const void*>(&reinterpret_cast<const sockaddr_in*>(&address->addr)->sin_addr)
                                  : static_cast<const void*>(&reinterpret_cast<const sockaddr_in6*>(&address->addr)->sin6_addr);
            inet_ntop(address->family, raw, text, sizeof text);
            bool permitted = self->config.permitsDestination ? self->config.permitsDestination(text) : isThisMachinesAddress(text);
            if (!permitted) {
                LOG_ERROR("refused a connection to {}: neither loopback nor an address of this machine", text);
                return CURL_SOCKET_BAD;
            }
        }
        return ::socket(address->family, address->socktype, address->protocol);
    }

    // Receives only what libcurl sends because CURLOPT_VERBOSE is on. A block may arrive in
    // pieces, so it is cleared only once the previous one ended with its blank line.
    static int onDebug(CURL*, curl_infotype type, char* data, size_t size, void* user)
    {
        if (type != CURLINFO_HEADER_OUT)
            return 0;
        auto* transfer = static_cast<Transfer*>(user);
        auto& block = transfer->sentHeaderBlock;
        // Each attempt (a redirect makes another) sends a block of its own; keep the last.
        if (block.size() >= 4 && block.compare(block.size() - 4, 4, "\r\n\r\n") == 0)
            block.clear();
        block.append(data, size);
        return 0;
    }

    // Cancelled and refused requests complete here without an easy handle, so collectResults,
    // which reads the handle, is never run for them.
    void begin(std::unique_ptr<Transfer> transfer)
    {
        if (transfer->cancelled->load()) {
            complete(std::move(transfer), NetError::make(NetErrorCode::Cancelled));
            return;
        }
        if (transfer->refusal) {
            auto refusal = *transfer->refusal;
            complete(std::move(transfer), std::move(refusal));
            return;
        }
        CURL* easy = curl_easy_init();
        if (!easy) {
            complete(std::move(transfer), NetError::make(NetErrorCode::Unknown, "curl_easy_init failed"));
            return;
        }
        transfer->easy = easy;
        Transfer* t = transfer.get();
        const HttpRequest& request = t->request;

        curl_easy_setopt(easy, CURLOPT_PRIVATE, t);
        curl_easy_setopt(easy, CURLOPT_OPENSOCKETFUNCTION, &Impl::onOpenSocket);
        curl_easy_setopt(easy, CURLOPT_OPENSOCKETDATA, this);
        curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, t->errorBuffer);
        // Never through a proxy, whatever the environment says; http and https only.
        curl_easy_setopt(easy, CURLOPT_PROXY, "");
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, request.followRedirects ? 1L : 0L);
        // More than 10 redirects fails with CURLE_TOO_MANY_REDIRECTS, which maps to
        // HTTPTooManyRedirects.
        curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 10L);
        // libcurl treats 0 as no timeout, so the value is clamped to at least 1 ms: 0.0004 s gives
        // 1, and 2.5 s gives 2500.
        auto timeoutMs = static_cast<long>(std::max(1.0, t->timeout.count() * 1000.0));
        curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, timeoutMs);
        // An empty string offers every encoding libcurl supports and decodes the reply before
        // onBody sees it.
        curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
        // A reply that announces a larger body is refused before any of it is read.
        curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(t->maxBody));
        if (!t->userAgent.empty())
            curl_easy_setopt(easy, CURLOPT_USERAGENT, t->userAgent.c_str());

        // TLS policy.
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, t->tls.validatesCertificateChain ? 1L : 0L);
        // 2 makes libcurl check that the certificate names the host; 0 skips the check.
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, t->tls.validatesDomainName ? 2L : 0L);
        if (!t->tls.pinnedPublicKeys.empty())
            curl_easy_setopt(easy, CURLOPT_PINNEDPUBLICKEY, t->tls.pinnedPublicKeys.c_str());
        if (!t->tls.trustedCertificatesPem.empty()) {
            // CURL_BLOB_COPY makes libcurl keep its own copy, so the local blob may go out of
            // scope.
            curl_blob blob{const_cast<char*>(t->tls.trustedCertificatesPem.data()),
                           t->tls.trustedCertificatesPem.size(), CURL_BLOB_COPY};
            curl_easy_setopt(easy, CURLOPT_CAINFO_BLOB, &blob);
        } else if (!t->tls.trustedCertificatesFile.empty()) {
            curl_easy_setopt(easy, CURLOPT_CAINFO, t->tls.trustedCertificatesFile.c_str());
        }

        // Method and body.
        const std::string& method = request.method;
        bool hasBody = !request.body.empty();
        // Methods that carry a body say so even when it is empty ("Content-Length: 0"): a server
        // cannot tell otherwise where the request ends.
        bool sendsBody = hasBody || method == "POST" || method == "PUT" || method == "PATCH";
        // A GET with a body falls to the last branch and is sent as POST fields under a custom
        // "GET" verb. A DELETE without a body sets no fields and only renames the verb.
        if (method == "GET" && !hasBody) {
            curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
        } else if (method == "HEAD") {
            curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
        } else {
            if (sendsBody) {
                curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
                // libcurl does not copy POSTFIELDS; the bytes stay valid because the request lives
                // in the Transfer until the transfer ends.
                curl_easy_setopt(easy, CURLOPT_POSTFIELDS, request.body.data());
            }
            if (method != "POST")
                curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.c_str());
        }

        // Header fields as the caller gave them. libcurl would add "Expect: 100-continue" to larger
        // bodies (a round trip of delay) and a form content type to bodies that name none: both off.
        curl_slist* list = nullptr;
        for (const auto& [name, value] : request.headers) {
            // In libcurl's list syntax "Name;" sends a field with an empty value, while "Name:"
            // would remove it.
            std::string line = value.empty() ? name + ";" : name + ": " + value;
            list = curl_slist_append(list, line.c_str());
        }
        if (!request.headers.contains("Expect"))
            list = curl_slist_append(list, "Expect:");
        if (sendsBody && !request.headers.contains("Content-Type"))
            list = curl_slist_append(list, "Content-Type:");
        t->headerList.reset(list);
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, list);
        // Each entry makes libcurl connect to the mapped host and port while the URL, and so the
        // Host field, stays unchanged.
        if (!t->connectTo.empty()) {
            curl_slist* map = nullptr;
            for (const auto& entry : t->connectTo)
                map = curl_slist_append(map, entry.c_str());
            t->connectToList.reset(map);
            curl_easy_setopt(easy, CURLOPT_CONNECT_TO, map);
        }

        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Impl::onBody);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, t);
        curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Impl::onHeader);
        curl_easy_setopt(easy, CURLOPT_HEADERDATA, t);
        curl_easy_setopt(easy, CURLOPT_DEBUGFUNCTION, &Impl::onDebug);
        curl_easy_setopt(easy, CURLOPT_DEBUGDATA, t);
        // Needed for onDebug to receive the sent header block.
        curl_easy_setopt(easy, CURLOPT_VERBOSE, 1L);

        // If the handle cannot be added, the Transfer is completed and destroyed, and its
        // destructor cleans up the easy handle.
        if (curl_multi_add_handle(multi, easy) != CURLM_OK) {
            complete(std::move(transfer), NetError::make(NetErrorCode::Unknown, "curl_multi_add_handle failed"));
            return;
        }
        active.emplace(easy, std::move(transfer));
    }

    // Searches active linearly by id. Results collected so far (status, timings, sent headers) go
    // to the interceptors with the Cancelled error.
    void abort(TaskId id)
    {
        auto it = std::find_if(active.begin(), active.end(), [id](const auto& kv) { return kv.second->id == id; });
        if (it == active.end())
            return; // already ended (its callback is suppressed by the flag) or not started
        curl_multi_remove_handle(multi, it->first);
        auto transfer = std::move(it->second);
        active.erase(it);
        collectResults(*transfer);
        complete(std::move(transfer), NetError::make(NetErrorCode::Cancelled));
    }

    // The status stays 0 when no reply arrived. Sent headers come from the last attempt kept by
    // onDebug.
    void collectResults(Transfer& t)
    {
        long status = 0;
        curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
        t.response.statusCode = status;
        char* effective = nullptr;
        if (curl_easy_getinfo(t.easy, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective)
            t.response.effectiveUrl = effective;
        t.response.timings.start = t.startWall;
        t.response.timings.nameLookup = curlSeconds(t.easy, CURLINFO_NAMELOOKUP_TIME_T);
        t.response.timings.connect = curlSeconds(t.easy, CURLINFO_CONNECT_TIME_T);
        t.response.timings.tlsHandshake = curlSeconds(t.easy, CURLINFO_APPCONNECT_TIME_T);
        t.response.timings.firstByte = curlSeconds(t.easy, CURLINFO_STARTTRANSFER_TIME_T);
        t.response.timings.total = curlSeconds(t.easy, CURLINFO_TOTAL_TIME_T);
        t.response.elapsed = t.response.timings.total;
        parseSentHeaderBlock(t.sentHeaderBlock, t.response.requestLine, t.response.sentHeaders);
    }

    void finish(CURL* easy, CURLcode result)
    {
        auto it = active.find(easy);
        if (it == active.end())
            return;
        curl_multi_remove_handle(multi, easy);
        auto transfer = std::move(it->second);
        active.erase(it);
        collectResults(*transfer);
        std::optional<NetError> error;
        // Both the refused write and a reply that announced an oversized body end here; any
        // partial body is discarded and its memory freed.
        if (transfer->tooLarge || result == CURLE_FILESIZE_EXCEEDED) {
            transfer->response.body.clear();
            transfer->response.body.shrink_to_fit();
            error = NetError::make(NetErrorCode::DataLengthExceedsMaximum,
                                   "reply body above " + std::to_string(transfer->maxBody) + " bytes",
                                   static_cast<int>(result));
        } else if (result != CURLE_OK) {
            // libcurl's detailed message is preferred; the generic text for the code is used only
            // when the buffer is empty.
            std::string detail = transfer->errorBuffer[0] ? transfer->errorBuffer : curl_easy_strerror(result);
            error = NetError::make(mapCurlCode(result), std::move(detail), static_cast<int>(result));
        }
        complete(std::move(transfer), std::move(error));
    }

    // Hands the outcome to the callback queue; the token goes once the callback is on its way.
    void complete(std::unique_ptr<Transfer> transfer, std::optional<NetError> error)
    {
        auto completion = std::make_shared<Completion>();
        completion->id = transfer->id;
        completion->request = std::move(transfer->request);
        completion->response = std::move(transfer->response);
        completion->response.error = std::move(error);
        // Transfers completed in begin never ran collectResults, so their start time is filled in
        // here.
        if (completion->response.timings.start == Clock::WallTime{})
            completion->response.timings.start = transfer->startWall;
        completion->callback = std::move(transfer->callback);
        completion->interceptors = std::move(transfer->interceptors);
        completion->cancelled = transfer->cancelled;

        std::weak_ptr<Impl> weak = weak_from_this();
        auto deliver = [weak, completion] {
            if (auto self = weak.lock())
                self->forget(completion->id);
            const auto& chain = completion->interceptors;
            for (auto it = chain.rbegin(); it != chain.rend(); ++it)
                (*it)->didComplete(completion->request, completion->response);
            if (!completion->cancelled->load() && completion->callback)
                completion->callback(completion->response);
        };
        if (transfer->queue) {
            auto token = std::make_shared<RunLoop::ExternalWork>(std::move(transfer->token));
            // On a queue, the token is released only after delivery has run. On the main loop it
            // is released right after posting.
            transfer->queue->async([deliver, token] {
                deliver();
                token->release();
            });
        } else {
            transfer->mainLoop->post(deliver);
            transfer->token.release();
        }
    }

    Configuration config;
    std::vector<std::shared_ptr<HttpInterceptor>> interceptors;
    // "HOST:PORT" → "TO_HOST:TO_PORT" (IPv6 hosts in brackets).
    std::map<std::string, std::string> addressMap;

    mutable std::mutex mutex;
    std::deque<std::unique_ptr<Transfer>> pendingAdds;
    std::vector<TaskId> pendingCancels;
    // Entries last from enqueue until delivery calls forget; inFlightCount reports their number.
    std::unordered_map<TaskId, std::shared_ptr<std::atomic<bool>>> live;
    TaskId nextId = 1;
    bool stopping = false;

    CURLM* multi = nullptr;
    std::thread thread;
    std::once_flag stopped;
    std::unordered_map<CURL*, std::unique_ptr<Transfer>> active; // network thread only
};

HttpClient::HttpClient() : HttpClient(Configuration{}) {}

// Session interceptors are installed before the network thread starts, so every request sees them.
HttpClient::HttpClient(Configuration configuration) : m_impl(std::make_shared<Impl>(std::move(configuration)))
{
    if (m_impl->config.useSessionInterceptors)
        m_impl->interceptors = HttpSessionConfiguration::current().makeInterceptors();
    m_impl->start();
    // The network thread is work of the environment still in progress: it stops before any of the
    // environment's singletons go, so that no answer is handed to a queue already gone (the global
    // queue, which the client does not own, may have been made after it and go before it).
    if (auto* env = AppEnvironment::currentOrNull()) {
        std::weak_ptr<Impl> weak = m_impl;
        // The step holds only a weak reference; if the client is already gone it does nothing.
        env->addQuiesceStep(m_impl, [weak] {
            if (auto impl = weak.lock())
                impl->shutdown();
        });
    }
}

// call_once makes this a no-op when the environment's quiesce step already stopped the thread.
HttpClient::~HttpClient() { m_impl->shutdown(); }

HttpClient& HttpClient::shared() { return AppEnvironment::current().singleton<HttpClient>(); }

std::string HttpClient::defaultUserAgent()
{
    const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
    // The libcurl part of the agent string is empty when no version information is available.
    return std::string("InspectionHost/1.0 libcurl/") + (info && info->version ? info->version : "");
}

HttpClient::TaskId HttpClient::send(HttpRequest request, Callback callback)
{
    return m_impl->enqueue(std::move(request), nullptr, std::move(callback));
}

HttpClient::TaskId HttpClient::send(HttpRequest request, std::shared_ptr<DispatchQueue> callbackQueue, Callback callback)
{
    return m_impl->enqueue(std::move(request), std::move(callbackQueue), std::move(callback));
}

HttpClient::TaskId HttpClient::send(HttpRequest request, DispatchQueue& callbackQueue, Callback callback)
{
    // The shared_ptr owns nothing; the caller must keep the queue alive until the callback has
    // been delivered.
    std::shared_ptr<DispatchQueue> unowned(&callbackQueue, [](DispatchQueue*) {});
    return m_impl->enqueue(std::move(request), std::move(unowned), std::move(callback));
}

bool HttpClient::cancel(TaskId id) { return m_impl->cancel(id); }

void HttpClient::cancelAll() { m_impl->cancelAll(); }

// Includes cancelled requests whose delivery has not yet run.
std::size_t HttpClient::inFlightCount() const
{
    std::lock_guard lock(m_impl->mutex);
    return m_impl->live.size();
}

void HttpClient::addInterceptor(std::shared_ptr<HttpInterceptor> interceptor)
{
    if (!interceptor)
        return;
    std::lock_guard lock(m_impl->mutex);
    m_impl->interceptors.push_back(std::move(interceptor));
}

// The front interceptor runs first in willSend and last in didComplete.
void HttpClient::insertInterceptorAtFront(std::shared_ptr<HttpInterceptor> interceptor)
{
    if (!interceptor)
        return;
    std::lock_guard lock(m_impl->mutex);
    m_impl->interceptors.insert(m_impl->interceptors.begin(), std::move(interceptor));
}

// Requests already enqueued keep their own copy of the chain.
void HttpClient::removeInterceptor(const std::shared_ptr<HttpInterceptor>& interceptor)
{
    std::lock_guard lock(m_impl->mutex);
    std::erase(m_impl->interceptors, interceptor);
}

std::vector<std::shared_ptr<HttpInterceptor>> HttpClient::interceptors() const
{
    std::lock_guard lock(m_impl->mutex);
    return m_impl->interceptors;
}

// Applies to requests enqueued from now on; in-flight transfers keep the policy they copied.
void HttpClient::setTlsPolicy(TlsPolicy policy)
{
    std::lock_guard lock(m_impl->mutex);
    m_impl->config.tls = std::move(policy);
}

TlsPolicy HttpClient::tlsPolicy() const
{
    std::lock_guard lock(m_impl->mutex);
    return m_impl->config.tls;
}

HttpClient::Configuration HttpClient::configuration() const
{
    std::lock_guard lock(m_impl->mutex);
    return m_impl->config;
}

} // namespace host::net

namespace host::net {

namespace {

// IPv6 literals get brackets so the port stays separable: "::1" and 443 give "[::1]:443", while
// "localhost" and 80 give "localhost:80". A host already in brackets is kept as is.
std::string hostPort(const std::string& host, std::uint16_t port)
{
    const bool v6 = host.find(':') != std::string::npos && host.front() != '[';
    return (v6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

} // namespace

// Empty hosts are ignored. Mapping the same host and port again replaces the earlier target;
// enqueue joins each pair into a "HOST:PORT:TO_HOST:TO_PORT" entry.
void HttpClient::mapAddress(const std::string& host, std::uint16_t port, const std::string& toHost, std::uint16_t toPort)
{
    if (host.empty() || toHost.empty())
        return;
    std::lock_guard lock(m_impl->mutex);
    m_impl->addressMap[hostPort(host, port)] = hostPort(toHost, toPort);
}

void HttpClient::unmapAddress(const std::string& host, std::uint16_t port)
{
    std::lock_guard lock(m_impl->mutex);
    m_impl->addressMap.erase(hostPort(host, port));
}

} // namespace host::net
