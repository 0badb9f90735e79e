/*
 * Exercises the station file server end to end: ZQFileManager::saveFile writes bytes under the
 * documents folder's RoboticFile directory and returns a relative name, and the shared
 * ZQRoboticServer serves those names over HTTP on loopback. Each fixture test runs inside a fresh
 * ScopedAppEnvironment and starts the shared server on an ephemeral port through startedServer. It
 * then talks to the server with rawRequest, which sends one request per connection and parses the
 * reply by hand. The tests cover file naming, method refusal, path escapes and links, restarts by
 * setup and by the periodic self-check, and slow peers. A last test checks the text repair of
 * ZQDataCategory.
 */
#include "StationTestSupport.h"

#include "app/station/ZQDataCategory.h"
#include "app/station/ZQFileManager.h"
#include "app/station/ZQRoboticServer.h"
#include "host/net/TcpClient.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <fstream>
#include <thread>

using host::Seconds;

namespace {

// Status, header block and body of one HTTP reply; status stays 0 when the reply is shorter than a
// status line or has no blank line ending its headers.
struct RawReply {
    int status = 0;
    std::string headers;
    std::string body;
};

// One request on a fresh connection, exactly as written (no client-side path normalisation).
RawReply rawRequest(std::uint16_t port, const std::string& method, const std::string& target)
{
    host::net::TcpClient client;
    EXPECT_TRUE(client.connect("127.0.0.1", port).ok());
    // Connection: close makes the server end the stream after one reply, which is what ends the
    // read loop below.
    std::string request = method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n";
    // A POST carries a two-byte body so that the server has a body to refuse before reading it;
    // other methods send none.
    if (method == "POST")
        request += "Content-Length: 2\r\n\r\nhi";
    else
        request += "\r\n";
    EXPECT_TRUE(client.write(request).ok());
    std::string all;
    // Reads until readSome yields no value, when the peer closes or after 5 s of silence, so the
    // reply is only complete once the server closes.
    for (;;) {
        auto piece = client.readSome(Seconds(5));
        if (!piece)
            break;
        all += *piece;
    }
    RawReply reply;
    auto headerEnd = all.find("\r\n\r\n");
    // Twelve bytes are the least that hold the three status digits at offset 9 of a status line
    // such as "HTTP/1.1 200".
    if (headerEnd == std::string::npos || all.size() < 12)
        return reply;
    // Characters 9 to 11 are the status digits: "HTTP/1.1 404 Not Found" gives 404.
    reply.status = std::stoi(all.substr(9, 3));
    reply.headers = all.substr(0, headerEnd);
    // The body is everything after the blank line, regardless of Content-Length, so a HEAD reply
    // yields an empty body.
    reply.body = all.substr(headerEnd + 4);
    return reply;
}

void writeFile(const std::filesystem::path& path, const std::string& data)
{
    // Parent folders are made first so tests can place files in folders the server has not created
    // yet.
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << data;
}

class RoboticFileServerTest : public ::testing::Test {
protected:
    host::ScopedAppEnvironment env;

