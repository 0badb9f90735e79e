/*
 * Tests HttpServer's routing, fallback, throwing handlers, port binding, dropped connections and
 * stop/restart with the General engine. HttpClient is the peer, and a raw TcpClient is used where
 * a keep-alive connection must stay open. The fixture starts the server on an ephemeral loopback
 * port and only then creates the client. fetch sends one request and pumps the environment until
 * the reply arrives, so each test registers its routes or handlers before calling start().
 */
#include "NetTestSupport.h"

#include "host/foundation/AppEnvironment.h"
#include "host/net/HttpClient.h"
#include "host/net/HttpServer.h"
#include "host/net/TcpClient.h"

#include <gtest/gtest.h>

using namespace host::net;
using host::Seconds;

namespace {

class HttpServerTest : public ::testing::Test {
protected:
    host::ScopedAppEnvironment env;
    HttpServer server{HttpServerEngine::General};
    std::unique_ptr<HttpClient> client;

    void start()
    {
        // Port 0 asks the system for a free port; port() and url() then report the one bound.
        auto port = server.start("127.0.0.1", 0);
        ASSERT_TRUE(port.ok()) << port.error().reason;
        client = std::make_unique<HttpClient>();
    }
    // Releases the client in the destructor body, before any member is destroyed.
    ~HttpServerTest() override { client.reset(); }

