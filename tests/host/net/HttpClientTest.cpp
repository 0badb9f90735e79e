/*
 * Exercises HttpClient against servers on loopback. TestServer is a routed HttpServer with echo,
 * status, gated-slow and redirect routes, and EndlessServer is a bare socket that streams a body
 * with no length. The HttpClientTest fixture owns a ScopedAppEnvironment, one TestServer and a
 * default client, and its fetch sends a request and then runs the main loop until the callback has
 * stored the reply, for at most ten seconds. The tests cover where replies are delivered, bodies
 * and header fields, status codes against transport errors, redirects, time-outs, cancelling,
 * interceptor order, callback queues, environment teardown, proxies, TLS policy and response-size
 * caps.
 */
#include "NetTestSupport.h"

#include "host/foundation/AppEnvironment.h"
#include "host/foundation/DispatchQueue.h"
#include "host/net/HttpClient.h"
#include "host/net/HttpServer.h"
#include "host/net/HttpSessionConfiguration.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <thread>

using namespace host::net;
using host::Seconds;
using nlohmann::json;

namespace {

// The server side of these tests: an echo, status codes, a slow route held by a gate, redirects.
class TestServer {
public:
    // Routes are registered before start so every path is live once the port is bound. Port 0 lets
    // the kernel pick a free port, which url() then reads back through server.url(). EXPECT is
    // used rather than ASSERT because a constructor cannot return early from a test.
    TestServer()
    {
        // The "*" method lets this route answer the POST and PUT requests sent by the tests. It
        // returns method, path, query, header fields and body as JSON, so each test can compare
        // what it sent with what the server actually received.
        server.route("*", "/echo", [](const HttpServerRequest& req, HttpServerResponse& res) {
            json headers = json::object();
            for (const auto& [name, value] : req.headers)
                headers[name] = value;
            json query = json::object();
            for (const auto& [k, v] : req.queryItems)
                query[k] = v;
            res.setJson({{"method", req.method}, {"path", req.path}, {"query", query}, {"headers", headers}, {"body", req.body}});
        });
        // matches[1] is the captured digit group. For example, /status/503 sets status 503 with
        // the body "status 503".
        server.route("GET", "/status/(\\d+)", [](const HttpServerRequest& req, HttpServerResponse& res) {
            res.status = std::stoi(req.matches[1]);
            res.setContent("status " + req.matches[1], "text/plain");
        });
        // slowEntered tells a test that the request is now held inside the handler. The handler
        // then blocks on gate for at most 5 s, answers "late", and opens slowLeft so a waiter
        // knows the reply is on its way.
        server.route("GET", "/slow", [this](const HttpServerRequest&, HttpServerResponse& res) {
            ++slowStarted;
            slowEntered.open();
            gate.wait(std::chrono::seconds(5));
            res.setContent("late", "text/plain");
            slowLeft.open();
        });
        server.route("GET", "/id/(\\d+)", [](const HttpServerRequest& req, HttpServerResponse& res) {
            res.setContent(req.matches[1], "text/plain");
        });
        // The relative Location resolves against this server, so a followed redirect ends at /id/7
        // with the body "7".
        server.route("GET", "/redirect", [](const HttpServerRequest&, HttpServerResponse& res) {
            res.status = 302;
            res.headers.set("Location", "/id/7");
        });
        // This redirect points at a non-HTTP scheme, which the client must reject with
        // UnsupportedURL instead of following it.
        server.route("GET", "/redirect-to-file", [](const HttpServerRequest&, HttpServerResponse& res) {
            res.status = 302;
            res.headers.set("Location", "file:///etc/hostname");
        });
        server.route("GET", "/not-json", [](const HttpServerRequest&, HttpServerResponse& res) {
            res.setContent("<html>", "text/html");
        });
        auto port = server.start("127.0.0.1", 0);
        EXPECT_TRUE(port.ok());
    }
    // Opening the gate first releases any handler still held in /slow before stop() is called.
    ~TestServer()
    {
        gate.open();
        server.stop();
    }
    std::string url(const std::string& path) const { return server.url() + path; }