    ZQRoboticServer& startedServer()
    {
        auto& server = ZQRoboticServer::sharedServer();
        // Set before setup so the test listens on a free port and leaves the fixed port to
        // RoboticFixedPortTest.
        server.setUsesEphemeralPort(true);
        server.setup();
        EXPECT_TRUE(server.httpServer()->isRunning());
        return server;
    }
    // Read anew on each call because restarts may replace the listener; tests compare it before
    // and after.
    std::uint16_t port() { return ZQRoboticServer::sharedServer().httpServer()->port(); }
};

TEST_F(RoboticFileServerTest, SaveFileCreatesTheFolderAndNamesFilesByTheMillisecond)
{
    auto folder = env.container().documents() / "RoboticFile";
    // The folder must not exist yet: the first saveFile is expected to create it.
    ASSERT_FALSE(std::filesystem::exists(folder));
    // The environment's clock stands still, so this millisecond count is the one saveFile sees.
    auto millis = static_cast<std::int64_t>(env.env().clock().secondsSince1970() * 1000);
    auto first = ZQFileManager::saveFile("jpeg bytes", "jpg");
    ASSERT_TRUE(first);
    EXPECT_EQ(*first, "RoboticFile/" + std::to_string(millis) + ".jpg");
    // The clock stands still: a second file in the same millisecond gets the next number.
    auto second = ZQFileManager::saveFile("other bytes", "jpg");
    ASSERT_TRUE(second);
    EXPECT_EQ(*second, "RoboticFile/" + std::to_string(millis + 1) + ".jpg");
    std::ifstream in(env.container().documents() / *first, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "jpeg bytes");
    // A suffix cannot carry a path.
    auto odd = ZQFileManager::saveFile("x", "../wav");
    ASSERT_TRUE(odd);
    // The name still begins with the folder, so the "../" in the suffix does not lift the file
    // out, and the extension stays "wav".
    EXPECT_EQ(odd->rfind("RoboticFile/", 0), 0u);
    EXPECT_TRUE(odd->ends_with(".wav"));
    // A name prefix leads the number, and cannot carry a path either.
    auto named = ZQFileManager::saveFile("clip", "mp4", "main_camera");
    ASSERT_TRUE(named);
    EXPECT_EQ(*named, "RoboticFile/main_camera_" + std::to_string(millis) + ".mp4");
    // Only the last part of the prefix, "x", is kept, so the file still lands in the folder.
    auto climbing = ZQFileManager::saveFile("clip", "mp4", "../x");
    ASSERT_TRUE(climbing);
    EXPECT_EQ(*climbing, "RoboticFile/x_" + std::to_string(millis) + ".mp4");
    // No server is started here: stationFileURL builds a plain HTTP link with port 10125 followed
    // by the relative name.
    EXPECT_EQ(ZQFileManager::stationFileURL(*first).rfind("http://", 0), 0u);
    EXPECT_NE(ZQFileManager::stationFileURL(*first).find(":10125/" + *first), std::string::npos);
}

TEST_F(RoboticFileServerTest, ServesStationFilesToGetAndHeadAndRefusesOtherMethods)
{
    startedServer();
    // Eleven bytes including a NUL and bytes that are not text, so the comparison proves the file
    // is served byte for byte at its full length.
    auto saved = ZQFileManager::saveFile(std::string("\xFF\xD8jpeg\0data", 11), "jpg");
    ASSERT_TRUE(saved);
    auto reply = rawRequest(port(), "GET", "/" + *saved);
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body, std::string("\xFF\xD8jpeg\0data", 11));
    // The content type follows from the jpg extension.
    EXPECT_NE(reply.headers.find("image/jpeg"), std::string::npos);
    // HEAD gives the same length header as GET but no body.
    auto head = rawRequest(port(), "HEAD", "/" + *saved);
    EXPECT_EQ(head.status, 200);
    EXPECT_TRUE(head.body.empty());
    EXPECT_NE(head.headers.find("Content-Length: 11"), std::string::npos);
    // A station only downloads: anything else is refused before its body is read.
    for (const char* method : {"POST", "PUT", "DELETE"}) {
        SCOPED_TRACE(method);
        auto refused = rawRequest(port(), method, "/" + *saved);
        // Each method gets 405, and the body never carries the file's contents.
        EXPECT_EQ(refused.status, 405);
        EXPECT_EQ(refused.body.find("jpeg"), std::string::npos);
    }
    // Percent-encoded names are decoded once.
    writeFile(env.container().documents() / "RoboticFile" / "a b.wav", "wav");
    // The space arrives as %20 and is decoded once to find "a b.wav".
    EXPECT_EQ(rawRequest(port(), "GET", "/RoboticFile/a%20b.wav").body, "wav");
}

