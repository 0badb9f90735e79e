// The file-serving engine of HttpServer: GNU libmicrohttpd, either on a pool of event loops (epoll),
// where a connection that is slow to read or to send costs a slot and not a thread, or with a thread
// for each connection, where no download waits for another's turn on a shared loop. A file body goes
// from its descriptor to the socket with sendfile; under load a small one is read from that
// descriptor into memory and leaves with its head in one write (see smallFileResponse).
// libmicrohttpd closes connections that stay idle; a request that trickles in is cut off by the
// deadline watcher below.
#include "host/foundation/Log.h"
#include "host/net/HttpServerEngines.h"
#include "host/net/SocketSupport.h"
#include "host/net/Url.h"

#include <atomic>
#include <microhttpd.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdarg>
#include <mutex>
#include <thread>
#include <unordered_set>
#include <vector>

namespace host::net::detail {

namespace {

using SteadyClock = std::chrono::steady_clock;

class FileServingEngine final : public HttpServerEngineImpl {
public:
    FileServingEngine(const HttpServer::Options& options, HttpDispatch dispatch)
        : m_options(options), m_dispatch(std::move(dispatch))
    {
    }
    ~FileServingEngine() override { stop(); }

    ErrorOr<std::uint16_t> start(const std::string& address, std::uint16_t port) override;
    void stop() override;

private:
    // One per TCP connection (libmicrohttpd's socket context).
    struct ConnectionRecord {
        int fd = -1;
        // Since when the connection waits for a request to arrive whole.
        SteadyClock::time_point waitingSince;
        // A request is being answered: the deadline does not apply.
        bool answering = false;
        bool cut = false;
    };
    // One per request: the target as it stood on the request line, before any decoding.
    struct RequestContext {
        std::string target;
        bool headersSeen = false;
        bool answered = false;
        // Counted in m_filesInFlight until the response is complete.
        bool fileInFlight = false;
    };

    static MHD_Result access(void* cls, MHD_Connection* connection, const char* url, const char* method,
                             const char* version, const char* uploadData, std::size_t* uploadDataSize, void** requestContext);
    static void* requestStarted(void* cls, const char* uri, MHD_Connection* connection);
    static void requestCompleted(void* cls, MHD_Connection* connection, void** requestContext, MHD_RequestTerminationCode code);
    static void connectionChanged(void* cls, MHD_Connection* connection, void** socketContext, MHD_ConnectionNotificationCode code);
    static void logLibraryMessage(void* cls, const char* format, va_list arguments);

    MHD_Result answer(MHD_Connection* connection, RequestContext& context, std::string_view verb);
    // The response for a file body; takes ownership of fd. Null when fd is no readable regular file.
    MHD_Response* fileResponse(int fd, bool fromMemory);
    MHD_Response* smallFileResponse(int fd, std::size_t size);
    void setAnswering(MHD_Connection* connection, bool answering);
    void watchDeadlines();

    HttpServer::Options m_options;
    HttpDispatch m_dispatch;
    MHD_Daemon* m_daemon = nullptr;
    // Read by the library's threads for each request while start() may still be setting it.
    std::atomic<std::uint16_t> m_port{0};

    std::mutex m_connectionsMutex;
    std::unordered_set<ConnectionRecord*> m_connections;
    std::thread m_watcher;
    std::condition_variable m_watcherCv;
    bool m_stopping = false;

    std::mutex m_logMutex;
    std::string m_lastLibraryMessage;

