#pragma once
// The stub of the business's servers on loopback: routes answered by handlers or by fixtures, a log
// of every request, and faults injected per route. It runs in process for tests (port 0, url()) or as
// the server-stub executable, and a control API under /__stub/ lets a test or the demo drive a stub
// in another process:
//
//   GET    /__stub/requests[?path=P&method=M]   the request log as a JSON array
//   DELETE /__stub/requests                     forget the log
//   GET    /__stub/faults                       the faults in force
//   POST   /__stub/faults                       add a fault (JSON, see Fault::fromJson)
//   DELETE /__stub/faults                       remove every fault
//   PUT    /__stub/fixtures/NAME                replace a fixture (JSON body) in memory
//   DELETE /__stub/fixtures                     drop the replacements
//   POST   /__stub/reset                        all of the above at once
//
// Control requests are neither logged nor faulted.
#include "FaultInjector.h"
#include "FixtureStore.h"
#include "RequestLog.h"

#include "host/foundation/ErrorOr.h"
#include "host/net/HttpServer.h"

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace stub {

class StubServer {
public:
    struct Options {
        std::filesystem::path fixturesDir = defaultFixturesDir();
        // JSON lines of every request; none when empty.
        std::filesystem::path logFile;
        std::string address = "127.0.0.1";
        std::uint16_t port = 0;
    };
    using Handler = std::function<void(const host::net::HttpServerRequest&, host::net::HttpServerResponse&)>;

    StubServer();
    explicit StubServer(Options options);
    ~StubServer();
    StubServer(const StubServer&) = delete;
    StubServer& operator=(const StubServer&) = delete;

    // The fixtures shipped with the stub (apps/server-stub/fixtures).
    static std::filesystem::path defaultFixturesDir();

    host::ErrorOr<std::uint16_t> start();
    // Stops serving; requests held by a delay are let go at once.
    void stop();
    std::uint16_t port() const;
    // "http://127.0.0.1:PORT".
    std::string url() const;

    // A route: method ("GET", ..., "*") and a pattern matching the whole path (regular expression).
    void route(std::string method, std::string pattern, Handler handler);
    // A route answered by a fixture, rendered against each request (see FixtureTemplate.h).
    void routeFixture(std::string method, std::string pattern, std::string fixture, int status = 200);
    // Answers with the fixture rendered against the request; 500 with the reason when it is missing.
    void replyWithFixture(const host::net::HttpServerRequest& request, host::net::HttpServerResponse& response,
                          const std::string& fixture, int status = 200);
    // Answers with a fixture's value (loaded and changed by a handler) rendered against the request.
    void replyWithJson(const host::net::HttpServerRequest& request, host::net::HttpServerResponse& response,
                       const nlohmann::json& fixture, int status = 200);

    FixtureStore& fixtures() { return m_fixtures; }
    RequestLog& requestLog() { return m_log; }
    FaultInjector& faults() { return m_faults; }

private:
    // Logs the request and applies a fault; false when the fault has answered it.
    bool intercept(const host::net::HttpServerRequest& request, host::net::HttpServerResponse& response);
    void control(const host::net::HttpServerRequest& request, host::net::HttpServerResponse& response);
    void installControlRoutes();
    // Waits (real time) unless the stub stops first.
    void delay(double seconds);

    Options m_options;
    host::net::HttpServer m_server;
    FixtureStore m_fixtures;
    RequestLog m_log;
    FaultInjector m_faults;

    std::mutex m_stopMutex;
    std::condition_variable m_stopCv;
    bool m_stopping = false;
};

} // namespace stub
