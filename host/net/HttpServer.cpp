/*
 * Holds the route table and fallback under a shared mutex, builds the chosen engine at start(),
 * and gives that engine a dispatch function. The engine calls dispatch from its own threads,
 * possibly at the same time for several requests. dispatch turns each request into the matching
 * handler's response, while route() and setFallbackHandler() take the lock exclusively. start()
 * and stop() swap the engine and publish port and running through atomics for other threads.
 */
#include "host/net/HttpServer.h"

#include "host/foundation/Log.h"
#include "host/net/HttpServerEngines.h"
#include "host/net/SocketSupport.h"

#include <nlohmann/json.hpp>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <regex>
#include <shared_mutex>

namespace host::net {

std::string HttpServerRequest::queryValue(std::string_view key) const
{
    // Exact, case-sensitive key, first occurrence only; absent gives "", the same as an empty
    // value.
    for (const auto& [k, v] : queryItems)
        if (k == key)
            return v;
    return {};
}

OpenFile::~OpenFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

int OpenFile::takeOrDuplicate(const std::shared_ptr<OpenFile>& file)
{
    if (!file)
        return -1;
    // When this shared_ptr is the only owner, the descriptor itself is handed over. Otherwise a
    // close-on-exec duplicate is returned, leaving the shared one open for its other holders; on
    // failure fcntl gives -1.
    if (file.use_count() == 1 && file->m_fd >= 0)
        return file->release();
    return ::fcntl(file->m_fd, F_DUPFD_CLOEXEC, 0);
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
    // The file becomes the body; setOpenFile also drops any path.
    body.clear();
    if (!contentType.empty())
        headers.set("Content-Type", std::move(contentType));
}

void HttpServerResponse::setOpenFile(int fd, std::string contentType)
{
    openFile = std::make_shared<OpenFile>(fd);
    file.clear();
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
    // "*" takes any method and GET also takes HEAD; comparisons are case-sensitive.
    return routeMethod == "*" || routeMethod == requestMethod || (routeMethod == "GET" && requestMethod == "HEAD");
}

} // namespace

struct HttpServer::Impl {
    HttpServerEngine engineKind;
    Options options;
    std::unique_ptr<detail::HttpServerEngineImpl> engine;
    std::string address;
    std::atomic<std::uint16_t> port{0};
    std::atomic<bool> running{false};

    mutable std::shared_mutex routesMutex;
    std::vector<Route> routes;
    Handler fallback;

    HttpServerResponse dispatch(HttpServerRequest& request)
    {
        Handler handler;
        {
            // The handler is copied under the shared lock and runs after it is released, so a
            // handler may call route() (which locks exclusively) without deadlock.
            std::shared_lock lock(routesMutex);
            for (const auto& route : routes) {
                std::smatch match;
                // regex_match needs the whole path to match. For "/files/(.*)" on "/files/a.txt",
                // matches becomes {"/files/a.txt", "a.txt"}, and an unmatched group gives "".
                if (methodMatches(route.method, request.method) && std::regex_match(request.path, match, route.pattern)) {
                    for (const auto& sub : match)
                        request.matches.push_back(sub.str());
                    handler = route.handler;
                    // The earliest added matching route wins.
                    break;
                }
            }
            if (!handler)
                handler = fallback;
        }

        HttpServerResponse response;
        if (!handler) {
            response.status = 404;
            response.setContent("not found", "text/plain");
            return response;
        }
        try {
            handler(request, response);
        } catch (const std::exception& e) {
            LOG_ERROR("{}: handler for {} {} failed: {}", options.name, request.method, request.path, e.what());
            response = HttpServerResponse{};
            response.status = 500;
            response.setContent("internal error", "text/plain");
        }
        return response;
    }
};

HttpServer::HttpServer(HttpServerEngine engine) : HttpServer(engine, Options{}) {}

HttpServer::HttpServer(HttpServerEngine engine, Options options) : m_impl(std::make_unique<Impl>())
{
    m_impl->engineKind = engine;
    m_impl->options = std::move(options);
}

HttpServer::~HttpServer() { stop(); }

void HttpServer::route(std::string method, std::string pattern, Handler handler)
{
    // A bad pattern throws std::regex_error here, before the lock, leaving the table unchanged.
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
    // Holds a raw Impl pointer; the engine lives in Impl, and the destructor's stop() ends all
    // dispatch before Impl goes.
    auto dispatch = [impl = m_impl.get()](HttpServerRequest& request) { return impl->dispatch(request); };
    std::unique_ptr<detail::HttpServerEngineImpl> engine;
    if (m_impl->engineKind == HttpServerEngine::FileServing) {
        if (!m_impl->options.tlsCertificateFile.empty())
            return Error{-1, m_impl->options.name + ": the file-serving engine serves plain HTTP only"};
        engine = detail::makeFileServingEngine(m_impl->options, dispatch);
    } else {
        engine = detail::makeGeneralEngine(m_impl->options, dispatch);
    }
    // On failure the new engine is dropped and running, port and address stay as they were.
    auto bound = engine->start(address, port);
    if (!bound)
        return bound.error();
    m_impl->engine = std::move(engine);
    m_impl->address = address;
    // The bound port, so start(addr, 0) reports the ephemeral port chosen.
    m_impl->port = *bound;
    m_impl->running = true;
    LOG_INFO("{} listening on {}:{}", m_impl->options.name, address, *bound);
    return *bound;
}

void HttpServer::stop()
{
    // No engine: never started or already stopped, which makes repeated calls harmless.
    if (!m_impl->engine)
        return;
    m_impl->engine->stop();
    m_impl->engine.reset();
    // port and address are kept, so url() still names the last endpoint.
    m_impl->running = false;
    LOG_INFO("{} stopped (port {})", m_impl->options.name, m_impl->port.load());
}

bool HttpServer::isRunning() const { return m_impl->running; }

HttpServerEngine HttpServer::engine() const { return m_impl->engineKind; }

std::uint16_t HttpServer::port() const { return m_impl->port; }

const std::string& HttpServer::address() const { return m_impl->address; }

std::string HttpServer::url() const
{
    std::string scheme = m_impl->options.tlsCertificateFile.empty() ? "http" : "https";
    std::string host = m_impl->address.find(':') != std::string::npos ? "[" + m_impl->address + "]" : m_impl->address;
    return scheme + "://" + host + ":" + std::to_string(m_impl->port);
}

} // namespace host::net