    // Bytes of small files held in memory by responses not yet sent.
    std::atomic<std::int64_t> m_bufferedBytes{0};
    // File responses queued and not yet complete.
    std::atomic<int> m_filesInFlight{0};
};

// Files up to this size are sent from memory while other downloads keep half the processors busy
// and the responses holding them stay within the budget; larger ones, and any others, from their
// descriptor.
constexpr std::int64_t kSmallFileBytes = 2 * 1024 * 1024;
constexpr std::int64_t kBufferedBytesBudget = 32 * 1024 * 1024;

MHD_Result queueResponse(MHD_Connection* connection, unsigned int status, MHD_Response* response)
{
    if (!response)
        return MHD_NO;
    MHD_Result result = MHD_queue_response(connection, status, response);
    MHD_destroy_response(response);
    return result;
}

MHD_Response* textResponse(std::string_view text, const char* contentType)
{
    auto* response = MHD_create_response_from_buffer(text.size(), const_cast<char*>(text.data()), MHD_RESPMEM_MUST_COPY);
    if (response)
        MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, contentType);
    return response;
}

MHD_Result addHeader(void* cls, MHD_ValueKind, const char* key, const char* value)
{
    static_cast<HttpHeaders*>(cls)->add(key ? key : "", value ? value : "");
    return MHD_YES;
}

void* FileServingEngine::requestStarted(void*, const char* uri, MHD_Connection*)
{
    auto* context = new RequestContext;
    context->target = uri ? uri : "";
    return context;
}

void FileServingEngine::requestCompleted(void* cls, MHD_Connection* connection, void** requestContext, MHD_RequestTerminationCode)
{
    if (auto* context = static_cast<RequestContext*>(*requestContext); context && context->fileInFlight)
        --static_cast<FileServingEngine*>(cls)->m_filesInFlight;
    delete static_cast<RequestContext*>(*requestContext);
    *requestContext = nullptr;
    static_cast<FileServingEngine*>(cls)->setAnswering(connection, false);
}

void FileServingEngine::connectionChanged(void* cls, MHD_Connection* connection, void** socketContext, MHD_ConnectionNotificationCode code)
{
    auto* self = static_cast<FileServingEngine*>(cls);
    if (code == MHD_CONNECTION_NOTIFY_STARTED) {
        auto* record = new ConnectionRecord;
        if (const auto* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD)) {
            record->fd = info->connect_fd;
            // A station on this host is not paced (see unpaceLoopbackConnection).
            unpaceLoopbackConnection(record->fd);
        }
        record->waitingSince = SteadyClock::now();
        std::lock_guard lock(self->m_connectionsMutex);
        self->m_connections.insert(record);
        *socketContext = record;
        return;
    }
    // Told before the socket is closed: once the record is gone, the watcher can no longer touch a
    // descriptor number that the system may hand out again.
    auto* record = static_cast<ConnectionRecord*>(*socketContext);
    {
        std::lock_guard lock(self->m_connectionsMutex);
        self->m_connections.erase(record);
    }
    delete record;
    *socketContext = nullptr;
}

void FileServingEngine::setAnswering(MHD_Connection* connection, bool answering)
{
    const auto* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
    if (!info || !info->socket_context)
        return;
    auto* record = static_cast<ConnectionRecord*>(info->socket_context);
    std::lock_guard lock(m_connectionsMutex);
    record->answering = answering;
    record->waitingSince = SteadyClock::now();
}

void FileServingEngine::logLibraryMessage(void* cls, const char* format, va_list arguments)
{
    char text[512];
    std::vsnprintf(text, sizeof text, format, arguments);
    std::string message(text);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r'))
        message.pop_back();
    auto* self = static_cast<FileServingEngine*>(cls);
    {
        std::lock_guard lock(self->m_logMutex);
        self->m_lastLibraryMessage = message;
    }
    LOG_DEBUG("{}: {}", self->m_options.name, message);
}