    HttpServer server{HttpServerEngine::General};
    nettest::Gate gate;
    nettest::Gate slowEntered;
    nettest::Gate slowLeft;
    std::atomic<int> slowStarted{0};
};


// A hostile server on loopback: answers every connection with a 200 whose body never ends (no
// Content-Length, closed only by the client), counting what it managed to send. It stops by itself
// after at most limit bytes per connection.
class EndlessServer {
public:
    // The listener binds loopback port 0 and reads the assigned port back with getsockname. The
    // thread starts last, so serve() already sees m_listener and m_port set.
    explicit EndlessServer(std::size_t limit) : m_limit(limit)
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(m_listener, 4);
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { serve(); });
    }
    // Shutting the listener down makes the blocked accept() return a negative value, so serve()
    // returns and join() can complete.
    ~EndlessServer()
    {
        ::shutdown(m_listener, SHUT_RDWR);
        ::close(m_listener);
        m_thread.join();
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(m_port) + "/big"; }
    std::size_t sent() const { return m_sent.load(); }

private:
    // The request is read once and ignored. The head carries no Content-Length and says
    // Connection: close, so only the client can end the body. MSG_NOSIGNAL turns a write to a
    // closed peer into a failed send instead of SIGPIPE.
    void serve()
    {
        for (;;) {
            int fd = ::accept(m_listener, nullptr, nullptr);
            if (fd < 0)
                return;
            char request[4096];
            (void)::recv(fd, request, sizeof request, 0);
            std::string head = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n\r\n";
            bool ok = ::send(fd, head.data(), head.size(), MSG_NOSIGNAL) > 0;
            std::string chunk(64 * 1024, 'x');
            std::size_t sent = 0;
            // The body goes out in 64 KiB chunks until limit is reached or a send fails. With a
            // limit of 256 MiB that is up to 4096 chunks, but a client that stops reading near its
            // cap causes send to fail soon after the socket buffers fill.
            while (ok && sent < m_limit) {
                auto n = ::send(fd, chunk.data(), chunk.size(), MSG_NOSIGNAL);
                ok = n > 0;
                if (ok)
                    sent += static_cast<std::size_t>(n);
            }
            // Only the body bytes of the most recent connection are kept here. The head is not
            // counted, and the tests read sent() after their fetch has returned.
            m_sent = sent;
            ::close(fd);
        }
    }

    std::size_t m_limit;
    int m_listener = -1;
    unsigned short m_port = 0;
    std::atomic<std::size_t> m_sent{0};
    std::thread m_thread;
};

class HttpClientTest : public ::testing::Test {
protected:
    host::ScopedAppEnvironment env;
    TestServer server;
    std::unique_ptr<HttpClient> client = std::make_unique<HttpClient>();

    // The client is destroyed in the destructor body, before the server and the environment
    // members are torn down.
    ~HttpClientTest() override { client.reset(); }

    // Passing null uses the fixture's client. If no reply arrives within the limit, the failed
    // expectation is recorded and a default HttpResponse is returned, so the caller's own checks
    // fail instead of crashing.
    HttpResponse fetch(HttpRequest request, HttpClient* with = nullptr)
    {
        std::optional<HttpResponse> out;
        (with ? with : client.get())->send(std::move(request), [&](const HttpResponse& r) { out = r; });
        EXPECT_TRUE(env.runUntil([&] { return out.has_value(); }, Seconds(10)));
        return out.value_or(HttpResponse{});
    }
};

TEST_F(HttpClientTest, GetDeliversTheReplyOnTheMainLoopNeverSynchronously)
{
    std::optional<HttpResponse> reply;
    bool onMain = false;
    client->send(HttpRequest("GET", server.url("/id/42")), [&](const HttpResponse& r) {
        onMain = host::DispatchQueue::main().isCurrent();
        reply = r;
    });
    // Checking right after send proves the callback is never run inside send itself; it only runs
    // while the loop is running.
    EXPECT_FALSE(reply.has_value());
    ASSERT_TRUE(env.runUntil([&] { return reply.has_value(); }));
    EXPECT_TRUE(onMain);
    EXPECT_FALSE(reply->error);
    EXPECT_EQ(reply->statusCode, 200);
    EXPECT_EQ(reply->body, "42");
    EXPECT_EQ(reply->headers.value("content-type"), "text/plain");
    EXPECT_TRUE(reply->isSuccess());
    EXPECT_EQ(client->inFlightCount(), 0u);
}

