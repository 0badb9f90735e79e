#pragma once
// An HTTP server on threads of its own: the application's file server and the stub of the business's
// servers. Routes are matched in the order they were added: a method ("GET", ..., or "*" for any)
// and a pattern, an ECMAScript regular expression that must match the whole path. A GET route also
// answers HEAD (without the body). Requests no route takes get the fallback handler, or 404.
//
// Two engines sit behind it, and every server names the one it runs on:
//  - General (cpp-httplib): any method, request bodies, TLS; a worker thread per open connection.
//    For the stub of the business's servers and for tests.
//  - FileServing (GNU libmicrohttpd): GET and HEAD only (any other method is answered 405 without
//    its body being read), files sent straight from their descriptors (sendfile; while other
//    downloads keep half the processors busy, files up to 2 MiB from memory, read from that
//    descriptor, as long as they hold at most 32 MiB), a peer on this host not paced (Reno), event
//    loops or a thread per connection so that slow or silent peers hold up nobody else, a
//    connection limit, a deadline for a request to arrive whole and an idle time-out. For the file
//    server that stations download from.
#include "host/foundation/ErrorOr.h"
#include "host/net/HttpServerRequest.h"
#include "host/net/HttpServerResponse.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace host::net {

enum class HttpServerEngine { General, FileServing };

class HttpServer {
public:
    using Handler = std::function<void(const HttpServerRequest&, HttpServerResponse&)>;

    struct Options {
        // Serve HTTPS with this certificate chain and private key (PEM files); plain HTTP when empty.
        std::filesystem::path tlsCertificateFile;
        std::filesystem::path tlsPrivateKeyFile;
        // Worker threads. General: each open connection holds one while it lasts. FileServing:
        // event loops, each serving many connections; 0 for a thread of its own per connection
        // (at most maxConnections), which serves large files to many clients fastest.
        int threads = 16;
        // General: how long an idle kept-alive connection stays open, in seconds. Its worker waits
        // that long for the next request, and stop() waits for it.
        int keepAliveSeconds = 1;
        // General: requests served on one connection before it is closed (1: no keep-alive); 0 for
        // the library's default.
        int maxRequestsPerConnection = 0;
        // General: largest request body accepted.
        std::size_t maxBodyBytes = 64 * 1024 * 1024;
        // FileServing: open connections at most (more are refused at accept), the listen queue's
        // length, the seconds a connection may stay without any traffic, and the seconds a request
        // has to arrive whole (its line and headers), counted from the connection's start or the
        // end of the previous response on it.
        int maxConnections = 512;
        int listenBacklog = 1024;
        int idleTimeoutSeconds = 30;
        double requestDeadlineSeconds = 10.0;
        // A label for the log lines of this server.
        std::string name = "http-server";
    };

    explicit HttpServer(HttpServerEngine engine);
    HttpServer(HttpServerEngine engine, Options options);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Routes may be added at any time, also while running.
    void route(std::string method, std::string pattern, Handler handler);
    void setFallbackHandler(Handler handler);

    // Binds address:port (0 for an ephemeral port) and starts serving; the bound port on success.
    ErrorOr<std::uint16_t> start(const std::string& address, std::uint16_t port);
    // Stops listening and waits for the threads: requests being handled finish. General: idle
    // kept-alive connections end within keepAliveSeconds. FileServing: open connections are closed
    // at once, a download in progress is cut. Idempotent.
    void stop();

    bool isRunning() const;
    HttpServerEngine engine() const;
    std::uint16_t port() const;
    const std::string& address() const;
    // "http://address:port" (https with TLS).
    std::string url() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace host::net