TEST_F(RoboticFileServerTest, MissesAndEscapesAreNotFound)
{
    startedServer();
    auto docs = env.container().documents();
    // secret.txt lies outside RoboticFile; every case below also checks that its text never
    // appears in a body.
    writeFile(docs / "secret.txt", "secret");
    writeFile(docs / "RoboticFile" / "inside.jpg", "inside");
    std::filesystem::create_directories(docs / "RoboticFile" / "sub");
    // escape.jpg is a link inside the folder leading out of it, alias.jpg a link that stays
    // inside; only the second is served.
    std::filesystem::create_symlink(docs / "secret.txt", docs / "RoboticFile" / "escape.jpg");
    std::filesystem::create_symlink(docs / "RoboticFile" / "inside.jpg", docs / "RoboticFile" / "alias.jpg");
    std::filesystem::create_directories(docs / "Other");
    writeFile(docs / "Other" / "x.jpg", "x");
    // Opening a pipe for reading would wait for a writer that never comes.
    ASSERT_EQ(::mkfifo((docs / "RoboticFile" / "pipe.mp4").c_str(), 0600), 0);

    struct Case {
        const char* target;
        int status;
    };
    // Only regular files reached inside RoboticFile are served: dot segments, links out, folders,
    // the pipe, other folders, NUL bytes and encoded slashes or dots give 404, and a malformed
    // escape gives 400. Doubled slashes, a query string and an encoded ordinary letter still reach
    // inside.jpg.
    const Case cases[] = {
        {"/RoboticFile/inside.jpg", 200},
        {"/RoboticFile//inside.jpg", 200},
        {"/RoboticFile/alias.jpg", 200},
        {"/RoboticFile/nothing.jpg", 404},
        {"/fakeFileName", 404},
        {"/secret.txt", 404},
        {"/Other/x.jpg", 404},
        {"/RoboticFile/../secret.txt", 404},
        {"/RoboticFile/%2e%2e/secret.txt", 404},
        {"/RoboticFile/..%2fsecret.txt", 404},
        {"/RoboticFile/./inside.jpg", 404},
        {"/RoboticFile/escape.jpg", 404},
        {"/RoboticFile/sub", 404},
        {"/RoboticFile/pipe.mp4", 404},
        {"/RoboticFile/", 404},
        {"/RoboticFile", 404},
        {"/", 404},
        {"/etc/passwd", 404},
        {"/RoboticFile/..\\secret.txt", 404},
        {"/RoboticFile/%2E%2E/%2e%2e/secret.txt", 404},
        {"/RoboticFile/inside.jpg%00.png", 404},
        {"/RoboticFile/%00", 404},
        {"/RoboticFile/inside.jpg/..", 404},
        {"/RoboticFile/%2Fsecret.txt", 404},
        {"/RoboticFile/%zz", 400},
        {"/RoboticFile/inside.jpg?x=../../secret.txt", 200},
        {"//RoboticFile/inside.jpg", 200},
        {"/%52oboticFile/inside.jpg", 200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        auto reply = rawRequest(port(), "GET", c.target);
        EXPECT_EQ(reply.status, c.status);
        // Checked for every case, served or refused, so that no error page shows the secret text
        // either.
        EXPECT_EQ(reply.body.find("secret"), std::string::npos);
    }
}

TEST_F(RoboticFileServerTest, ASecondSetupLeavesTheRunningServerAlone)
{
    auto& server = startedServer();
    auto http = server.httpServer();
    auto p = port();
    // A setup on a running server keeps the same HTTP server object, still running, on the same
    // port.
    server.setup();
    EXPECT_EQ(server.httpServer(), http);
    EXPECT_TRUE(http->isRunning());
    EXPECT_EQ(port(), p);
    // Stopped, the next setup starts it again on the same port.
    http->stop();
    server.setup();
    EXPECT_TRUE(http->isRunning());
    EXPECT_EQ(port(), p);
}

// Hands self-check results from the observer to the test thread in arrival order; each item is
// either nullopt, meaning the check got an answer, or the error it met.
class CheckMailbox {
public:
    void put(std::optional<host::Error> error)
    {
        std::lock_guard lock(m_mutex);
        m_items.push_back(std::move(error));
        m_cv.notify_all();
    }
    // An empty outer optional means nothing arrived within 10 s; otherwise it holds the item, so a
    // healthy check is a present value holding nullopt.
    std::optional<std::optional<host::Error>> take()
    {
        std::unique_lock lock(m_mutex);
        if (!m_cv.wait_for(lock, std::chrono::seconds(10), [&] { return !m_items.empty(); }))
            return std::nullopt;
        // The item is copied before the front is erased; the vector serves as a first-in,
        // first-out queue.
        auto item = m_items.front();
        m_items.erase(m_items.begin());
        return item;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::vector<std::optional<host::Error>> m_items;
};

TEST_F(RoboticFileServerTest, TheSelfCheckRestartsAServerThatStoppedListening)
{
    auto& server = startedServer();
    CheckMailbox checks;
    // The observer only stores the result in the locked mailbox; the assertions run on the test
    // thread after take.
    server.setCheckObserver([&](const std::optional<host::Error>& error) { checks.put(error); });
    auto p = port();

    // Healthy: the check file is not found, which counts as an answer.
    env.advance(Seconds(10));
    // take waits up to 10 s for the result that follows the 10 s clock advance.
    auto healthy = checks.take();
    ASSERT_TRUE(healthy);
    EXPECT_FALSE(healthy->has_value());

    // The system stopped the server while the application was away.
    server.httpServer()->stop();
    env.advance(Seconds(10));
    auto failed = checks.take();
    ASSERT_TRUE(failed);
    ASSERT_TRUE(failed->has_value());
    // The failed check reports code -1004, and by the time the result arrives the server is
    // running again on the same port.
    EXPECT_EQ((*failed)->code, -1004);
    EXPECT_TRUE(server.httpServer()->isRunning());
    EXPECT_EQ(port(), p);
    auto saved = ZQFileManager::saveFile("after restart", "jpg");
    // A file saved after the restart is served, so the restarted server reads the same folder.
    EXPECT_EQ(rawRequest(port(), "GET", "/" + *saved).body, "after restart");

    // And the loop goes on.
    env.advance(Seconds(10));
    auto next = checks.take();
    ASSERT_TRUE(next);
    EXPECT_FALSE(next->has_value());
}

// Names under the folder are swapped for links that lead out of it, and back, while requests run:
// whatever moment a request meets, it gets the file inside or not found, never the file outside.
TEST_F(RoboticFileServerTest, ALinkSwappedInDuringRequestsIsNeverFollowed)
{
    startedServer();
    auto docs = env.container().documents();
    auto folder = docs / "RoboticFile";
    // "swap.alt" links to a file outside and "dir.alt" to the folder holding it; the thread below
    // keeps exchanging them with the real names.
    writeFile(docs / "Outside" / "x.jpg", "secret outside");
    writeFile(folder / "swap.jpg", "inside file");
    std::filesystem::create_symlink(docs / "Outside" / "x.jpg", folder / "swap.alt");
    writeFile(folder / "dir" / "x.jpg", "inside dir");
    std::filesystem::create_symlink(docs / "Outside", folder / "dir.alt");

    std::atomic<bool> done{false};
    std::atomic<int> swaps{0};
    // Swaps run nonstop on their own thread while the main thread sends 300 rounds of two
    // requests.
    std::thread swapper([&] {
        while (!done) {
            // Atomic exchanges: the names always exist, as a file or folder or as a link.
            ::renameat2(AT_FDCWD, (folder / "swap.jpg").c_str(), AT_FDCWD, (folder / "swap.alt").c_str(), RENAME_EXCHANGE);
            ::renameat2(AT_FDCWD, (folder / "dir").c_str(), AT_FDCWD, (folder / "dir.alt").c_str(), RENAME_EXCHANGE);
            ++swaps;
        }
    });
    int served = 0;
    int refused = 0;
    for (int i = 0; i < 300; ++i) {
        for (const char* target : {"/RoboticFile/swap.jpg", "/RoboticFile/dir/x.jpg"}) {
            auto reply = rawRequest(port(), "GET", target);
            // Whatever the timing, no body holds the outside text; a 200 body must start with
            // "inside", and any other status must be 404.
            EXPECT_EQ(reply.body.find("secret"), std::string::npos) << target;
            if (reply.status == 200) {
                EXPECT_EQ(reply.body.rfind("inside", 0), 0u) << target;
                ++served;
            } else {
                EXPECT_EQ(reply.status, 404) << target;
                ++refused;
            }
        }
    }
    done = true;
    swapper.join();
    // At least one swap must have happened for the race to have been tried; 600 is 300 rounds of
    // two targets.
    EXPECT_GT(swaps, 0);
    EXPECT_EQ(served + refused, 600);
}

// Peers that connect and say nothing, and peers that ask for a large file and never read it, hold
// up nobody: another station's download goes through meanwhile.
TEST_F(RoboticFileServerTest, SlowAndSilentPeersDoNotHoldUpADownload)
{
    startedServer();
    // 24 MB is far more than socket buffers hold, so peers that never read leave the server with
    // data it cannot send.
    std::string data(24 * 1024 * 1024, '\0');
    // A pattern that varies along the buffer makes any lost or misplaced chunk show in the
    // comparison below.
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>(i * 131 % 251);
    auto saved = ZQFileManager::saveFile(data, "mp4");
    ASSERT_TRUE(saved);

    std::vector<std::unique_ptr<host::net::TcpClient>> peers;
    // Sixteen peers: even ones ask for the large file and never read, odd ones send part of a
    // request line and stop.
    for (int i = 0; i < 16; ++i) {
        auto peer = std::make_unique<host::net::TcpClient>();
        ASSERT_TRUE(peer->connect("127.0.0.1", port()).ok());
        if (i % 2 == 0)
            ASSERT_TRUE(peer->write("GET /" + *saved + " HTTP/1.1\r\nHost: a\r\n\r\n").ok());
        else
            ASSERT_TRUE(peer->write("GET /RoboticFile/").ok());
        peers.push_back(std::move(peer));
    }

    auto began = std::chrono::steady_clock::now();
    host::net::TcpClient station;
    ASSERT_TRUE(station.connect("127.0.0.1", port()).ok());
    ASSERT_TRUE(station.write("GET /" + *saved + " HTTP/1.1\r\nHost: a\r\n\r\n").ok());
    std::string all;
    std::size_t headerEnd = std::string::npos;
    // Reads until the header end is known and the full body after it has arrived; every read must
    // succeed within 10 s.
    while (headerEnd == std::string::npos || all.size() < headerEnd + 4 + data.size()) {
        auto piece = station.readSome(Seconds(10));
        ASSERT_TRUE(piece.ok()) << all.size() << " bytes so far";
        all += *piece;
        if (headerEnd == std::string::npos)
            headerEnd = all.find("\r\n\r\n");
    }
    // The whole download must take under 10 s despite the sixteen peers.
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(10));
    EXPECT_EQ(all.rfind("HTTP/1.1 200", 0), 0u);
    EXPECT_TRUE(all.compare(headerEnd + 4, std::string::npos, data) == 0);
    // The server stops at once, slow peers or not: far sooner than the 10 s request deadline or the
    // 30 s idle time-out it would otherwise wait out (its seventeen threads may take a while to be
    // scheduled on a loaded machine: over a second was seen beside a full suite).
    auto stopping = std::chrono::steady_clock::now();
    ZQRoboticServer::sharedServer().httpServer()->stop();
    EXPECT_LT(std::chrono::steady_clock::now() - stopping, std::chrono::seconds(3));
}

// On the real file-server port (run alone, never beside another test).
TEST(RoboticFixedPortTest, ServesOnPort10125ByDefault)
{
    // Not a fixture test: setUsesEphemeralPort is never called, so setup listens on port 10125 and
    // the check URL names that port.
    host::ScopedAppEnvironment env;
    auto& server = ZQRoboticServer::sharedServer();
    server.setup();
    ASSERT_TRUE(server.httpServer()->isRunning());
    EXPECT_EQ(server.httpServer()->listeningPort(), 10125);
    EXPECT_EQ(server.checkURL(), "http://127.0.0.1:10125/fakeFileName");
    auto saved = ZQFileManager::saveFile("fixed", "wav");
    ASSERT_TRUE(saved);
    auto reply = rawRequest(10125, "GET", "/" + *saved);
    EXPECT_EQ(reply.body, "fixed");
    // The wav extension gives an audio/wav content type.
    EXPECT_NE(reply.headers.find("audio/wav"), std::string::npos);
}

TEST(ZQDataCategoryTest, RepairsBytesThatAreNotText)
{
    struct Case {
        std::string in;
        std::string out;
    };
    // Bytes that do not form valid text, and control characters other than tab, line feed and
    // carriage return, become the replacement sequence, one per offending byte, as the counts in
    // the expected strings show; valid sequences pass unchanged.
    const Case cases[] = {
        {"a\xFF" "b", "a\xEF\xBF\xBD" "b"},
        {"a\xF4\x8F\xBF\xBF", "a\xF4\x8F\xBF\xBF"},
        {"a\x07" "b", "a\xEF\xBF\xBD" "b"},
        {"tab\tlf\ncr\r", "tab\tlf\ncr\r"},
        {"\x7F", "\xEF\xBF\xBD"},
        {"\x80", "\xEF\xBF\xBD"},
        {"\xC3\xA9", "\xC3\xA9"},
        {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"\xE0\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"\xE4\xB8\xAD\xE6\x96\x87", "\xE4\xB8\xAD\xE6\x96\x87"},
        {"\xE4\xB8", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
        {"\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {std::string("a\0b", 3), "a\xEF\xBF\xBD" "b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        // UTF8Data and zq_utf8String must agree on every case.
        EXPECT_EQ(UTF8Data(c.in), c.out);
        EXPECT_EQ(zq_utf8String(c.in), c.out);
    }
}

} // namespace
