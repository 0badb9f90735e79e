/*
 * Runs the stub's HTTP server. Every route registered through route or routeFixture, and the
 * fallback for unmatched paths, first passes through intercept. intercept takes any matching
 * fault, logs the request with that fault's kind, and either lets the handler run or answers for
 * it. Control requests under /__stub/ go straight to control and skip intercept. stop wakes fault
 * delays through a condition variable before stopping the server.
 */
#include "StubServer.h"

#include "FixtureTemplate.h"

#include "host/foundation/Log.h"

#include <chrono>

#ifndef SERVER_STUB_FIXTURES_DIR
// Build scripts may define the directory; otherwise it is the relative path "fixtures", resolved
// against the working directory.
#define SERVER_STUB_FIXTURES_DIR "fixtures"
#endif

namespace stub {

using host::net::HttpServerRequest;
using host::net::HttpServerResponse;

namespace {

constexpr std::string_view kControlPrefix = "/__stub/";

// The log's sequence number of the request being handled on this thread (handlers run on the thread
// that logged their request), for fixtures that quote it.
thread_local std::uint64_t t_sequence = 0;

double secondsSince1970()
{
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

host::net::HttpServer::Options serverOptions()
{
    host::net::HttpServer::Options options;
    options.name = "server-stub";
    // One request per connection: nothing idles on a connection, so a stop never waits for one and
    // a dropped connection is never one the client hoped to reuse.
    options.maxRequestsPerConnection = 1;
    return options;
}

// The status appears both as the HTTP status and as the body's code, e.g.
// {"code":404,"reason":"..."}.
void replyError(HttpServerResponse& response, int status, const std::string& reason)
{
    response.setJson({{"code", status}, {"reason", reason}}, status);
}

} // namespace

std::filesystem::path StubServer::defaultFixturesDir() { return SERVER_STUB_FIXTURES_DIR; }

StubServer::StubServer() : StubServer(Options{}) {}

StubServer::StubServer(Options options)
    : m_options(std::move(options)), m_server(host::net::HttpServerEngine::General, serverOptions()), m_fixtures(m_options.fixturesDir)
{
    installControlRoutes();
    // Unmatched requests are still logged and may still be faulted; they get the 404 only when no
    // fault has answered.
    m_server.setFallbackHandler([this](const HttpServerRequest& request, HttpServerResponse& response) {
        if (!intercept(request, response))
            return;
        replyError(response, 404, "no stub route for " + request.method + " " + request.path);
    });
}

StubServer::~StubServer() { stop(); }

host::ErrorOr<std::uint16_t> StubServer::start()
{
    {
        std::lock_guard lock(m_stopMutex);
        // Cleared on every start, so a stub started again after stop lets delays run their full
        // time.
        m_stopping = false;
    }
    // The log file is opened before the server listens, so no request can arrive before its line
    // can be written.
    if (!m_options.logFile.empty() && !m_log.setFile(m_options.logFile))
        return host::Error{-1, "cannot write the request log " + m_options.logFile.string()};
    return m_server.start(m_options.address, m_options.port);
}

void StubServer::stop()
{
    {
        // The flag is set under the mutex that delay waits on, so a waiter cannot miss the
        // notification between checking the flag and sleeping.
        std::lock_guard lock(m_stopMutex);
        m_stopping = true;
    }
    m_stopCv.notify_all();
    m_server.stop();
}

std::uint16_t StubServer::port() const { return m_server.port(); }

std::string StubServer::url() const { return m_server.url(); }

void StubServer::route(std::string method, std::string pattern, Handler handler)
{
    // The handler runs only when intercept reports that no fault has answered; otherwise the
    // fault's reply stands.
    m_server.route(std::move(method), std::move(pattern),
                   [this, handler = std::move(handler)](const HttpServerRequest& request, HttpServerResponse& response) {
                       if (intercept(request, response))
                           handler(request, response);
                   });
}

void StubServer::routeFixture(std::string method, std::string pattern, std::string fixture, int status)
{
    // The fixture is looked up by name on every request rather than at install time, so changes
    // made later through fixtures() are served.
    route(std::move(method), std::move(pattern),
          [this, fixture = std::move(fixture), status](const HttpServerRequest& request, HttpServerResponse& response) {
              replyWithFixture(request, response, fixture, status);
          });
}

void StubServer::replyWithFixture(const HttpServerRequest& request, HttpServerResponse& response, const std::string& fixture,
                                  int status)
{
    auto loaded = m_fixtures.load(fixture);
    if (!loaded.ok()) {
        LOG_WARN("server-stub: {}", loaded.error().reason);
        replyError(response, 500, loaded.error().reason);
        return;
    }
    replyWithJson(request, response, *loaded, status);
}

void StubServer::replyWithJson(const HttpServerRequest& request, HttpServerResponse& response, const nlohmann::json& fixture,
                               int status)
{
    // t_sequence is the number intercept just recorded on this thread. The time is read anew, so
    // it is slightly later than the logged time.
    TemplateContext context{request, t_sequence, secondsSince1970()};
    response.setJson(renderTemplate(fixture, context), status);
}

bool StubServer::intercept(const HttpServerRequest& request, HttpServerResponse& response)
{
    // The fault is taken before logging so that the entry can record which fault kind answered the
    // request.
    auto fault = m_faults.take(request.method, request.path);

    LoggedRequest entry;
    entry.method = request.method;
    entry.path = request.path;
    entry.query = request.query;
    entry.queryItems = request.queryItems;
    entry.headers = request.headers;
    entry.body = request.body;
    entry.time = secondsSince1970();
    entry.remoteAddress = request.remoteAddress;
    entry.fault = fault ? Fault::kindName(fault->kind) : "";
    t_sequence = m_log.record(std::move(entry));

    if (!fault)
        return true;
    // The delay comes before the fault's effect, so a stop cuts the wait short but the fault still
    // applies. A None fault with a delay only slows the handler.
    if (fault->delaySeconds > 0)
        delay(fault->delaySeconds);
    switch (fault->kind) {
    case Fault::Kind::None:
        return true;
    case Fault::Kind::Status:
        if (fault->body.empty())
            replyError(response, fault->status, "injected failure");
        else {
            response.status = fault->status;
            response.setContent(fault->body, "application/json");
        }
        return false;
    case Fault::Kind::Garbage:
        // A 2xx status is kept and any other falls back to 200, e.g. 500 gives 200. Without a body
        // of its own, a built-in body is sent.
        response.status = fault->status >= 200 && fault->status < 300 ? fault->status : 200;
        response.setContent(fault->body.empty() ? std::string("<html>\x01\xff{\"code\":", 16) : fault->body, "application/json");
        return false;
    case Fault::Kind::Drop:
        response.dropConnection = true;
        return false;
    case Fault::Kind::Json:
        response.setJson(fault->json, fault->status);
        return false;
    }
    return true;
}

void StubServer::delay(double seconds)
{
    std::unique_lock lock(m_stopMutex);
    // The predicate returns at once when stopping and guards against spurious wakeups; e.g. a 5 s
    // delay with stop after 1 s ends after 1 s.
    m_stopCv.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return m_stopping; });
}

