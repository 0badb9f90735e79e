#include "host/net/HttpServer.h"

#include "host/foundation/Log.h"
#include "host/net/SocketSupport.h"

#include <httplib.h>
#include <nlohmann/json.hpp>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <condition_variable>
#include <mutex>
#include <regex>
#include <shared_mutex>
#include <thread>

namespace host::net {

std::string HttpServerRequest::queryValue(std::string_view key) const
{
    for (const auto& [k, v] : queryItems)
        if (k == key)
            return v;
    return {};
}

void HttpServerResponse::setContent(std::string content, std::string contentType)
{
    body = std::move(content);
    if (!contentType.empty())
        headers.set("Content-Type", std::move(contentType));
}

void HttpServerResponse::setFile(std::filesystem::path path, std::string contentType)
{
    file = std::move(path);
    body.clear();
    if (!contentType.empty())
        headers.set("Content-Type", std::move(contentType));
}

void HttpServerResponse::setJson(const nlohmann::json& value, int statusCode)
{
    status = statusCode;
    setContent(value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace), "application/json");
}

namespace {

struct Route {
    std::string method;
    std::regex pattern;
    HttpServer::Handler handler;
};

bool methodMatches(const std::string& routeMethod, const std::string& requestMethod)
{
    return routeMethod == "*" || routeMethod == requestMethod || (routeMethod == "GET" && requestMethod == "HEAD");
}

} // namespace

// A file body: read with pread in pieces as the socket takes them, so the server holds one piece
// at a time however large the file.
static void serveFile(const std::filesystem::path& path, const std::string& contentType, httplib::Response& res)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info {};
    if (fd < 0 || ::fstat(fd, &info) != 0) {
        if (fd >= 0)
            ::close(fd);
        res.status = 500;
        res.set_content("cannot read the file", "text/plain");
        return;
    }
    auto size = static_cast<std::size_t>(info.st_size);
    if (size == 0) {
        ::close(fd);
        res.set_content(std::string(), contentType);
        return;
    }
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    struct Reader {
        explicit Reader(int file) : fd(file) {}
        Reader(const Reader&) = delete;
        Reader& operator=(const Reader&) = delete;
        ~Reader() { ::close(fd); }
        int fd;
        std::vector<char> buffer = std::vector<char>(256 * 1024);
    };
    auto reader = std::make_shared<Reader>(fd);
    res.set_content_provider(size, contentType, [reader](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
        std::size_t want = std::min(length, reader->buffer.size());
        ssize_t got = ::pread(reader->fd, reader->buffer.data(), want, static_cast<off_t>(offset));
        // A file that shrank meanwhile ends the response early rather than padding it.
        if (got <= 0)
            return false;
        return sink.write(reader->buffer.data(), static_cast<std::size_t>(got));
    });
}

struct HttpServer::Impl {
    Options options;
    std::unique_ptr<httplib::Server> server;
    std::thread thread;
    std::string address;
    std::atomic<std::uint16_t> port{0};
    std::atomic<bool> running{false};

    std::mutex doneMutex;
    std::condition_variable doneCv;
    bool threadDone = false;

    mutable std::shared_mutex routesMutex;
    std::vector<Route> routes;
    Handler fallback;

