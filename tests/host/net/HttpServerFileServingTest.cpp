// The file-serving engine: what it refuses, how it treats peers that take their time, and how it stops.
#include "host/foundation/AppEnvironment.h"
#include "host/net/HttpServer.h"
#include "host/net/SocketSupport.h"
#include "host/net/TcpClient.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <fstream>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

using namespace host::net;
using host::Seconds;

namespace {

// Every case on both of the engine's threading models: a pool of event loops (4) and a thread per
// connection (0).
class HttpServerFileServingTest : public ::testing::TestWithParam<int> {
protected:
    host::ScopedAppEnvironment env;
    std::atomic<int> handled{0};
    std::unique_ptr<HttpServer> server;

    void start(HttpServer::Options options = {})
    {
        options.name = "file-serving-test";
        options.threads = GetParam();
        server = std::make_unique<HttpServer>(HttpServerEngine::FileServing, options);
        server->route("*", ".*", [this](const HttpServerRequest& req, HttpServerResponse& res) {
            ++handled;
            res.setContent("path " + req.path, "text/plain");
        });
        auto port = server->start("127.0.0.1", 0);
        ASSERT_TRUE(port.ok()) << port.error().reason;
    }

    std::string exchange(TcpClient& client, const std::string& request)
    {
        EXPECT_TRUE(client.write(request).ok());
        std::string all;
        while (all.find("\r\n\r\n") == std::string::npos) {
            auto piece = client.readSome(Seconds(5));
            if (!piece)
                break;
            all += *piece;
        }
        return all;
    }

    // A server (not yet started) whose route answers with a file of these bytes, sent from an open
    // descriptor as the file server's handler does.
    void serveFile(const std::string& route, const std::string& name, const std::string& data, const char* contentType,
                   HttpServer::Options options = {})
    {
        auto path = env.container().tmp() / name;
        std::ofstream(path, std::ios::binary) << data;
        options.threads = GetParam();
        server = std::make_unique<HttpServer>(HttpServerEngine::FileServing, options);
        server->route("GET", route, [path, contentType](const HttpServerRequest&, HttpServerResponse& res) {
            res.setOpenFile(::open(path.c_str(), O_RDONLY | O_CLOEXEC), contentType);
        });
    }