MHD_Result FileServingEngine::access(void* cls, MHD_Connection* connection, const char*, const char* method,
                                     const char*, const char*, std::size_t* uploadDataSize, void** requestContext)
{
    auto* self = static_cast<FileServingEngine*>(cls);
    auto* context = static_cast<RequestContext*>(*requestContext);
    if (!context)
        return MHD_NO;
    if (context->answered) {
        // The answer is out already; a body the peer sends anyway is not looked at.
        *uploadDataSize = 0;
        return MHD_YES;
    }
    std::string_view verb(method ? method : "");
    if (!context->headersSeen) {
        // The request line and headers are in: the deadline no longer applies.
        context->headersSeen = true;
        self->setAnswering(connection, true);
        if (verb != "GET" && verb != "HEAD") {
            // Answered before any of the body is read; the connection then closes, so the body is
            // never read at all.
            context->answered = true;
            auto* response = textResponse("method not allowed", "text/plain");
            if (response) {
                MHD_add_response_header(response, MHD_HTTP_HEADER_ALLOW, "GET, HEAD");
                MHD_add_response_header(response, MHD_HTTP_HEADER_CONNECTION, "close");
            }
            return queueResponse(connection, MHD_HTTP_METHOD_NOT_ALLOWED, response);
        }
        const char* length = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_CONTENT_LENGTH);
        const char* chunked = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_TRANSFER_ENCODING);
        if (chunked || (length && std::string_view(length) != "0")) {
            // A download has no body; one announced is not read either.
            context->answered = true;
            auto* response = textResponse("a download request carries no body", "text/plain");
            if (response)
                MHD_add_response_header(response, MHD_HTTP_HEADER_CONNECTION, "close");
            return queueResponse(connection, MHD_HTTP_BAD_REQUEST, response);
        }
        // The response is made on the next call, once the library has the whole request: one made
        // now would close the connection after it.
        return MHD_YES;
    }
    *uploadDataSize = 0;
    context->answered = true;
    return self->answer(connection, *context, verb);
}

MHD_Response* FileServingEngine::fileResponse(int fd, bool fromMemory)
{
    struct stat info {};
    if (fd < 0 || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        if (fd >= 0)
            ::close(fd);
        return nullptr;
    }
    if (info.st_size == 0) {
        ::close(fd);
        return MHD_create_response_from_buffer(0, nullptr, MHD_RESPMEM_PERSISTENT);
    }
    if (fromMemory && info.st_size <= kSmallFileBytes) {
        if (auto* response = smallFileResponse(fd, static_cast<std::size_t>(info.st_size))) {
            ::close(fd);
            return response;
        }
    }
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    auto* response = MHD_create_response_from_fd64(static_cast<std::uint64_t>(info.st_size), fd);
    if (!response)
        ::close(fd);
    return response;
}