    void handle(const httplib::Request& req, httplib::Response& res)
    {
        HttpServerRequest request;
        request.method = req.method;
        request.path = req.path;
        request.target = req.target;
        if (auto q = req.target.find('?'); q != std::string::npos)
            request.query = req.target.substr(q + 1);
        request.queryItems = parseQuery(request.query);
        for (const auto& [name, value] : req.headers) {
            // httplib files the peer's and its own address among the fields; they never were on the wire.
            if (name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" || name == "LOCAL_PORT")
                continue;
            request.headers.add(name, value);
        }
        request.body = req.body;
        request.remoteAddress = req.remote_addr;
        request.remotePort = static_cast<std::uint16_t>(req.remote_port);
        request.localPort = static_cast<std::uint16_t>(req.local_port);

        Handler handler;
        {
            std::shared_lock lock(routesMutex);
            for (const auto& route : routes) {
                std::smatch match;
                if (methodMatches(route.method, request.method) && std::regex_match(request.path, match, route.pattern)) {
                    for (const auto& sub : match)
                        request.matches.push_back(sub.str());
                    handler = route.handler;
                    break;
                }
            }
            if (!handler)
                handler = fallback;
        }

        HttpServerResponse response;
        if (handler) {
            try {
                handler(request, response);
            } catch (const std::exception& e) {
                LOG_ERROR("{}: handler for {} {} failed: {}", options.name, request.method, request.path, e.what());
                response = HttpServerResponse{};
                response.status = 500;
                response.setContent("internal error", "text/plain");
            }
        } else {
            response.status = 404;
            response.setContent("not found", "text/plain");
        }

        if (response.dropConnection) {
            // Nothing may reach the client: shut the socket now, so whatever httplib writes after us
            // fails and it closes the connection. The socket belongs to this thread until we return.
            detail::shutdownConnection(request.localPort, request.remoteAddress, request.remotePort);
            res.status = 500;
            return;
        }

        res.status = response.status;
        std::string contentType;
        for (const auto& [name, value] : response.headers) {
            if (HttpHeaders::namesEqual(name, "Content-Type"))
                contentType = value;
            else if (!HttpHeaders::namesEqual(name, "Content-Length"))
                res.headers.emplace(name, value);
        }
        if (!response.file.empty()) {
            serveFile(response.file, contentType.empty() ? "application/octet-stream" : contentType, res);
            return;
        }
        if (!response.body.empty() || !contentType.empty())
            res.set_content(std::move(response.body), contentType.empty() ? "application/octet-stream" : contentType);
    }
};

HttpServer::HttpServer() : HttpServer(Options{}) {}

HttpServer::HttpServer(Options options) : m_impl(std::make_unique<Impl>())
{
    m_impl->options = std::move(options);
}

HttpServer::~HttpServer() { stop(); }

void HttpServer::route(std::string method, std::string pattern, Handler handler)
{
    Route route{std::move(method), std::regex(pattern, std::regex::ECMAScript), std::move(handler)};
    std::unique_lock lock(m_impl->routesMutex);
    m_impl->routes.push_back(std::move(route));
}

void HttpServer::setFallbackHandler(Handler handler)
{
    std::unique_lock lock(m_impl->routesMutex);
    m_impl->fallback = std::move(handler);
}

ErrorOr<std::uint16_t> HttpServer::start(const std::string& address, std::uint16_t port)
{
    if (m_impl->running)
        return Error{-1, m_impl->options.name + " is already running on port " + std::to_string(m_impl->port)};
    detail::ignoreBrokenPipeSignal();

    std::unique_ptr<httplib::Server> server;
    const auto& options = m_impl->options;
    bool tls = !options.tlsCertificateFile.empty();
    if (tls) {
        auto ssl = std::make_unique<httplib::SSLServer>(options.tlsCertificateFile.c_str(),
                                                        options.tlsPrivateKeyFile.c_str());
        if (!ssl->is_valid())
            return Error{-1, "cannot load the TLS certificate or key of " + options.name};
        server = std::move(ssl);
    } else {
        server = std::make_unique<httplib::Server>();
    }

    int threads = std::max(1, options.threads);
    server->new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<size_t>(threads)); };
    // httplib's default also sets SO_REUSEPORT, which would let a second server bind a port that is
    // in use and share its traffic; address reuse alone is what a restarted server needs.
    server->set_socket_options([](int sock) {
        int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    server->set_keep_alive_timeout(std::max(1, options.keepAliveSeconds));
    if (options.maxRequestsPerConnection > 0)
        server->set_keep_alive_max_count(static_cast<size_t>(options.maxRequestsPerConnection));
    server->set_payload_max_length(options.maxBodyBytes);
    server->set_tcp_nodelay(true);
    auto handler = [impl = m_impl.get()](const httplib::Request& req, httplib::Response& res) { impl->handle(req, res); };
    server->Get(".*", handler);
    server->Post(".*", handler);
    server->Put(".*", handler);
    server->Patch(".*", handler);
    server->Delete(".*", handler);
    server->Options(".*", handler);

    int bound = -1;
    errno = 0;
    if (port == 0)
        bound = server->bind_to_any_port(address);
    else
        bound = server->bind_to_port(address, port) ? port : -1;
    if (bound <= 0) {
        int err = errno;
        return Error{err ? err : -1, "cannot listen on " + address + ":" + std::to_string(port) +
                                         (err ? std::string(": ") + std::strerror(err) : std::string())};
    }

    m_impl->server = std::move(server);
    m_impl->address = address;
    m_impl->port = static_cast<std::uint16_t>(bound);
    {
        std::lock_guard lock(m_impl->doneMutex);
        m_impl->threadDone = false;
    }
    m_impl->running = true;
    m_impl->thread = std::thread([impl = m_impl.get()] {
        detail::setCurrentThreadName(impl->options.name);
        impl->server->listen_after_bind();
        std::lock_guard lock(impl->doneMutex);
        impl->threadDone = true;
        impl->doneCv.notify_all();
    });
    // httplib only takes stop() once its loop runs: wait for that, so a stop right after start works.
    for (;;) {
        if (m_impl->server->is_running())
            break;
        std::unique_lock lock(m_impl->doneMutex);
        if (m_impl->doneCv.wait_for(lock, std::chrono::milliseconds(1), [&] { return m_impl->threadDone; })) {
            lock.unlock();
            stop();
            return Error{-1, options.name + " could not serve on " + address + ":" + std::to_string(bound)};
        }
    }
    LOG_INFO("{} listening on {}:{}", options.name, address, bound);
    return static_cast<std::uint16_t>(bound);
}

void HttpServer::stop()
{
    if (!m_impl->server)
        return;
    // httplib ignores a stop() that comes before its loop runs: repeat it until the thread is done.
    for (;;) {
        m_impl->server->stop();
        std::unique_lock lock(m_impl->doneMutex);
        if (m_impl->doneCv.wait_for(lock, std::chrono::milliseconds(20), [&] { return m_impl->threadDone; }))
            break;
    }
    if (m_impl->thread.joinable())
        m_impl->thread.join();
    m_impl->server.reset();
    m_impl->running = false;
    LOG_INFO("{} stopped (port {})", m_impl->options.name, m_impl->port.load());
}

bool HttpServer::isRunning() const { return m_impl->running; }

std::uint16_t HttpServer::port() const { return m_impl->port; }

const std::string& HttpServer::address() const { return m_impl->address; }

std::string HttpServer::url() const
{
    std::string scheme = m_impl->options.tlsCertificateFile.empty() ? "http" : "https";
    std::string host = m_impl->address.find(':') != std::string::npos ? "[" + m_impl->address + "]" : m_impl->address;
    return scheme + "://" + host + ":" + std::to_string(m_impl->port);
}

} // namespace host::net