    HttpResponse fetch(std::string method, std::string path)
    {
        std::optional<HttpResponse> out;
        client->send(HttpRequest(std::move(method), server.url() + path), [&](const HttpResponse& r) { out = r; });
        EXPECT_TRUE(env.runUntil([&] { return out.has_value(); }, Seconds(10)));
        return out.value_or(HttpResponse{});
    }
};

TEST_F(HttpServerTest, RoutesMatchMethodAndWholePathInOrderWithCaptures)
{
    // Patterns must match the whole decoded path: this one takes only .jpg or .mp4 and captures
    // the name and the extension, so /files/x.jpgx falls through to the next route.
    server.route("GET", "/files/(.+)\\.(jpg|mp4)", [](const HttpServerRequest& req, HttpServerResponse& res) {
        res.setContent("media " + req.matches[1] + " " + req.matches[2], "text/plain");
    });
    server.route("GET", "/files/.*", [](const HttpServerRequest& req, HttpServerResponse& res) {
        res.setContent("other " + req.path, "text/plain");
    });
    server.route("POST", "/files/.*", [](const HttpServerRequest& req, HttpServerResponse& res) {
        res.setContent("posted", "text/plain");
    });
    server.route("*", "/any", [](const HttpServerRequest& req, HttpServerResponse& res) {
        res.setContent(req.method + " " + req.queryValue("k"), "text/plain");
    });
    start();

    struct Case {
        std::string method, path;
        long status;
        std::string body;
    };
    // %20 is decoded before matching, so req.path is "/files/a b.txt"; DELETE matches no route and
    // gets the built-in 404 "not found"; /prefix/... fails because matching covers the whole path;
    // "*" accepts any method, and queryValue decodes %26 to &; HEAD runs the GET route but
    // receives no body.
    for (const auto& c : std::vector<Case>{
             {"GET", "/files/RoboticFile/1700.jpg", 200, "media RoboticFile/1700 jpg"},
             {"GET", "/files/a%20b.txt", 200, "other /files/a b.txt"},
             {"GET", "/files/x.jpgx", 200, "other /files/x.jpgx"},
             {"POST", "/files/x.jpg", 200, "posted"},
             {"DELETE", "/files/x.jpg", 404, "not found"},
             {"GET", "/prefix/files/x.jpg", 404, "not found"},
             {"PUT", "/any?k=v%26w", 200, "PUT v&w"},
             {"HEAD", "/files/x.jpg", 200, ""},
         }) {
        SCOPED_TRACE(c.method + " " + c.path);
        auto reply = fetch(c.method, c.path);
        // A transport error would make the status and body checks meaningless, so it stops the
        // test.
        ASSERT_FALSE(reply.error);
        EXPECT_EQ(reply.statusCode, c.status);
        EXPECT_EQ(reply.body, c.body);
    }
}

TEST_F(HttpServerTest, FallbackTakesWhatNoRouteTakesAndAThrowingHandlerGives500)
{
    // A handler that throws gives 500, and the fallback does not take over that request.
    server.route("GET", "/boom", [](const HttpServerRequest&, HttpServerResponse&) { throw std::runtime_error("bad"); });
    // Runs for any method and path that no route matches, and may set its own status.
    server.setFallbackHandler([](const HttpServerRequest& req, HttpServerResponse& res) {
        res.status = 418;
        res.setContent("fallback " + req.method, "text/plain");
    });
    start();
    auto reply = fetch("POST", "/nowhere");
    EXPECT_EQ(reply.statusCode, 418);
    EXPECT_EQ(reply.body, "fallback POST");
    EXPECT_EQ(fetch("GET", "/boom").statusCode, 500);
    // The server goes on serving.
    EXPECT_EQ(fetch("GET", "/x").statusCode, 418);
}

TEST_F(HttpServerTest, ABoundPortIsReportedAndABusyPortRefused)
{
    start();
    EXPECT_NE(server.port(), 0);
    EXPECT_TRUE(server.isRunning());
    EXPECT_EQ(server.url(), "http://127.0.0.1:" + std::to_string(server.port()));

    HttpServer second(HttpServerEngine::General);
    // Binding the port the first server holds fails, and the reason names that port number.
    auto busy = second.start("127.0.0.1", server.port());
    ASSERT_FALSE(busy.ok());
    EXPECT_NE(busy.error().reason.find(std::to_string(server.port())), std::string::npos);
    EXPECT_FALSE(second.isRunning());

    // A running server refuses a second start, even with port 0.
    auto again = server.start("127.0.0.1", 0);
    EXPECT_FALSE(again.ok());
}

TEST_F(HttpServerTest, ADroppedConnectionGetsNoReplyAtAll)
{
    // dropConnection closes the socket without writing a reply, which the client sees as
    // NetworkConnectionLost with status 0.
    server.route("GET", "/drop", [](const HttpServerRequest&, HttpServerResponse& res) { res.dropConnection = true; });
    server.route("GET", "/ok", [](const HttpServerRequest&, HttpServerResponse& res) { res.setContent("ok", "text/plain"); });
    start();
    auto reply = fetch("GET", "/drop");
    ASSERT_TRUE(reply.error);
    EXPECT_EQ(reply.error->code, NetErrorCode::NetworkConnectionLost);
    EXPECT_EQ(reply.statusCode, 0);
    EXPECT_EQ(fetch("GET", "/ok").body, "ok");
}

TEST_F(HttpServerTest, StopEndsIdleConnectionsWithinTheKeepAliveTimeAndTheServerCanStartAgain)
{
    server.route("GET", "/ok", [](const HttpServerRequest&, HttpServerResponse& res) { res.setContent("ok", "text/plain"); });
    start();
    // A raw keep-alive connection that stays idle after its request.
    TcpClient idle;
    ASSERT_TRUE(idle.connect("127.0.0.1", server.port()).ok());
    // An HTTP/1.1 request without "Connection: close" keeps the connection open after the reply.
    ASSERT_TRUE(idle.write("GET /ok HTTP/1.1\r\nHost: x\r\n\r\n").ok());
    auto head = idle.readSome(Seconds(5));
    ASSERT_TRUE(head.ok());
    // rfind at position 0 checks that the reply starts with the 200 status line.
    EXPECT_EQ(head->rfind("HTTP/1.1 200", 0), 0u);

    auto port = server.port();
    auto began = std::chrono::steady_clock::now();
    server.stop();
    // Stop ends idle connections instead of waiting on them: the 1900 ms bound allows the
    // keep-alive period plus slack.
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::milliseconds(1900)); // keep-alive: 1 s
    EXPECT_FALSE(server.isRunning());
    // The server side closes the raw connection, which the client sees as end of stream.
    EXPECT_TRUE(idle.waitForClose(Seconds(2)));

    // The same port is free again at once (SO_REUSEADDR).
    auto restarted = server.start("127.0.0.1", port);
    // Restarting on the same port shows that stop released the listening socket.
    ASSERT_TRUE(restarted.ok()) << restarted.error().reason;
    EXPECT_EQ(fetch("GET", "/ok").body, "ok");
}

} // namespace