// A small file goes out from memory: the library then writes its head and body with one call. From
// a descriptor it writes the head on its own and pushes it out, and the peer wakes for a hundred
// bytes and again for the body. That costs little while processors are free, where sendfile's
// lack of a copy wins, but with more downloads at once than processors it costs more than the copy
// (a tenth of the throughput of 1 MB files to 16 peers on this host). The bytes are read from the
// descriptor that was checked, as sendfile would read them. Null (nothing taken) when the budget is
// spent, memory is short or the file is not as long as it was.
MHD_Response* FileServingEngine::smallFileResponse(int fd, std::size_t size)
{
    const auto bytes = static_cast<std::int64_t>(size);
    if (m_bufferedBytes.fetch_add(bytes) + bytes > kBufferedBytesBudget) {
        m_bufferedBytes -= bytes;
        return nullptr;
    }
    struct Body {
        FileServingEngine* engine;
        std::int64_t size;
        std::unique_ptr<char[]> data;
    };
    auto body = std::unique_ptr<Body>(new (std::nothrow) Body{this, bytes, std::unique_ptr<char[]>(new (std::nothrow) char[size])});
    std::size_t done = 0;
    while (body && body->data && done < size) {
        ssize_t n = ::pread(fd, body->data.get() + done, size - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    MHD_Response* response = nullptr;
    if (done == size)
        response = MHD_create_response_from_buffer_with_free_callback_cls(
            size, body->data.get(),
            [](void* cls) {
                std::unique_ptr<Body> sent(static_cast<Body*>(cls));
                sent->engine->m_bufferedBytes -= sent->size;
            },
            body.get());
    if (!response) {
        m_bufferedBytes -= bytes;
        return nullptr;
    }
    body.release();
    return response;
}

MHD_Result FileServingEngine::answer(MHD_Connection* connection, RequestContext& context, std::string_view verb)
{
    HttpServerRequest request;
    request.method = std::string(verb);
    request.target = context.target;
    std::string_view rawPath = request.target;
    if (auto q = rawPath.find('?'); q != std::string_view::npos) {
        request.query = std::string(rawPath.substr(q + 1));
        rawPath = rawPath.substr(0, q);
    }
    auto decoded = percentDecode(rawPath);
    if (!decoded || rawPath.empty())
        return queueResponse(connection, MHD_HTTP_BAD_REQUEST, textResponse("bad request target", "text/plain"));
    request.path = std::move(*decoded);
    request.queryItems = parseQuery(request.query);
    MHD_get_connection_values(connection, MHD_HEADER_KIND, &addHeader, &request.headers);
    if (const auto* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS); info && info->client_addr) {
        char text[INET6_ADDRSTRLEN] = {};
        const sockaddr* address = info->client_addr;
        if (address->sa_family == AF_INET) {
            const auto* v4 = reinterpret_cast<const sockaddr_in*>(address);
            ::inet_ntop(AF_INET, &v4->sin_addr, text, sizeof text);
            request.remotePort = ntohs(v4->sin_port);
        } else if (address->sa_family == AF_INET6) {
            const auto* v6 = reinterpret_cast<const sockaddr_in6*>(address);
            ::inet_ntop(AF_INET6, &v6->sin6_addr, text, sizeof text);
            request.remotePort = ntohs(v6->sin6_port);
        }
        request.remoteAddress = text;
    }
    request.localPort = m_port;

    HttpServerResponse response = m_dispatch(request);
    if (response.dropConnection)
        return MHD_NO;

    MHD_Response* out = nullptr;
    static const int busy = std::max(1, static_cast<int>(std::thread::hardware_concurrency() / 2));
    const bool fromMemory = verb != "HEAD" && m_filesInFlight.load() >= busy;
    if (response.openFile)
        out = fileResponse(OpenFile::takeOrDuplicate(response.openFile), fromMemory);
    else if (!response.file.empty())
        out = fileResponse(::open(response.file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY), fromMemory);
    else
        out = MHD_create_response_from_buffer(response.body.size(), response.body.data(), MHD_RESPMEM_MUST_COPY);
    bool fileBody = response.openFile || !response.file.empty();
    if (!out && fileBody)
        return queueResponse(connection, MHD_HTTP_INTERNAL_SERVER_ERROR, textResponse("cannot read the file", "text/plain"));
    if (!out)
        return MHD_NO;
    bool typed = false;
    for (const auto& [name, value] : response.headers) {
        if (HttpHeaders::namesEqual(name, "Content-Length"))
            continue;
        typed = typed || HttpHeaders::namesEqual(name, "Content-Type");
        MHD_add_response_header(out, name.c_str(), value.c_str());
    }
    if (!typed && (fileBody || !response.body.empty()))
        MHD_add_response_header(out, MHD_HTTP_HEADER_CONTENT_TYPE, "application/octet-stream");
    if (fileBody) {
        context.fileInFlight = true;
        ++m_filesInFlight;
    }
    return queueResponse(connection, static_cast<unsigned int>(response.status), out);
}

void FileServingEngine::watchDeadlines()
{
    setCurrentThreadName(m_options.name + "-dl");
    auto deadline = std::chrono::duration_cast<SteadyClock::duration>(std::chrono::duration<double>(m_options.requestDeadlineSeconds));
    auto period = std::clamp<SteadyClock::duration>(deadline / 4, std::chrono::milliseconds(10), std::chrono::seconds(1));
    std::unique_lock lock(m_connectionsMutex);
    while (!m_stopping) {
        m_watcherCv.wait_for(lock, period);
        auto now = SteadyClock::now();
        for (auto* record : m_connections) {
            if (record->answering || record->cut || record->fd < 0 || now - record->waitingSince < deadline)
                continue;
            // The library's own thread closes the connection when it sees the socket shut.
            record->cut = true;
            ::shutdown(record->fd, SHUT_RDWR);
            LOG_DEBUG("{}: a request did not arrive within {} s; connection closed", m_options.name, m_options.requestDeadlineSeconds);
        }
    }
}

ErrorOr<std::uint16_t> FileServingEngine::start(const std::string& address, std::uint16_t port)
{
    sockaddr_storage storage{};
    unsigned int flags = MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_EPOLL | MHD_USE_ITC | MHD_USE_TURBO | MHD_USE_ERROR_LOG;
    auto* v4 = reinterpret_cast<sockaddr_in*>(&storage);
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&storage);
    if (::inet_pton(AF_INET, address.c_str(), &v4->sin_addr) == 1) {
        v4->sin_family = AF_INET;
        v4->sin_port = htons(port);
    } else if (::inet_pton(AF_INET6, address.c_str(), &v6->sin6_addr) == 1) {
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(port);
        flags |= MHD_USE_IPv6;
    } else {
        return Error{EINVAL, "cannot listen on " + address + ": not a numeric address"};
    }

    if (m_options.requestDeadlineSeconds > 0) {
        m_stopping = false;
        m_watcher = std::thread([this] { watchDeadlines(); });
    }
    m_port = port; // a peer may arrive at a fixed port before the library says which port it bound
    // A pool of event loops, or (threads == 0) a thread for each connection: then no download waits
    // for another's turn on a shared loop, and the library sends a file in larger pieces per call.
    const bool perConnection = m_options.threads <= 0;
    if (perConnection)
        flags = (flags & ~static_cast<unsigned int>(MHD_USE_EPOLL)) | MHD_USE_THREAD_PER_CONNECTION | MHD_USE_POLL;
    std::vector<MHD_OptionItem> items;
    if (!perConnection)
        items.push_back({MHD_OPTION_THREAD_POOL_SIZE, static_cast<intptr_t>(m_options.threads), nullptr});
    items.push_back({MHD_OPTION_END, 0, nullptr});
    errno = 0;
    m_daemon = MHD_start_daemon(
        flags, port, nullptr, nullptr, &FileServingEngine::access, this,
        MHD_OPTION_SOCK_ADDR, reinterpret_cast<sockaddr*>(&storage),
        MHD_OPTION_ARRAY, items.data(),
        MHD_OPTION_CONNECTION_LIMIT, static_cast<unsigned int>(std::max(1, m_options.maxConnections)),
        MHD_OPTION_CONNECTION_TIMEOUT, static_cast<unsigned int>(std::max(0, m_options.idleTimeoutSeconds)),
        MHD_OPTION_LISTEN_BACKLOG_SIZE, static_cast<unsigned int>(std::max(1, m_options.listenBacklog)),
        MHD_OPTION_URI_LOG_CALLBACK, &FileServingEngine::requestStarted, this,
        MHD_OPTION_NOTIFY_COMPLETED, &FileServingEngine::requestCompleted, this,
        MHD_OPTION_NOTIFY_CONNECTION, &FileServingEngine::connectionChanged, this,
        MHD_OPTION_EXTERNAL_LOGGER, &FileServingEngine::logLibraryMessage, this,
        MHD_OPTION_END);
    if (!m_daemon) {
        int err = errno;
        stop();
        std::string reason;
        {
            std::lock_guard lock(m_logMutex);
            reason = m_lastLibraryMessage;
        }
        if (reason.empty() && err)
            reason = std::strerror(err);
        return Error{err ? err : -1, "cannot listen on " + address + ":" + std::to_string(port) + (reason.empty() ? "" : ": " + reason)};
    }
    const auto* info = MHD_get_daemon_info(m_daemon, MHD_DAEMON_INFO_BIND_PORT);
    m_port = info ? info->port : port;
    return m_port.load();
}

void FileServingEngine::stop()
{
    if (m_daemon) {
        // Closes every connection at once (kept-alive ones included) and joins the event loops.
        MHD_stop_daemon(m_daemon);
        m_daemon = nullptr;
    }
    {
        std::lock_guard lock(m_connectionsMutex);
        m_stopping = true;
    }
    m_watcherCv.notify_all();
    if (m_watcher.joinable())
        m_watcher.join();
}

} // namespace

std::unique_ptr<HttpServerEngineImpl> makeFileServingEngine(const HttpServer::Options& options, HttpDispatch dispatch)
{
    return std::make_unique<FileServingEngine>(options, std::move(dispatch));
}

} // namespace host::net::detail
