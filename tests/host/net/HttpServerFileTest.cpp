/*
 * Checks that HttpServer sends a file as the response body under both engines, either from a path
 * given to setFile or from a descriptor the handler opened and passed to setOpenFile. The test
 * writes a large patterned file and an empty one into the environment's temporary directory. It
 * routes /open/... to the descriptor handler and every other path to the path handler. Each case
 * is fetched with HttpClient and checked for status, body bytes and Content-Length, and a missing
 * path must give 500 with a fixed text body.
 */
#include "host/foundation/AppEnvironment.h"
#include "host/net/HttpClient.h"
#include "host/net/HttpServer.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <fstream>

using namespace host::net;
using host::Seconds;

namespace {

// A file body is streamed from the file: whole, in order, with its length, also past one piece; by
// either engine, from a path or from a descriptor the handler opened.
class HttpServerFileTest : public ::testing::TestWithParam<HttpServerEngine> {};

TEST_P(HttpServerFileTest, ServesFileBodiesWholeAndAnswers500WhenTheFileIsGone)
{
    host::ScopedAppEnvironment env;
    auto dir = env.container().tmp();
    // Three MiB plus 17 bytes, so the length is not a round size and the body goes past one
    // streamed piece.
    std::string large(3 * 1024 * 1024 + 17, '\0');
    // Each byte is i * 7 % 253, a pattern whose period of 253 does not divide any power-of-two
    // size, so a dropped, repeated or reordered chunk changes the bytes.
    for (std::size_t i = 0; i < large.size(); ++i)
        large[i] = static_cast<char>(i * 7 % 253);
    std::ofstream(dir / "large.bin", std::ios::binary) << large;
    // Opening and flushing an ofstream creates a zero-length file.
    std::ofstream(dir / "empty.bin", std::ios::binary).flush();

    HttpServer server(GetParam());
    // Registered before the catch-all "/(.+)" route, which would also match these paths.
    server.route("GET", "/open/(.+)", [dir](const HttpServerRequest& req, HttpServerResponse& res) {
        int fd = ::open((dir / req.matches[1]).c_str(), O_RDONLY | O_CLOEXEC);
        // A failed open answers 404 and sets no file.
        if (fd < 0) {
            res.status = 404;
            return;
        }
        res.setOpenFile(fd, "application/octet-stream");
    });
    server.route("GET", "/(.+)", [dir](const HttpServerRequest& req, HttpServerResponse& res) {
        res.setFile(dir / req.matches[1], "application/octet-stream");
    });
    ASSERT_TRUE(server.start("127.0.0.1", 0).ok());
    HttpClient client;
    auto fetch = [&](const std::string& method, const std::string& path) {
        std::optional<HttpResponse> out;
        client.send(HttpRequest(method, server.url() + path), [&](const HttpResponse& r) { out = r; });
        // runUntil drives the environment until the reply callback has fired or ten seconds pass;
        // on timeout the default response is returned and the checks below fail.
        EXPECT_TRUE(env.runUntil([&] { return out.has_value(); }, Seconds(10)));
        return out.value_or(HttpResponse{});
    };
    struct Case {
        std::string method, path;
        long status;
        std::string body;
        std::string length;
    };
    // HEAD rows expect the same Content-Length as GET with an empty body; the missing-file row has
    // an empty length, so its header is not checked.
    const Case cases[] = {
        {"GET", "/large.bin", 200, large, std::to_string(large.size())},
        {"HEAD", "/large.bin", 200, "", std::to_string(large.size())},
        {"GET", "/empty.bin", 200, "", "0"},
        {"GET", "/missing.bin", 500, "cannot read the file", ""},
        {"GET", "/open/large.bin", 200, large, std::to_string(large.size())},
        {"HEAD", "/open/large.bin", 200, "", std::to_string(large.size())},
        {"GET", "/open/empty.bin", 200, "", "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method + " " + c.path);
        auto reply = fetch(c.method, c.path);
        EXPECT_EQ(reply.statusCode, c.status);
        // EXPECT_TRUE instead of EXPECT_EQ, so a mismatch prints only the size and not megabytes
        // of bytes.
        EXPECT_TRUE(reply.body == c.body) << reply.body.size() << " bytes";
        if (!c.length.empty()) {
            EXPECT_EQ(reply.headers.value("Content-Length"), c.length);
        }
    }
}

// Runs the test once per engine, naming each instance after its engine.
INSTANTIATE_TEST_SUITE_P(Engines, HttpServerFileTest, ::testing::Values(HttpServerEngine::General, HttpServerEngine::FileServing),
                         [](const auto& info) { return info.param == HttpServerEngine::General ? "General" : "FileServing"; });

} // namespace