    // One response whose body has a known length: its head (through the blank line) and its body,
    // all that arrived. Both empty when the connection failed or ended first (a failure is added).
    struct Response {
        std::string head;
        std::string body;
    };
    Response readResponse(TcpClient& client, std::size_t bodySize)
    {
        std::string all;
        std::size_t headerEnd = std::string::npos;
        while (headerEnd == std::string::npos || all.size() < headerEnd + 4 + bodySize) {
            auto piece = client.readSome(Seconds(10));
            if (!piece.ok()) {
                ADD_FAILURE() << all.size() << " bytes: " << piece.error().reason;
                return {};
            }
            all += *piece;
            if (headerEnd == std::string::npos)
                headerEnd = all.find("\r\n\r\n");
        }
        return {all.substr(0, headerEnd + 4), all.substr(headerEnd + 4)};
    }
};

TEST_P(HttpServerFileServingTest, OtherMethodsThanGetAndHeadAre405WithoutTheHandler)
{
    start();
    for (const char* method : {"POST", "PUT", "DELETE", "OPTIONS", "PATCH", "BREW"}) {
        SCOPED_TRACE(method);
        TcpClient client;
        ASSERT_TRUE(client.connect("127.0.0.1", server->port()).ok());
        auto reply = exchange(client, std::string(method) + " /x HTTP/1.1\r\nHost: a\r\nContent-Length: 2\r\n\r\nhi");
        EXPECT_EQ(reply.rfind("HTTP/1.1 405", 0), 0u) << reply;
        EXPECT_NE(reply.find("Allow: GET, HEAD"), std::string::npos) << reply;
        EXPECT_TRUE(client.waitForClose(Seconds(5)));
    }
    EXPECT_EQ(handled, 0);
    TcpClient client;
    ASSERT_TRUE(client.connect("127.0.0.1", server->port()).ok());
    EXPECT_EQ(exchange(client, "GET /%41b HTTP/1.1\r\nHost: a\r\n\r\n").rfind("HTTP/1.1 200", 0), 0u);
    EXPECT_EQ(handled, 1);
}

// A 64 MiB upload is answered at once and never read: the connection closes under it, and what the
// peer manages to push is what the socket buffers hold, not the body.
TEST_P(HttpServerFileServingTest, ALargeBodyIsNeverRead)
{
    start();
    constexpr std::size_t kBody = 64u * 1024 * 1024;
    struct Case {
        const char* method;
        const char* status;
    };
    for (const Case c : {Case{"POST", "HTTP/1.1 405"}, Case{"GET", "HTTP/1.1 400"}}) {
        SCOPED_TRACE(c.method);
        TcpClient client;
        ASSERT_TRUE(client.connect("127.0.0.1", server->port()).ok());
        auto reply = exchange(client, std::string(c.method) + " /upload HTTP/1.1\r\nHost: a\r\nContent-Length: " +
                                          std::to_string(kBody) + "\r\n\r\n");
        EXPECT_EQ(reply.rfind(c.status, 0), 0u) << reply;
        std::string chunk(1024 * 1024, 'x');
        std::size_t pushed = 0;
        while (pushed < kBody && client.write(chunk, Seconds(2)).ok())
            pushed += chunk.size();
        EXPECT_LT(pushed, kBody / 4);
    }
    EXPECT_EQ(handled, 0);
    // The server is none the worse for it.
    TcpClient next;
    ASSERT_TRUE(next.connect("127.0.0.1", server->port()).ok());
    EXPECT_EQ(exchange(next, "GET /after HTTP/1.1\r\nHost: a\r\n\r\n").rfind("HTTP/1.1 200", 0), 0u);
}

TEST_P(HttpServerFileServingTest, ARequestThatDoesNotArriveWholeInTimeIsCutOff)
{
    HttpServer::Options options;
    options.requestDeadlineSeconds = 0.3;
    start(options);
    TcpClient trickle;
    ASSERT_TRUE(trickle.connect("127.0.0.1", server->port()).ok());
    auto began = std::chrono::steady_clock::now();
    ASSERT_TRUE(trickle.write("GET /slow HTTP/1.1\r\nHost: a\r\n").ok());
    // Meanwhile a whole request is answered, and the connection it came on stays for the next one.
    TcpClient prompt;
    ASSERT_TRUE(prompt.connect("127.0.0.1", server->port()).ok());
    EXPECT_EQ(exchange(prompt, "GET /a HTTP/1.1\r\nHost: a\r\n\r\n").rfind("HTTP/1.1 200", 0), 0u);
    EXPECT_TRUE(trickle.waitForClose(Seconds(5)));
    auto took = std::chrono::steady_clock::now() - began;
    EXPECT_GE(took, std::chrono::milliseconds(290));
    EXPECT_LT(took, std::chrono::seconds(3));
    EXPECT_EQ(handled, 1);
}

// Answers and downloads one after another on one kept-alive connection, with no cap on their number.
TEST_P(HttpServerFileServingTest, FilesFollowOneAnotherOnAKeptAliveConnection)
{
    std::string data(3 * 1024 * 1024 + 5, 'v');
    serveFile("/clip", "clip.mp4", data, "video/mp4");
    server->route("GET", "/small", [&](const HttpServerRequest&, HttpServerResponse& res) { res.setContent("s", "text/plain"); });
    ASSERT_TRUE(server->start("127.0.0.1", 0).ok());
    TcpClient client;
    ASSERT_TRUE(client.connect("127.0.0.1", server->port()).ok());
    for (int i = 0; i < 3; ++i) {
        auto reply = exchange(client, "GET /small HTTP/1.1\r\nHost: a\r\n\r\n");
        EXPECT_EQ(reply.rfind("HTTP/1.1 200", 0), 0u) << reply;
        EXPECT_EQ(reply.find("Connection: close"), std::string::npos) << reply;
    }
    for (int round = 0; round < 120; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(client.write("GET /clip HTTP/1.1\r\nHost: a\r\n\r\n").ok());
        auto reply = readResponse(client, data.size());
        ASSERT_EQ(reply.body.size(), data.size());
        EXPECT_EQ(reply.head.rfind("HTTP/1.1 200", 0), 0u);
    }
}

// A station on this host is served without pacing, whatever congestion control the system prefers:
// the server's end of a loopback connection runs Reno.
TEST_P(HttpServerFileServingTest, ALoopbackPeerIsNotPaced)
{
    start();
    TcpClient client;
    ASSERT_TRUE(client.connect("127.0.0.1", server->port()).ok());
    auto reply = exchange(client, "GET /a HTTP/1.1\r\nHost: a\r\n\r\n");
    ASSERT_EQ(reply.rfind("HTTP/1.1 200", 0), 0u) << reply;
    // The server's socket is this process's connected socket on the server's port.
    std::vector<std::string> congestion;
    host::net::detail::forEachConnectedSocket([&](int fd, const host::net::detail::SocketAddress& local, const host::net::detail::SocketAddress&) {
        if (local.port != server->port())
            return;
        char name[16] = {};
        socklen_t length = sizeof name;
        if (::getsockopt(fd, IPPROTO_TCP, TCP_CONGESTION, name, &length) == 0)
            congestion.emplace_back(name, strnlen(name, length));
    });
    EXPECT_EQ(congestion, std::vector<std::string>{"reno"});
}

// Nothing of a response waits once it is complete: small files (the whole body less than a
// segment) and the heads of HEAD requests, one after another on a kept-alive connection, each come
// at once. Were the last bytes held back until the system lets them go (200 ms), these 40 answers
// would take 8 s.
TEST_P(HttpServerFileServingTest, SmallFilesAndHeadsComeAtOnceOnAKeptAliveConnection)
{
    const std::string data(300, 'j');
    serveFile("/tiny", "tiny.jpg", data, "image/jpeg");
    ASSERT_TRUE(server->start("127.0.0.1", 0).ok());
    TcpClient client;
    ASSERT_TRUE(client.connect("127.0.0.1", server->port()).ok());
    auto began = std::chrono::steady_clock::now();
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        const bool head = round % 2 == 1;
        ASSERT_TRUE(client.write(std::string(head ? "HEAD" : "GET") + " /tiny HTTP/1.1\r\nHost: a\r\n\r\n").ok());
        auto reply = readResponse(client, head ? 0 : data.size());
        EXPECT_EQ(reply.head.rfind("HTTP/1.1 200", 0), 0u);
        EXPECT_NE(reply.head.find("Content-Length: 300"), std::string::npos) << reply.head;
        EXPECT_EQ(reply.body, head ? "" : data);
    }
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(2));
}

