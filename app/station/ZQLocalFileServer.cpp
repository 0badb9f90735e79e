#include "app/station/ZQLocalFileServer.h"

#include "host/net/HttpServer.h"

ZQLocalFileServer::ZQLocalFileServer(std::filesystem::path documentsDirectory) : m_connection(std::move(documentsDirectory)) {}

ZQLocalFileServer::~ZQLocalFileServer() { stop(); }

host::ErrorOr<void> ZQLocalFileServer::start()
{
    std::lock_guard lock(m_mutex);
    if (m_server && m_server->isRunning())
        return host::Error{-1, "the file server is already running"};
    host::net::HttpServer::Options options;
    options.name = "file-server";
    // A thread per connection: measured against a pool of event loops, it keeps the downloads of
    // several stations at once near what sendfile alone does, where a shared loop serves one
    // station's large file while the others wait their turn. A slow or silent peer holds only its
    // own thread, and the connection limit bounds them.
    options.threads = 0;
    // A burst of stations connecting at once waits in the queue rather than being refused.
    options.listenBacklog = 1024;
    options.maxConnections = 512;
    options.idleTimeoutSeconds = 30;
    options.requestDeadlineSeconds = 10.0;
    auto server = std::make_unique<host::net::HttpServer>(host::net::HttpServerEngine::FileServing, options);
    const ZQHttpConnection* connection = &m_connection;
    server->route("GET", ".*", [connection](const host::net::HttpServerRequest& request, host::net::HttpServerResponse& response) {
        if (auto answer = connection->httpResponseForMethod(request.method, request.path)) {
            response = std::move(*answer);
            return;
        }
        response.status = 404;
        response.setContent("Not Found", "text/plain");
    });
    auto bound = server->start(m_address, m_port);
    if (!bound)
        return bound.error();
    // An ephemeral port stays the server's port, so a restart comes back where clients look.
    m_port = *bound;
    m_server = std::move(server);
    return {};
}

void ZQLocalFileServer::stop()
{
    std::unique_ptr<host::net::HttpServer> server;
    {
        std::lock_guard lock(m_mutex);
        server = std::move(m_server);
    }
    if (server)
        server->stop();
}

bool ZQLocalFileServer::isRunning() const
{
    std::lock_guard lock(m_mutex);
    return m_server && m_server->isRunning();
}

std::uint16_t ZQLocalFileServer::listeningPort() const
{
    std::lock_guard lock(m_mutex);
    return m_server && m_server->isRunning() ? m_server->port() : 0;
}