TEST_F(HttpClientTest, PostsJsonAndFormBodiesWithTheirContentTypes)
{
    HttpRequest jsonPost("POST", server.url("/echo?x=1"));
    // setJsonBody serializes the object and sets the JSON content type, which the echo route
    // reports back.
    jsonPost.setJsonBody({{"imei", "35"}, {"n", 2}});
    auto reply = fetch(jsonPost);
    auto echoed = reply.json();
    ASSERT_TRUE(echoed.ok());
    EXPECT_EQ((*echoed)["method"], "POST");
    EXPECT_EQ((*echoed)["query"]["x"], "1");
    EXPECT_EQ(json::parse((*echoed)["body"].get<std::string>()), (json{{"imei", "35"}, {"n", 2}}));
    EXPECT_EQ((*echoed)["headers"]["Content-Type"], "application/json");

    HttpRequest formPost("POST", server.url("/echo"));
    // Form values are percent-encoded. For example, "dir/a b.jpg" becomes "dir%2Fa%20b.jpg" and
    // "x&y" becomes "x%26y", which keeps the '&' from splitting the pair.
    formPost.setFormBody({{"fileNameWithoutBucket", "dir/a b.jpg"}, {"appCode", "x&y"}});
    reply = fetch(formPost);
    echoed = reply.json();
    ASSERT_TRUE(echoed.ok());
    EXPECT_EQ((*echoed)["body"], "fileNameWithoutBucket=dir%2Fa%20b.jpg&appCode=x%26y");
    EXPECT_EQ((*echoed)["headers"]["Content-Type"], "application/x-www-form-urlencoded");

    // A raw body that names no type goes without one (no form type slipped in).
    HttpRequest raw("PUT", server.url("/echo"));
    // The explicit length of 5 keeps the two control bytes and "zip" as exactly five bytes of
    // body.
    raw.setRawBody(std::string("\x01\x02zip", 5));
    reply = fetch(raw);
    echoed = reply.json();
    ASSERT_TRUE(echoed.ok());
    EXPECT_EQ((*echoed)["method"], "PUT");
    EXPECT_EQ((*echoed)["body"].get<std::string>().size(), 5u);
    EXPECT_FALSE((*echoed)["headers"].contains("Content-Type"));
}

TEST_F(HttpClientTest, HeadersAsSentAreWhatTheServerReceived)
{
    // The already-encoded %2F in the query must reach the request line unchanged, which is checked
    // below.
    HttpRequest request("POST", server.url("/echo?a=%2F"));
    request.headers.set("app-id", "201000");
    request.headers.set("timestamp", "1700000000");
    request.headers.set("X-Empty", "");
    request.setJsonBody({{"k", "v"}});
    std::string big(4096, 'x'); // large enough that libcurl would otherwise ask for 100-continue
    // Replacing the body after setJsonBody keeps the JSON content type but makes the body about 4
    // KiB. The checks below then require no Expect field and a Content-Length equal to the new
    // body's size.
    request.body = json{{"k", big}}.dump();
    auto reply = fetch(request);
    ASSERT_FALSE(reply.error);
    EXPECT_EQ(reply.requestLine, "POST /echo?a=%2F HTTP/1.1");

    // sentHeaders holds the fields the client actually put on the wire, including those it added
    // itself, such as User-Agent.
    auto echoed = reply.json().value();
    // Every field on the wire was seen by the server with the same value, and the other way round.
    for (const auto& [name, value] : reply.sentHeaders) {
        if (value.empty())
            continue; // the server library drops empty fields on reading
        SCOPED_TRACE(name);
        ASSERT_TRUE(echoed["headers"].contains(name));
        EXPECT_EQ(echoed["headers"][name], value);
    }
    // This is the reverse direction: the server must have received no field that the client did
    // not record as sent.
    for (const auto& [name, value] : echoed["headers"].items()) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(reply.sentHeaders.contains(name));
    }
    EXPECT_EQ(reply.sentHeaders.value("app-id"), "201000");
    // get returns an optional, which tells a field present with an empty value apart from an
    // absent field.
    EXPECT_EQ(reply.sentHeaders.get("X-Empty"), std::optional<std::string>(""));
    EXPECT_EQ(reply.sentHeaders.value("User-Agent"), HttpClient::defaultUserAgent());
    EXPECT_FALSE(reply.sentHeaders.contains("Expect"));
    EXPECT_EQ(reply.sentHeaders.value("Content-Length"), std::to_string(request.body.size()));
}

