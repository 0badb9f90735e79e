// The general engine of HttpServer: cpp-httplib, a worker thread per open connection.
#include "host/foundation/Log.h"
#include "host/net/HttpServerEngines.h"
#include "host/net/SocketSupport.h"

#include <httplib.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

namespace host::net::detail {

namespace {

// A file body: read with pread in pieces as the socket takes them, so the server holds one piece
// at a time however large the file. Takes ownership of fd.
void serveDescriptor(int fd, const std::string& contentType, httplib::Response& res)
{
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

class GeneralEngine final : public HttpServerEngineImpl {
public:
    GeneralEngine(const HttpServer::Options& options, HttpDispatch dispatch) : m_options(options), m_dispatch(std::move(dispatch)) {}
    ~GeneralEngine() override { stop(); }

    ErrorOr<std::uint16_t> start(const std::string& address, std::uint16_t port) override;
    void stop() override;

private:
    void handle(const httplib::Request& req, httplib::Response& res);

    HttpServer::Options m_options;
    HttpDispatch m_dispatch;
    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
    std::mutex m_doneMutex;
    std::condition_variable m_doneCv;
    bool m_threadDone = false;
};

void GeneralEngine::handle(const httplib::Request& req, httplib::Response& res)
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

    HttpServerResponse response = m_dispatch(request);

    if (response.dropConnection) {
        // Nothing may reach the client: shut the socket now, so whatever httplib writes after us
        // fails and it closes the connection. The socket belongs to this thread until we return.
        shutdownConnection(request.localPort, request.remoteAddress, request.remotePort);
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
    const std::string fileType = contentType.empty() ? "application/octet-stream" : contentType;
    if (response.openFile) {
        serveDescriptor(OpenFile::takeOrDuplicate(response.openFile), fileType, res);
        return;
    }
    if (!response.file.empty()) {
        serveDescriptor(::open(response.file.c_str(), O_RDONLY | O_CLOEXEC), fileType, res);
        return;
    }
    if (!response.body.empty() || !contentType.empty())
        res.set_content(std::move(response.body), fileType);
}

ErrorOr<std::uint16_t> GeneralEngine::start(const std::string& address, std::uint16_t port)
{
    std::unique_ptr<httplib::Server> server;
    const auto& options = m_options;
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
    auto handler = [this](const httplib::Request& req, httplib::Response& res) { handle(req, res); };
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

    m_server = std::move(server);
    {
        std::lock_guard lock(m_doneMutex);
        m_threadDone = false;
    }
    m_thread = std::thread([this] {
        setCurrentThreadName(m_options.name);
        m_server->listen_after_bind();
        std::lock_guard lock(m_doneMutex);
        m_threadDone = true;
        m_doneCv.notify_all();
    });
    // httplib only takes stop() once its loop runs: wait for that, so a stop right after start works.
    for (;;) {
        if (m_server->is_running())
            break;
        std::unique_lock lock(m_doneMutex);
        if (m_doneCv.wait_for(lock, std::chrono::milliseconds(1), [&] { return m_threadDone; })) {
            lock.unlock();
            stop();
            return Error{-1, options.name + " could not serve on " + address + ":" + std::to_string(bound)};
        }
    }
    return static_cast<std::uint16_t>(bound);
}

void GeneralEngine::stop()
{
    if (!m_server)
        return;
    // httplib ignores a stop() that comes before its loop runs: repeat it until the thread is done.
    for (;;) {
        m_server->stop();
        std::unique_lock lock(m_doneMutex);
        if (m_doneCv.wait_for(lock, std::chrono::milliseconds(20), [&] { return m_threadDone; }))
            break;
    }
    if (m_thread.joinable())
        m_thread.join();
    m_server.reset();
}

} // namespace

std::unique_ptr<HttpServerEngineImpl> makeGeneralEngine(const HttpServer::Options& options, HttpDispatch dispatch)
{
    return std::make_unique<GeneralEngine>(options, std::move(dispatch));
}

} // namespace host::net::detail
