#pragma once
// An HTTP server (cpp-httplib) on threads of its own: the application's file servers and the stub of
// the business's servers. Routes are matched in the order they were added: a method ("GET", ..., or
// "*" for any) and a pattern, an ECMAScript regular expression that must match the whole path.
// A GET route also answers HEAD (without the body). Requests no route takes get the fallback
// handler, or 404.
#include "host/foundation/ErrorOr.h"
#include "host/net/HttpServerRequest.h"
#include "host/net/HttpServerResponse.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace host::net {

class HttpServer {
public:
    using Handler = std::function<void(const HttpServerRequest&, HttpServerResponse&)>;

    struct Options {
        // Serve HTTPS with this certificate chain and private key (PEM files); plain HTTP when empty.
        std::filesystem::path tlsCertificateFile;
        std::filesystem::path tlsPrivateKeyFile;
        // Worker threads: each open connection holds one while it lasts.
        int threads = 16;
        // How long an idle kept-alive connection stays open, in seconds. Its worker waits that long
        // for the next request, and stop() waits for it.
        int keepAliveSeconds = 1;
        // Requests served on one connection before it is closed (1: no keep-alive); 0 for the
        // library's default.
        int maxRequestsPerConnection = 0;
        // Largest request body accepted.
        std::size_t maxBodyBytes = 64 * 1024 * 1024;
        // A label for the log lines of this server.
        std::string name = "http-server";
    };

    HttpServer();
    explicit HttpServer(Options options);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Routes may be added at any time, also while running.
    void route(std::string method, std::string pattern, Handler handler);
    void setFallbackHandler(Handler handler);

    // Binds address:port (0 for an ephemeral port) and starts serving; the bound port on success.
    ErrorOr<std::uint16_t> start(const std::string& address, std::uint16_t port);
    // Stops listening and waits for the threads: requests being handled finish, and idle kept-alive
    // connections end within keepAliveSeconds. Idempotent.
    void stop();

    bool isRunning() const;
    std::uint16_t port() const;
    const std::string& address() const;
    // "http://address:port" (https with TLS).
    std::string url() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace host::net