// Small files leave from memory while the memory they hold stays within a budget, and from their
// descriptor beyond it: 24 peers ask for a file of 1.5 MiB at once and read nothing until all have
// asked, so some answers wait in memory and the rest on their descriptors; every peer gets the
// file byte for byte, in two rounds on the same connections. The peers are read one after another,
// so a connection answered early waits for its second request as long as reading all the others
// takes (longer than the request deadline on a slow build): the deadline is off here.
TEST_P(HttpServerFileServingTest, ManySmallFilesAtOnceComeWholeWithinAndBeyondTheMemoryBudget)
{
    std::string data(1536 * 1024, '\0');
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>(i * 131 % 251);
    HttpServer::Options options;
    options.requestDeadlineSeconds = 0;
    serveFile("/photo", "photo.jpg", data, "image/jpeg", options);
    ASSERT_TRUE(server->start("127.0.0.1", 0).ok());
    std::vector<std::unique_ptr<TcpClient>> peers;
    for (int i = 0; i < 24; ++i) {
        peers.push_back(std::make_unique<TcpClient>());
        ASSERT_TRUE(peers.back()->connect("127.0.0.1", server->port()).ok());
    }
    for (int round = 0; round < 2; ++round) {
        for (auto& peer : peers)
            ASSERT_TRUE(peer->write("GET /photo HTTP/1.1\r\nHost: a\r\n\r\n").ok());
        for (std::size_t p = 0; p < peers.size(); ++p) {
            SCOPED_TRACE(testing::Message() << "round " << round << ", peer " << p);
            auto reply = readResponse(*peers[p], data.size());
            EXPECT_EQ(reply.head.rfind("HTTP/1.1 200", 0), 0u);
            EXPECT_TRUE(reply.body == data) << reply.body.size() << " bytes";
        }
    }
}

TEST_P(HttpServerFileServingTest, StopClosesKeptAliveConnectionsAtOnceAndThePortIsFreeAgain)
{
    start();
    TcpClient idle;
    ASSERT_TRUE(idle.connect("127.0.0.1", server->port()).ok());
    EXPECT_EQ(exchange(idle, "GET /ok HTTP/1.1\r\nHost: x\r\n\r\n").rfind("HTTP/1.1 200", 0), 0u);
    auto port = server->port();
    auto began = std::chrono::steady_clock::now();
    server->stop();
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::milliseconds(300));
    EXPECT_FALSE(server->isRunning());
    EXPECT_TRUE(idle.waitForClose(Seconds(2)));

    auto restarted = server->start("127.0.0.1", port);
    ASSERT_TRUE(restarted.ok()) << restarted.error().reason;
    HttpServer second(HttpServerEngine::FileServing);
    auto busy = second.start("127.0.0.1", port);
    ASSERT_FALSE(busy.ok());
    EXPECT_NE(busy.error().reason.find(std::to_string(port)), std::string::npos);
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Threading, HttpServerFileServingTest, ::testing::Values(4, 0),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return info.param > 0 ? std::string("EventLoops") : std::string("ThreadPerConnection");
                         });