TEST_F(HttpClientTest, StatusCodesAreRepliesNotTransportErrors)
{
    // Among these codes, isSuccess is true only for 201 and 202, those below 300. None of them
    // produces an error.
    for (int status : {201, 202, 400, 404, 500, 503}) {
        SCOPED_TRACE(status);
        auto reply = fetch(HttpRequest("GET", server.url("/status/" + std::to_string(status))));
        EXPECT_FALSE(reply.error);
        EXPECT_EQ(reply.statusCode, status);
        EXPECT_EQ(reply.isSuccess(), status < 300);
    }
    // An unrouted path is answered by the server with 404, which still counts as a reply and not
    // as a transport error.
    auto missing = fetch(HttpRequest("GET", server.url("/nothing/here")));
    EXPECT_EQ(missing.statusCode, 404);

    auto notJson = fetch(HttpRequest("GET", server.url("/not-json")));
    EXPECT_EQ(notJson.statusCode, 200);
    // json() fails on an HTML body without affecting the status code of 200.
    EXPECT_FALSE(notJson.json().ok());
}

TEST_F(HttpClientTest, RedirectsAreFollowedButNeverToOtherSchemes)
{
    auto reply = fetch(HttpRequest("GET", server.url("/redirect")));
    EXPECT_EQ(reply.statusCode, 200);
    EXPECT_EQ(reply.body, "7");
    EXPECT_EQ(reply.effectiveUrl, server.url("/id/7"));
    // requestLine and headers describe the final attempt, not the redirect that led to it.
    EXPECT_EQ(reply.requestLine, "GET /id/7 HTTP/1.1"); // the final attempt's
    EXPECT_FALSE(reply.headers.contains("Location")); // the final reply's fields only

    HttpRequest noFollow("GET", server.url("/redirect"));
    noFollow.followRedirects = false;
    EXPECT_EQ(fetch(noFollow).statusCode, 302);

    // The refused cross-scheme redirect leaves no body, even though the first hop did reply.
    auto toFile = fetch(HttpRequest("GET", server.url("/redirect-to-file")));
    ASSERT_TRUE(toFile.error);
    EXPECT_EQ(toFile.error->code, NetErrorCode::UnsupportedURL);
    EXPECT_TRUE(toFile.body.empty());
}

TEST_F(HttpClientTest, TransportErrorsCarryThePlatformCodes)
{
    struct Case {
        std::string url;
        NetErrorCode code;
    };
    // closedLoopbackPort supplies a port with no listener, which gives a connection failure. Each
    // case must have status 0, a non-empty description, and a toError code equal to the enum's
    // value.
    for (const auto& c : std::vector<Case>{
             {"http://127.0.0.1:" + std::to_string(nettest::closedLoopbackPort()) + "/x", NetErrorCode::CannotConnectToHost},
             {"file:///etc/hostname", NetErrorCode::UnsupportedURL},
             {"ftp://127.0.0.1/x", NetErrorCode::UnsupportedURL},
             {"http://bad host/", NetErrorCode::BadURL},
         }) {
        SCOPED_TRACE(c.url);
        auto reply = fetch(HttpRequest("GET", c.url));
        ASSERT_TRUE(reply.error);
        EXPECT_EQ(reply.error->code, c.code);
        EXPECT_EQ(reply.statusCode, 0);
        EXPECT_FALSE(reply.error->description.empty());
        EXPECT_EQ(reply.error->toError().code, static_cast<int>(c.code));
    }
}

TEST_F(HttpClientTest, ASlowServerRunsIntoTheTimeOut)
{
    HttpRequest request("GET", server.url("/slow"));
    // The handler holds the request for up to 5 s. Finishing in under 3 s shows that the 0.2 s
    // time-out ended the request, not the gate.
    request.timeout = Seconds(0.2);
    auto started = std::chrono::steady_clock::now();
    auto reply = fetch(request);
    auto took = std::chrono::steady_clock::now() - started;
    ASSERT_TRUE(reply.error);
    EXPECT_EQ(reply.error->code, NetErrorCode::TimedOut);
    EXPECT_EQ(reply.error->codeValue(), -1001);
    EXPECT_EQ(reply.statusCode, 0);
    EXPECT_LT(took, std::chrono::seconds(3));
}