void StubServer::installControlRoutes()
{
    m_server.route("*", "/__stub/.*", [this](const HttpServerRequest& request, HttpServerResponse& response) {
        control(request, response);
    });
}

void StubServer::control(const HttpServerRequest& request, HttpServerResponse& response)
{
    const auto& method = request.method;
    // For example, "/__stub/fixtures/gateway/ai_report" gives "fixtures/gateway/ai_report", whose
    // fixture name below is "gateway/ai_report".
    auto what = request.path.substr(kControlPrefix.size());
    auto ok = [&] { response.setJson({{"code", 200}}); };

    if (what == "requests" && method == "GET") {
        auto path = request.queryValue("path");
        auto filterMethod = request.queryValue("method");
        nlohmann::json out = nlohmann::json::array();
        // With a path, the log filters by path and method. Without one, every entry is read and
        // only the method filter below applies.
        for (const auto& entry : path.empty() ? m_log.entries() : m_log.entries(path, filterMethod))
            if (filterMethod.empty() || entry.method == filterMethod)
                out.push_back(entry.toJson());
        response.setJson(out);
    } else if (what == "requests" && method == "DELETE") {
        m_log.clear();
        ok();
    } else if (what == "faults" && method == "GET") {
        nlohmann::json out = nlohmann::json::array();
        for (const auto& fault : m_faults.faults())
            out.push_back(fault.toJson());
        response.setJson(out);
    } else if (what == "faults" && method == "POST") {
        // Parsing without exceptions turns bad JSON into a discarded value instead of throwing;
        // any error from Fault::fromJson becomes a 400.
        auto body = nlohmann::json::parse(request.body, nullptr, false);
        auto fault = Fault::fromJson(body);
        if (!fault.ok())
            return replyError(response, 400, fault.error().reason);
        m_faults.add(*fault);
        ok();
    } else if (what == "faults" && method == "DELETE") {
        m_faults.clear();
        ok();
    } else if (what.rfind("fixtures/", 0) == 0 && method == "PUT") {
        auto body = nlohmann::json::parse(request.body, nullptr, false);
        if (body.is_discarded())
            return replyError(response, 400, "a fixture is JSON");
        auto set = m_fixtures.set(what.substr(std::string_view("fixtures/").size()), std::move(body));
        if (!set.ok())
            return replyError(response, 400, set.error().reason);
        ok();
    } else if (what == "fixtures" && method == "DELETE") {
        m_fixtures.clearOverrides();
        ok();
    } else if (what == "reset" && method == "POST") {
        m_log.clear();
        m_faults.clear();
        m_fixtures.clearOverrides();
        ok();
    } else {
        replyError(response, 404, "no control operation " + method + " " + request.path);
    }
}

} // namespace stub
