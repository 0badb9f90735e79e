#pragma once
// Inside HttpServer: the engines that listen and speak HTTP, each handing every request to the
// server's routes through the dispatch function.
#include "host/net/HttpServer.h"

#include <functional>
#include <memory>

namespace host::net::detail {

// Routes the request (its matches are filled in) and gives the handler's response.
using HttpDispatch = std::function<HttpServerResponse(HttpServerRequest&)>;

class HttpServerEngineImpl {
public:
    virtual ~HttpServerEngineImpl() = default;
    // Binds and serves; the bound port.
    virtual ErrorOr<std::uint16_t> start(const std::string& address, std::uint16_t port) = 0;
    // Idempotent; after it returns no dispatch runs.
    virtual void stop() = 0;
};

std::unique_ptr<HttpServerEngineImpl> makeGeneralEngine(const HttpServer::Options& options, HttpDispatch dispatch);
std::unique_ptr<HttpServerEngineImpl> makeFileServingEngine(const HttpServer::Options& options, HttpDispatch dispatch);

} // namespace host::net::detail