TEST_F(HttpClientTest, AManualClockWaitsForARepliesInFlightInsteadOfJumpingToTimers)
{
    bool timerFired = false;
    bool timerFiredBeforeReply = false;
    // A loop timer 30 s ahead would fire at once if the loop jumped its clock to the next timer
    // while idle. The reply must arrive first, which means the loop waits in real time while a
    // request is in flight.
    env.loop().postAfter(Seconds(30), [&] { timerFired = true; });
    std::optional<HttpResponse> reply;
    client->send(HttpRequest("GET", server.url("/slow")), [&](const HttpResponse& r) {
        timerFiredBeforeReply = timerFired;
        reply = r;
    });
    // Let the server hold the request for a while in real time, then answer.
    std::thread opener([&] {
        server.slowEntered.wait(std::chrono::seconds(5));
        server.gate.open();
    });
    ASSERT_TRUE(env.runUntil([&] { return reply.has_value(); }, Seconds(60)));
    opener.join();
    EXPECT_FALSE(timerFiredBeforeReply);
    EXPECT_EQ(reply->body, "late");
}

TEST_F(HttpClientTest, CancelledRequestsNeverCallBackButInterceptorsSeeThemEnd)
{
    struct Recorder : HttpInterceptor {
        std::vector<std::optional<NetErrorCode>> ends;
        void didComplete(const HttpRequest&, const HttpResponse& r) override
        {
            ends.push_back(r.error ? std::optional(r.error->code) : std::nullopt);
        }
    };
    auto recorder = std::make_shared<Recorder>();
    client->addInterceptor(recorder);

    bool called = false;
    auto id = client->send(HttpRequest("GET", server.url("/slow")), [&](const HttpResponse&) { called = true; });
    ASSERT_TRUE(server.slowEntered.wait(std::chrono::seconds(5)));
    // The first cancel finds the request in flight and returns true. The second finds nothing and
    // returns false. The interceptor still sees the request end, with Cancelled.
    EXPECT_TRUE(client->cancel(id));
    EXPECT_FALSE(client->cancel(id));
    ASSERT_TRUE(env.runUntil([&] { return !recorder->ends.empty(); }, Seconds(5)));
    EXPECT_EQ(recorder->ends.front(), NetErrorCode::Cancelled);
    EXPECT_FALSE(called);
    EXPECT_EQ(client->inFlightCount(), 0u);

    // A reply already on its way to the main loop is dropped too when cancelled from the main loop.
    called = false;
    auto quick = client->send(HttpRequest("GET", server.url("/id/1")), [&](const HttpResponse&) { called = true; });
    // Wait (in real time, without running the loop) until the reply has been posted to the main loop.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // The loop is not run here, so the reply can only be posted, not delivered. A pendingCount of
    // 1 marks the moment it has been queued.
    while (env.loop().pendingCount() == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    ASSERT_EQ(env.loop().pendingCount(), 1u);
    // Cancelling after the reply is queued must still drop it. runUntilIdle runs the queued item,
    // and the callback must not fire, while the interceptor records a second end.
    EXPECT_TRUE(client->cancel(quick));
    env.runUntilIdle();
    EXPECT_FALSE(called);
    EXPECT_EQ(recorder->ends.size(), 2u);
}

TEST_F(HttpClientTest, InterceptorsWrapTheRequestInOrderAndSeeTheOutcomeInReverse)
{
    struct Step : HttpInterceptor {
        Step(std::string n, std::vector<std::string>& t) : name(std::move(n)), trace(t) {}
        // Each step records the X-Chain value it sees, then appends its own name. Only the first
        // step to run sets the "taken" mark, so every later step and every didComplete sees A.
        void willSend(HttpRequest& request) override
        {
            trace.push_back(name + ">" + request.headers.value("X-Chain"));
            request.headers.set("X-Chain", request.headers.value("X-Chain") + name);
            if (request.hasMark("taken"))
                return;
            request.setMark("taken", name);
        }
        void didComplete(const HttpRequest& request, const HttpResponse& response) override
        {
            trace.push_back(name + "<" + std::to_string(response.statusCode) + ":" + request.mark("taken"));
        }
        std::string name;
        std::vector<std::string>& trace;
    };
    std::vector<std::string> trace;
    client->addInterceptor(std::make_shared<Step>("B", trace));
    // Inserting at the front puts A before B, and C is appended after B. willSend therefore runs
    // A, B, C, and didComplete runs C, B, A before the caller's callback.
    client->insertInterceptorAtFront(std::make_shared<Step>("A", trace));
    client->addInterceptor(std::make_shared<Step>("C", trace));

    std::vector<std::string> seenByCaller;
    bool done = false;
    client->send(HttpRequest("GET", server.url("/echo")), [&](const HttpResponse& r) {
        trace.push_back("callback");
        seenByCaller.push_back(r.json().value()["headers"]["X-Chain"]);
        done = true;
    });
    ASSERT_TRUE(env.runUntil([&] { return done; }));
    EXPECT_EQ(trace, (std::vector<std::string>{"A>", "B>A", "C>AB", "C<200:A", "B<200:A", "A<200:A", "callback"}));
    EXPECT_EQ(seenByCaller, std::vector<std::string>{"ABC"}); // the modification went on the wire
}

TEST_F(HttpClientTest, NewClientsTakeTheSessionConfigurationsInterceptorsFirstInsertedFirst)
{
    struct Named : HttpInterceptor {
        explicit Named(std::string n) : name(std::move(n)) {}
        std::string name;
    };
    auto& session = HttpSessionConfiguration::current();
    // Session factories are called for each new client. Inserting "monitor" at the front places it
    // before "log" in every chain built after this point.
    session.addInterceptorFactory([] { return std::make_shared<Named>("log"); });
    session.insertInterceptorFactoryAtFront([] { return std::make_shared<Named>("monitor"); });

    HttpClient fresh;
    auto chain = fresh.interceptors();
    ASSERT_EQ(chain.size(), 2u);
    EXPECT_EQ(static_cast<Named&>(*chain[0]).name, "monitor");
    EXPECT_EQ(static_cast<Named&>(*chain[1]).name, "log");
    // Each client gets interceptors of its own.
    HttpClient another;
    // Different pointers show that each client received fresh instances from the factories.
    EXPECT_NE(another.interceptors()[0], chain[0]);

    // With useSessionInterceptors false the session factories are skipped. The fixture's client
    // was built before the factories were added, so its chain stays empty as well.
    HttpClient::Configuration bare;
    bare.useSessionInterceptors = false;
    EXPECT_TRUE(HttpClient(bare).interceptors().empty());
    // Clients made earlier keep what they had.
    EXPECT_TRUE(client->interceptors().empty());
}

TEST_F(HttpClientTest, ManyConcurrentRequestsAllComeBackWithTheirOwnReplies)
{
    constexpr int kCount = 60;
    std::map<int, std::string> replies;
    // Each callback captures its own i, so a reply that ended up with the wrong request would show
    // up as a mismatched body. The map is written only from main-loop callbacks.
    for (int i = 0; i < kCount; ++i)
        client->send(HttpRequest("GET", server.url("/id/" + std::to_string(i))),
                     [&replies, i](const HttpResponse& r) { replies[i] = r.error ? "error" : r.body; });
    ASSERT_TRUE(env.runUntil([&] { return replies.size() == kCount; }, Seconds(20)));
    for (int i = 0; i < kCount; ++i)
        EXPECT_EQ(replies[i], std::to_string(i));
}

TEST_F(HttpClientTest, CallbacksCanGoToAnotherQueue)
{
    auto queue = host::DispatchQueue::createSerial("net.test.callbacks");
    // These flags are atomic because the callbacks run on another queue's thread while the main
    // thread reads them.
    std::atomic<bool> onQueue{false};
    std::atomic<bool> done{false};
    client->send(HttpRequest("GET", server.url("/id/5")), queue, [&](const HttpResponse& r) {
        onQueue = queue->isCurrent() && r.body == "5";
        done = true;
    });
    ASSERT_TRUE(env.runUntil([&] { return done.load(); }, Seconds(10)));
    EXPECT_TRUE(onQueue);

    std::atomic<bool> onGlobal{false};
    done = false;
    client->send(HttpRequest("GET", server.url("/id/6")), host::DispatchQueue::global(), [&](const HttpResponse& r) {
        onGlobal = host::DispatchQueue::global().isCurrent() && r.body == "6";
        done = true;
    });
    ASSERT_TRUE(env.runUntil([&] { return done.load(); }, Seconds(10)));
    EXPECT_TRUE(onGlobal);
}

// An environment that ends stops the client's network thread before any of its singletons go. Here
// the global queue is made after the shared client, so it goes first; a singleton between them lets
// the reply go while they go, and gives it time to arrive. Were the client still running, it would
// hand the reply to the global queue already gone (AddressSanitizer sees it).
TEST_F(HttpClientTest, ARequestInFlightWhenTheEnvironmentEndsReachesNoQueueAlreadyGone)
{
    struct LetsTheReplyGo {
        TestServer* server = nullptr;
        ~LetsTheReplyGo()
        {
            server->gate.open();
            EXPECT_TRUE(server->slowLeft.wait(std::chrono::seconds(5)));
            // Real time for the reply to cross loopback: there is no clock to advance for it.
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    };
    std::atomic<bool> called{false};
    {
        host::ScopedAppEnvironment ending;
        auto& shared = HttpClient::shared();
        ending.env().singleton<LetsTheReplyGo>().server = &server;
        // The reply is aimed at the global queue, which in this environment is destroyed before
        // the shared client.
        shared.send(HttpRequest("GET", server.url("/slow")), host::DispatchQueue::global(), [&](const HttpResponse&) { called = true; });
        // Waiting until the server holds the request guarantees the reply is still pending when
        // the inner scope ends.
        ASSERT_TRUE(server.slowEntered.wait(std::chrono::seconds(5)));
    }
    // The callback never runs because the client's network thread stopped before the reply could
    // be handed to a queue.
    EXPECT_FALSE(called);
}

TEST_F(HttpClientTest, ProxySettingsOfTheEnvironmentAreIgnored)
{
    // A proxy that does not exist: were it used, every request would fail.
    std::string dead = "http://127.0.0.1:" + std::to_string(nettest::closedLoopbackPort());
    ::setenv("http_proxy", dead.c_str(), 1);
    ::setenv("HTTP_PROXY", dead.c_str(), 1);
    ::setenv("ALL_PROXY", dead.c_str(), 1);
    auto reply = fetch(HttpRequest("GET", server.url("/id/3")));
    ::unsetenv("http_proxy");
    ::unsetenv("HTTP_PROXY");
    ::unsetenv("ALL_PROXY");
    EXPECT_FALSE(reply.error);
    EXPECT_EQ(reply.body, "3");
}

TEST_F(HttpClientTest, TlsPolicyRefusesUntrustedCertificatesByDefault)
{
    auto dir = env.container().tmp() / "tls";
    auto forIp = nettest::makeSelfSignedCertificate("IP:127.0.0.1", dir / "ip");
    auto forName = nettest::makeSelfSignedCertificate("DNS:other.test", dir / "name");

    struct Case {
        std::string label;
        const nettest::TestCertificate* served;
        TlsPolicy policy;
        std::optional<NetErrorCode> expected;
    };
    TlsPolicy trustIp;
    // Trust can be given either as PEM text or as a file path. The second form is copied and then
    // altered to skip domain validation.
    trustIp.trustedCertificatesPem = forIp.certificatePem;
    TlsPolicy trustNameFile;
    trustNameFile.trustedCertificatesFile = forName.certificateFile;
    TlsPolicy trustNameNoDomain = trustNameFile;
    trustNameNoDomain.validatesDomainName = false;
    for (const auto& c : std::vector<Case>{
             {"standard policy, self-signed", &forIp, TlsPolicy::standard(), NetErrorCode::ServerCertificateUntrusted},
             {"trusted issuer, matching address", &forIp, trustIp, std::nullopt},
             {"trusted issuer, other name", &forName, trustNameFile, NetErrorCode::ServerCertificateUntrusted},
             {"trusted issuer, name not checked", &forName, trustNameNoDomain, std::nullopt},
             {"anything accepted", &forName, TlsPolicy::acceptingAnyCertificate(), std::nullopt},
         }) {
        SCOPED_TRACE(c.label);
        HttpServer::Options options;
        options.tlsCertificateFile = c.served->certificateFile;
        options.tlsPrivateKeyFile = c.served->privateKeyFile;
        // A fresh TLS server and client are made for each case, so no connection or policy is
        // carried over between cases.
        HttpServer tlsServer(HttpServerEngine::General, options);
        tlsServer.route("GET", "/hello", [](const HttpServerRequest&, HttpServerResponse& res) { res.setContent("hi", "text/plain"); });
        ASSERT_TRUE(tlsServer.start("127.0.0.1", 0).ok());
        EXPECT_EQ(tlsServer.url().rfind("https://127.0.0.1:", 0), 0u);

        HttpClient tlsClient;
        // Before setTlsPolicy, a new client's policy equals TlsPolicy::standard(), which refuses
        // the self-signed certificate.
        EXPECT_EQ(tlsClient.tlsPolicy(), TlsPolicy::standard());
        tlsClient.setTlsPolicy(c.policy);
        auto reply = fetch(HttpRequest("GET", tlsServer.url() + "/hello"), &tlsClient);
        if (c.expected) {
            ASSERT_TRUE(reply.error);
            EXPECT_EQ(reply.error->code, *c.expected) << reply.error->detail;
        } else {
            // The streamed detail is evaluated only when the expectation fails, and that happens
            // only when an error is present.
            EXPECT_FALSE(reply.error) << reply.error->detail;
            EXPECT_EQ(reply.body, "hi");
        }
    }
}

TEST_F(HttpClientTest, RepliesAboveTheSizeCapFailWithoutTheirBody)
{
    // kCap is 1 MiB. The limit is inclusive: a body of exactly kCap succeeds, while kCap + 1
    // fails.
    constexpr std::size_t kCap = 1024 * 1024;
    HttpServer announced{HttpServerEngine::General};
    announced.route("GET", "/big", [](const HttpServerRequest&, HttpServerResponse& res) {
        res.setContent(std::string(kCap + 1, 'a'), "text/plain");
    });
    announced.route("GET", "/fits", [](const HttpServerRequest&, HttpServerResponse& res) {
        res.setContent(std::string(kCap, 'b'), "text/plain");
    });
    ASSERT_TRUE(announced.start("127.0.0.1", 0).ok());
    // A body that never ends, far beyond the cap: the client must stop reading long before.
    EndlessServer endless(256u * 1024 * 1024);

    HttpClient::Configuration configuration;
    configuration.maxResponseBytes = kCap;
    HttpClient capped(configuration);
    struct Case {
        std::string name;
        std::string url;
        // A request's own cap replaces the client's in both directions: a larger one lets /big
        // through, and a smaller one makes /fits fail.
        std::optional<std::size_t> requestCap;
        bool fails;
    };
    for (const auto& c : std::vector<Case>{
             {"announced above the cap", announced.url() + "/big", std::nullopt, true},
             {"exactly the cap", announced.url() + "/fits", std::nullopt, false},
             {"a request's own larger cap", announced.url() + "/big", kCap + 1, false},
             {"a request's own smaller cap", announced.url() + "/fits", kCap / 2, true},
             {"no length, never ending", endless.url(), std::nullopt, true},
         }) {
        SCOPED_TRACE(c.name);
        HttpRequest request("GET", c.url);
        request.maxResponseBytes = c.requestCap;
        auto reply = fetch(request, &capped);
        if (c.fails) {
            ASSERT_TRUE(reply.error);
            EXPECT_EQ(reply.error->code, NetErrorCode::DataLengthExceedsMaximum);
            EXPECT_EQ(reply.error->codeValue(), -1103);
            EXPECT_FALSE(reply.isSuccess());
            // An over-cap reply carries the error code -1103 and no partial body at all.
            EXPECT_TRUE(reply.body.empty());
        } else {
            EXPECT_FALSE(reply.error) << reply.error->detail;
            EXPECT_GE(reply.body.size(), kCap);
        }
    }
    // The endless server could send no more than the cap plus what the socket buffers held.
    EXPECT_LT(endless.sent(), 64u * 1024 * 1024);
    announced.stop();
}

TEST_F(HttpClientTest, TheDefaultCapIsAFewMegabytes)
{
    // The default cap must lie between 2 MiB and 16 MiB. The fixture's default client then has to
    // stop reading the endless body on that cap alone.
    EXPECT_GE(HttpClient::Configuration{}.maxResponseBytes, 2u * 1024 * 1024);
    EXPECT_LE(HttpClient::Configuration{}.maxResponseBytes, 16u * 1024 * 1024);
    EndlessServer endless(256u * 1024 * 1024);
    auto reply = fetch(HttpRequest("GET", endless.url()));
    ASSERT_TRUE(reply.error);
    EXPECT_EQ(reply.error->code, NetErrorCode::DataLengthExceedsMaximum);
}

TEST_F(HttpClientTest, TheSharedClientBelongsToTheEnvironment)
{
    // Repeated calls to shared() return the same instance within one environment.
    auto* first = &HttpClient::shared();
    EXPECT_EQ(first, &HttpClient::shared());
    auto reply = fetch(HttpRequest("GET", server.url("/id/9")), first);
    EXPECT_EQ(reply.body, "9");
    // Let go of its connections before the server stops.
    env.env().resetSingleton<HttpClient>();
}

} // namespace
