/*
 * Drives the station TCP server, ServerSocketManager, through StationClient peers that send framed
 * commands. Each frame is a header carrying command id, serial number, result and body length,
 * optionally followed by a JSON body. Each fixture test runs in a fresh ScopedAppEnvironment with
 * a RecordingDelegate that records commands and connection states; commands reach it on the main
 * loop, which the tests drive with pumpUntil. The tests cover heartbeats and built-in replies,
 * replies sent to every connection, log masking, state order, duplicate serials, framing limits,
 * slow or silent peers, connection caps, shutdown during a handler, peer address filtering and the
 * loopback self-check.
 */
#include "StationTestSupport.h"
#include "tests/support/LogCapture.h"

#include "app/core/Util.h"
#include "host/device/Handset.h"
#include "host/foundation/Bundle.h"
#include "host/net/TcpClient.h"
#include "host/net/TcpServer.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <spdlog/sinks/sink.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <random>
#include <thread>

using namespace stationtest;
using host::Seconds;

namespace {

class ServerSocketManagerTest : public ::testing::Test {
protected:
    host::ScopedAppEnvironment env;
    // A fresh recorder per test; tests that expect commands or states install it with setDelegate.
    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();

    ServerSocketManager& server() { return ServerSocketManager::sharedInstance(); }

    // Runs the main loop until the delegate has n commands.
    bool waitForCommands(std::size_t n)
    {
        // pumpUntil runs the environment's main loop, where the delegate hears commands, so the
        // predicate sees the list grow.
        return pumpUntil(env, [&] { return delegate->commands.size() >= n; });
    }
    bool waitForStates(std::size_t n)
    {
        // Same for connection states; the count includes the state reported when the server starts
        // listening.
        return pumpUntil(env, [&] { return delegate->states.size() >= n; });
    }
};

TEST_F(ServerSocketManagerTest, HeartbeatIsAnsweredWithItsSerialAndTheStampsEvenWhenRepeated)
{
    auto& s = startedServer();
    auto station = connectedStation(s);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        // Heartbeat 10000 with no body and serial 7, sent twice to show that a repeated serial is
        // still answered.
        ASSERT_TRUE(station->send(10000, {}, 7).ok());
        auto reply = station->readFrame();
        ASSERT_TRUE(reply.ok()) << reply.error().reason;
        const auto& h = reply->header;
        // The reply header starts with the marker bytes 0xFF 0xFE, has version 1, type 2, result 1
        // and format 1, and echoes the command id and serial.
        EXPECT_EQ(h.header[0], 0xFF);
        EXPECT_EQ(h.header[1], 0xFE);
        EXPECT_EQ(h.mVersion, 1);
        EXPECT_EQ(h.mType, 2);
        EXPECT_EQ(h.mCommandId, 10000);
        EXPECT_EQ(h.mSerialNo, 7);
        EXPECT_EQ(h.mResult, 1);
        EXPECT_EQ(h.mFormat, 1);
        ASSERT_TRUE(reply->body);
        EXPECT_EQ(h.mLength, static_cast<std::int32_t>(reply->body->size()));
        auto body = bodyOf(*reply);
        ASSERT_TRUE(body.is_object());
        EXPECT_EQ(body.size(), 2u);
        // The clock stands still, so both stamps equal the current time in milliseconds.
        auto now = static_cast<std::int64_t>(env.env().clock().secondsSince1970() * 1000);
        EXPECT_EQ(body["appReceivedDt"].get<std::int64_t>(), now);
        EXPECT_EQ(body["appSentDt"].get<std::int64_t>(), now);
    }
}

TEST_F(ServerSocketManagerTest, WithoutAHandlerEveryOtherCommandGetsResult14)
{
    auto& s = startedServer();
    auto station = connectedStation(s);
    // With no delegate set, each of these ids, including one the server does not know, gets result
    // 14 and a body holding only two keys.
    for (std::int16_t id : {10002, 10003, 10004, 10005, 10007, 10008, 10100, 12345}) {
        SCOPED_TRACE(id);
        auto reply = station->request(id, R"({"type":1})");
        ASSERT_TRUE(reply.ok()) << reply.error().reason;
        EXPECT_EQ(reply->header.mResult, 14);
        auto body = bodyOf(*reply);
        EXPECT_EQ(body.size(), 2u) << *reply->body;
    }
}

TEST_F(ServerSocketManagerTest, CommandsReachTheDelegateOnMainAndItsRepliesGoToEveryStation)
{
    auto& s = startedServer();
    s.setDelegate(delegate);
    // The delegate answers by sending a copy of the command's header with result 1;
    // sendTestResponse goes to every connection, so both a and b must read it.
    delegate->reply = [&](const TestHeader& h, const std::optional<std::string>&) {
        TestHeader reply = h;
        reply.mResult = 1;
        s.sendTestResponse(reply, R"({"type": 4, "data": {"msg": "检测完成"}})");
    };
    auto a = connectedStation(s);
    auto b = connectedStation(s);
    ASSERT_TRUE(waitForStates(3)); // bound, then two stations
    ASSERT_TRUE(a->send(10002, R"({"type":4})", 42).ok());
    ASSERT_TRUE(waitForCommands(1));
    // The delegate is called on the main thread, and header and payload reach it unchanged.
    EXPECT_TRUE(delegate->commands[0].onMainThread);
    EXPECT_EQ(delegate->commands[0].header.mCommandId, 10002);
    EXPECT_EQ(delegate->commands[0].header.mSerialNo, 42);
    EXPECT_EQ(delegate->commands[0].payload, R"({"type":4})");
    for (auto* station : {a.get(), b.get()}) {
        auto reply = station->readReply(10002, 42);
        ASSERT_TRUE(reply.ok()) << reply.error().reason;
        auto body = bodyOf(*reply);
        EXPECT_EQ(body["type"], 4);
        EXPECT_EQ(body["data"]["msg"], "检测完成");
        // The length counts the UTF-8 bytes of the Chinese text.
        EXPECT_EQ(reply->header.mLength, static_cast<std::int32_t>(reply->body->size()));
        EXPECT_NE(reply->body->find("检测完成"), std::string::npos);
    }
}

TEST_F(ServerSocketManagerTest, StationPayloadsAreLoggedWithIdentifiersMaskedAndNoForgedLines)
{
    testsupport::LogCapture log;
    auto& s = startedServer();
    s.setDelegate(delegate);
    delegate->reply = [&](const TestHeader& h, const std::optional<std::string>&) {
        TestHeader reply = h;
        reply.mResult = 1;
        s.sendTestResponse(reply, R"({"data":{"imei":"356789012345686"}})");
    };
    // Stores an IMEI so that status replies carry it; the log must still never show it.
    Util::enSaveForKeyWithStringValue("IMEI", std::string_view("356789012345678"));
    auto station = connectedStation(s);
    // The IMEI command; then a text that is no JSON, with a line of its own inside.
    ASSERT_TRUE(station->send(10003, R"({"imei":"356789012345694","type":1})", 5).ok());
    // A payload that is not JSON, holding a line break, a forged log line and a terminal escape,
    // must reach the log with those characters escaped.
    ASSERT_TRUE(station->send(10002, "oops\n[2026-12-14 10:00:00.000] [I] forged too\x1b[2J", 6).ok());
    ASSERT_TRUE(waitForCommands(2));
    ASSERT_TRUE(station->readReply(10003, 5).ok());
    ASSERT_TRUE(station->readReply(10002, 6).ok());
    auto status = station->request(10001);
    ASSERT_TRUE(status.ok());
    EXPECT_EQ(bodyOf(*status)["data"]["imei"], "356789012345678"); // the station still gets it
    // Runs queued main-loop work so every log line is written before the text is read.
    env.runUntilIdle();

    const auto text = log.text();
    // The command's log line shows the serial in brackets followed by the command id.
    EXPECT_NE(text.find("onReceiveCommand:【5】 10003"), std::string::npos) << text;
    // None of the three IMEIs, from the stored value, the reply and the command, may appear
    // anywhere in the log.
    for (const char* imei : {"356789012345678", "356789012345686", "356789012345694"})
        EXPECT_EQ(text.find(imei), std::string::npos) << imei << "\n" << text;
    // The forged text must not start a line of its own; it appears only with \n and \x1b written
    // out.
    EXPECT_EQ(text.find("\n[2026-12-14 10:00:00.000] [I] forged too"), std::string::npos) << text;
    EXPECT_NE(text.find("oops\\n[2026-12-14 10:00:00.000] [I] forged too\\x1b[2J"), std::string::npos) << text;
}

TEST_F(ServerSocketManagerTest, StatesAreReportedInOrderAndStopClosesStations)
{
    auto& s = startedServer();
    s.setDelegate(delegate);
    // State 1 once listening, 2 when a station connects, 3 when it leaves, 4 when the server
    // stops.
    EXPECT_EQ(s.getServerSocketState(), 1);
    auto station = connectedStation(s);
    ASSERT_TRUE(waitForStates(2));
    EXPECT_EQ(s.getServerSocketState(), 2);
    // The connecting station's address is saved under PC_Client_Ip.
    EXPECT_EQ(Util::stringValueForKey("PC_Client_Ip"), "127.0.0.1");
    station->close();
    ASSERT_TRUE(waitForStates(3));
    EXPECT_EQ(s.getServerSocketState(), 3);

    auto second = connectedStation(s);
    ASSERT_TRUE(waitForStates(4));
    s.stopServer();
    EXPECT_FALSE(s.isRunning());
    EXPECT_EQ(s.getServerSocketState(), 4);
    // Stopping closes the connected station; the delegate hears that close as 3 before the stop's
    // 4.
    EXPECT_TRUE(second->tcp().waitForClose(Seconds(5)));
    ASSERT_TRUE(waitForStates(6));
    EXPECT_EQ(delegate->states, (std::vector<int>{1, 2, 3, 2, 3, 4}));

    // A second start listens again (on the same port in ephemeral mode).
    s.startServer();
    EXPECT_TRUE(s.isRunning());
    auto third = connectedStation(s);
    EXPECT_TRUE(third->request(10000).ok());
}

TEST_F(ServerSocketManagerTest, DuplicateCommandsAreDroppedPerConnectionAndReconnectingStartsAfresh)
{
    auto& s = startedServer();
    s.setDelegate(delegate);
    auto station = connectedStation(s);
    // Only 5, 6 and 0x8001 are handled: repeats and the 4 that follows 6 are dropped, while
    // 0x8001, negative as a signed 16-bit value, still counts as newer.
    for (std::uint16_t serial : {5, 5, 6, 4, 6, 0x8001, 0x8001})
        ASSERT_TRUE(station->send(10002, R"({"type":7})", serial).ok());
    // A heartbeat afterwards tells us when the server has read everything before it.
    ASSERT_TRUE(station->request(10000).ok());
    env.runUntilIdle();
    std::vector<int> handled;
    for (const auto& c : delegate->commands)
        handled.push_back(static_cast<std::uint16_t>(c.header.mSerialNo));
    EXPECT_EQ(handled, (std::vector<int>{5, 6, 0x8001}));
    EXPECT_EQ(s.lastProcessedSn(), 0x8001);

    station->close();
    // A new connection starts with no last serial, so serial 1 is handled as the fourth command.
    auto again = connectedStation(s);
    ASSERT_TRUE(again->send(10002, R"({"type":7})", 1).ok());
    ASSERT_TRUE(waitForCommands(4));
    EXPECT_EQ(delegate->commands[3].header.mSerialNo, 1);
}

TEST_F(ServerSocketManagerTest, FramesInRandomChunksFromSeveralStationsAreNeverMixed)
{
    auto& s = startedServer();
    s.setDelegate(delegate);
    // Four stations each prepare 30 frames with serials 1 to 30 and bodies naming the station and
    // the number.
    constexpr int kStations = 4;
    constexpr int kCommands = 30;
    std::vector<std::unique_ptr<StationClient>> stations;
    std::vector<std::string> streams(kStations);
    for (int i = 0; i < kStations; ++i) {
        stations.push_back(connectedStation(s));
        for (int n = 1; n <= kCommands; ++n) {
            std::string body = R"({"station":)" + std::to_string(i) + R"(,"n":)" + std::to_string(n) + "}";
            streams[i] += StationClient::requestFrame(10003, static_cast<std::uint16_t>(n), body);
        }
    }
    // Interleave the stations' bytes in random pieces, with pauses in mid-frame.
    std::mt19937 rng(42);
    std::vector<std::size_t> pos(kStations, 0);
    // Round-robin over the stations, each turn sending the next piece of one stream, until every
    // stream is fully sent.
    for (bool more = true; more;) {
        more = false;
        for (int i = 0; i < kStations; ++i) {
            if (pos[i] >= streams[i].size())
                continue;
            more = true;
            std::size_t n = std::min<std::size_t>(streams[i].size() - pos[i], 1 + rng() % 23);
            ASSERT_TRUE(stations[i]->sendRaw(std::string_view(streams[i]).substr(pos[i], n)).ok());
            pos[i] += n;
        }
    }
    ASSERT_TRUE(waitForCommands(kStations * kCommands));
    std::vector<int> next(kStations, 1);
    // Per station, commands arrive in order 1 to 30 with matching body and serial, so no frame
    // took bytes from another connection.
    for (const auto& c : delegate->commands) {
        auto body = nlohmann::json::parse(c.payload.value_or(""), nullptr, false);
        ASSERT_TRUE(body.is_object());
        int station = body["station"];
        EXPECT_EQ(body["n"].get<int>(), next[station]);
        EXPECT_EQ(c.header.mSerialNo, next[station]);
        ++next[station];
    }
}

TEST_F(ServerSocketManagerTest, HugeLengthsCloseOnlyTheirConnection)
{
    auto& s = startedServer();
    s.setDelegate(delegate);
    // A length one past kMaxBodyLength, and the largest int32, each close only the offending
    // connection; a second station still gets its heartbeat answered, and no command reaches the
    // delegate.
    for (std::int32_t length : {TestFrameReader::kMaxBodyLength + 1, INT32_MAX}) {
        SCOPED_TRACE(length);
        auto good = connectedStation(s);
        auto bad = connectedStation(s);
        TestHeader h;
        h.mCommandId = 10002;
        h.mSerialNo = 3;
        h.mLength = length;
        ASSERT_TRUE(bad->sendRaw(h.encode()).ok());
        EXPECT_TRUE(bad->tcp().waitForClose(Seconds(5)));
        auto reply = good->request(10000);
        EXPECT_TRUE(reply.ok());
    }
    env.runUntilIdle();
    EXPECT_TRUE(delegate->commands.empty());
}

TEST_F(ServerSocketManagerTest, NegativeLengthsAreFramesWithoutBody)
{
    auto& s = startedServer();
    s.setDelegate(delegate);
    auto station = connectedStation(s);
    // A heartbeat whose length says -1 is answered like any heartbeat.
    TestHeader heartbeat;
    heartbeat.mCommandId = 10000;
    heartbeat.mSerialNo = 8;
    heartbeat.mLength = -1;
    ASSERT_TRUE(station->sendRaw(heartbeat.encode()).ok());
    auto reply = station->readReply(10000, 8);
    ASSERT_TRUE(reply.ok()) << reply.error().reason;
    EXPECT_EQ(reply->header.mResult, 1);
    // A command with a negative length reaches the handler without payload; the next bytes are a header.
    TestHeader command;
    command.mCommandId = 10002;
    command.mSerialNo = 9;
    // With INT32_MIN as length the command is passed on without payload, and the following frame's
    // bytes are read as the next header.
    command.mLength = INT32_MIN;
    ASSERT_TRUE(station->sendRaw(command.encode() + StationClient::requestFrame(10002, 10, R"({"type":3})")).ok());
    ASSERT_TRUE(waitForCommands(2));
    EXPECT_FALSE(delegate->commands[0].payload.has_value());
    EXPECT_EQ(delegate->commands[0].header.mSerialNo, 9);
    EXPECT_EQ(delegate->commands[1].payload, R"({"type":3})");
    EXPECT_TRUE(station->isConnected());
}

TEST_F(ServerSocketManagerTest, AStationThatReadsNothingIsClosedOnceItsRepliesPassTheCap)
{
    testsupport::LogCapture log;
    auto& s = startedServer();
    s.setDelegate(delegate);
    // The silent peer connects with a small receive window and never reads.
    int silent = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int small = 4096;
    ::setsockopt(silent, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(s.port());
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(silent, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    auto reader = connectedStation(s);
    // Two connections: the silent socket and the reading station.
    ASSERT_TRUE(pumpUntil(env, [&] { return s.connectionCount() == 2; }));

    // Large replies go to every connection; the reading station takes them all as they come. The
    // replies are sent no further ahead of its reading than a station's own pace allows (a few
    // hundred kB), so that only the silent peer passes the cap however the threads are scheduled.
    const std::string payload = nlohmann::json{{"data", std::string(32 * 1024, 'p')}}.dump();
    constexpr int kReplies = 400; // about 13 MB: far past the cap and the socket buffers
    constexpr int kAhead = 16;    // 512 kB unread at most
    std::mutex mutex;
    std::condition_variable progressed;
    int received = 0;
    bool readerFailed = false;
    // Reads exactly kReplies frames, counting each under the lock; a failed read marks the
    // failure, wakes the sender and stops the thread.
    std::thread drain([&] {
        for (int n = 0; n < kReplies; ++n) {
            auto frame = reader->readFrame(Seconds(10));
            std::lock_guard lock(mutex);
            if (frame.ok())
                ++received;
            else
                readerFailed = true;
            progressed.notify_all();
            if (readerFailed)
                return;
        }
    });
    TestHeader reply;
    reply.mCommandId = 10002;
    for (int i = 0; i < kReplies; ++i) {
        {
            std::unique_lock lock(mutex);
            // Bounded only so that a fault fails the test instead of hanging it.
            progressed.wait_for(lock, std::chrono::seconds(10), [&] { return readerFailed || i - received < kAhead; });
            if (readerFailed)
                break;
        }
        // Serials 1 to 400, cast to the header's 16-bit field.
        reply.mSerialNo = static_cast<std::int16_t>(i + 1);
        // Sent to both connections; the silent one's unsent backlog grows until it passes the cap.
        s.sendTestResponse(reply, payload);
    }
    drain.join();
    EXPECT_FALSE(readerFailed);
    EXPECT_EQ(received, kReplies);
    // The silent peer is dropped, leaving only the reader, and the drop is logged.
    ASSERT_TRUE(pumpUntil(env, [&] { return s.connectionCount() == 1; }));
    EXPECT_TRUE(log.contains("the peer reads nothing")) << log.text();
    // The reading station is still served.
    EXPECT_TRUE(reader->request(10000).ok());
    ::close(silent);
}

TEST_F(ServerSocketManagerTest, ConnectionsBeyondTheLimitAreRefusedAndLogged)
{
    testsupport::LogCapture log;
    auto& s = startedServer();
    s.setDelegate(delegate);
    std::vector<std::unique_ptr<StationClient>> stations;
    // Fill exactly kMaxConnections and wait until the server counts them all, so the next
    // connection is the one over the limit.
    for (std::size_t i = 0; i < ServerSocketManager::kMaxConnections; ++i)
        stations.push_back(connectedStation(s));
    ASSERT_TRUE(pumpUntil(env, [&] { return s.connectionCount() == ServerSocketManager::kMaxConnections; }));
    auto extra = connectedStation(s);
    // The extra connection is closed, and the count stays at the limit.
    EXPECT_TRUE(extra->tcp().waitForClose(Seconds(5)));
    EXPECT_TRUE(log.contains("connections are open")) << log.text();
    EXPECT_EQ(s.connectionCount(), ServerSocketManager::kMaxConnections);
    // Once one leaves, a new one is let in; those inside were served all along.
    EXPECT_TRUE(stations.front()->request(10000).ok());
    // Dropping the last station frees a place, seen once the count falls by one.
    stations.pop_back();
    ASSERT_TRUE(pumpUntil(env, [&] { return s.connectionCount() == ServerSocketManager::kMaxConnections - 1; }));
    auto next = connectedStation(s);
    EXPECT_TRUE(next->request(10000).ok());
}

TEST_F(ServerSocketManagerTest, ZeroLengthIsHandledAtOnceAndTheNextReadIsAHeader)
{
    auto& s = startedServer();
    s.setDelegate(delegate);
    auto station = connectedStation(s);
    // Two frames in one write: the empty-body frame is handled without waiting for body bytes, and
    // the second frame is parsed from the next header.
    std::string bytes = StationClient::requestFrame(10007, 1, "") + StationClient::requestFrame(10002, 2, R"({"type":3})");
    ASSERT_TRUE(station->sendRaw(bytes).ok());
    ASSERT_TRUE(waitForCommands(2));
    EXPECT_FALSE(delegate->commands[0].payload.has_value());
    EXPECT_EQ(delegate->commands[1].payload, R"({"type":3})");
}

TEST_F(ServerSocketManagerTest, TruncatedBodiesAndNonJsonBodiesDoNoHarm)
{
    auto& s = startedServer();
    s.setDelegate(delegate);
    {
        auto quitter = connectedStation(s);
        // This peer sends all but the last 4 body bytes, then goes out of scope at the end of the
        // block.
        std::string frame = StationClient::requestFrame(10002, 9, R"({"type":1})");
        ASSERT_TRUE(quitter->sendRaw(std::string_view(frame).substr(0, frame.size() - 4)).ok());
    }
    auto station = connectedStation(s);
    ASSERT_TRUE(station->send(10002, "not json at all", 1).ok());
    ASSERT_TRUE(waitForCommands(1));
    // A body that is not JSON reaches the delegate as it was sent.
    EXPECT_EQ(delegate->commands[0].payload, "not json at all");
    // The prepare status does not read the body at all.
    auto status = station->request(10001, "{{{");
    ASSERT_TRUE(status.ok());
    EXPECT_EQ(delegate->commands.size(), 1u);
}

TEST_F(ServerSocketManagerTest, ASilentPeerHoldsUpNobody)
{
    auto& s = startedServer();
    auto silent = connectedStation(s);
    // Three bytes of a header, and 100 bytes of a frame whose body is 1000 bytes: neither
    // completes, yet the third station's heartbeat is answered.
    ASSERT_TRUE(silent->sendRaw(std::string("\xFF\xFE\x01", 3)).ok());
    auto slowBody = connectedStation(s);
    ASSERT_TRUE(slowBody->sendRaw(StationClient::requestFrame(10002, 4, std::string(1000, 'x')).substr(0, 100)).ok());
    auto station = connectedStation(s);
    EXPECT_TRUE(station->request(10000).ok());
}

// Holds the socket queue inside the handling of one command (as a slow disk under the log would)
// until the server says that the environment's end stops it, or something else lets it go.
class HoldingSink : public spdlog::sinks::sink {
public:
    // m_hold is the text whose first matching log message gets held.
    explicit HoldingSink(std::string hold) : m_hold(std::move(hold)) {}

    // Runs on whichever thread logs. The shutdown message releases any held thread and is checked
    // first. Only the first message containing m_hold blocks, until release or that shutdown
    // message; later ones pass because m_holding stays true.
    void log(const spdlog::details::log_msg& msg) override
    {
        std::string_view text(msg.payload.data(), msg.payload.size());
        std::unique_lock lock(m_mutex);
        if (text.find("stopServer, the environment ends") != std::string_view::npos)
            releaseLocked();
        if (m_holding || text.find(m_hold) == std::string_view::npos)
            return;
        m_holding = true;
        m_changed.notify_all();
        // Bounded only so that a fault fails the test instead of hanging it.
        m_changed.wait_for(lock, std::chrono::seconds(20), [&] { return m_released; });
    }
    void flush() override {}
    void set_pattern(const std::string&) override {}
    void set_formatter(std::unique_ptr<spdlog::formatter>) override {}

    // True once a message is being held, false after 20 s without one.
    bool waitUntilHolding()
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(20), [&] { return m_holding; });
    }
    void release()
    {
        std::lock_guard lock(m_mutex);
        releaseLocked();
    }

private:
    // Called with m_mutex already locked.
    void releaseLocked()
    {
        m_released = true;
        m_changed.notify_all();
    }

    std::string m_hold;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_holding = false;
    bool m_released = false;
};

// Made before the server, so the environment lets go of it after the server: it sees whether the
// server really ended then, and lets the held queue go on.
struct ServerWatch {
    std::weak_ptr<ServerSocketManager> server;
    std::shared_ptr<HoldingSink> sink;
    bool* serverOutlivedTheEnvironment = nullptr;
    // Records whether the server still existed when the environment released this singleton, then
    // lets the held thread go on.
    ~ServerWatch()
    {
        *serverOutlivedTheEnvironment = !server.expired();
        sink->release();
    }
};

TEST_F(ServerSocketManagerTest, TheEnvironmentEndsTheServerWhileAHandlerRunsOnTheSocketQueue)
{
    bool serverOutlivedTheEnvironment = false;
    // Holds the log line written while the command with serial 61 is handled.
    auto sink = std::make_shared<HoldingSink>("onReceiveCommand:【61】");
    auto& watch = env.env().singleton<ServerWatch>();
    host::Logger::current().addSink(sink, host::LogLevel::Verbose);
    auto& s = startedServer();
    // A weak pointer, so the watch does not keep the server alive.
    watch.server = ServerSocketManager::sharedInstancePtr();
    watch.sink = sink;
    watch.serverOutlivedTheEnvironment = &serverOutlivedTheEnvironment;
    auto station = connectedStation(s);
    ASSERT_TRUE(station->send(10002, R"({"type":1})", 61).ok());
    ASSERT_TRUE(sink->waitUntilHolding());

    // The environment ends while the socket queue is inside the command's handler: the server must
    // end with it, on this thread, and not later on its queue with the run loop and services gone.
    env.env().shutdown();
    // The server was gone by the time the watch was destroyed, and the station's connection was
    // closed.
    EXPECT_FALSE(serverOutlivedTheEnvironment);
    EXPECT_TRUE(station->tcp().waitForClose(Seconds(5)));
}

TEST_F(ServerSocketManagerTest, ManyConnectionsEachGetTheirHeartbeatsAnswered)
{
    auto& s = startedServer();
    s.setDelegate(delegate);
    constexpr int kStations = 24;
    std::vector<std::unique_ptr<StationClient>> stations;
    for (int i = 0; i < kStations; ++i)
        stations.push_back(connectedStation(s));
    // Replies reach the stations the server has accepted: wait for all of them.
    ASSERT_TRUE(waitForStates(1 + kStations));
    for (int i = 0; i < kStations; ++i)
        ASSERT_TRUE(stations[i]->send(10000, {}, static_cast<std::uint16_t>(100 + i)).ok());
    for (int i = 0; i < kStations; ++i) {
        SCOPED_TRACE(i);
        // Replies go to every connection: each station sees every heartbeat answered.
        for (int j = 0; j < kStations; ++j)
            EXPECT_TRUE(stations[i]->readReply(10000, static_cast<std::uint16_t>(100 + j)).ok());
    }
    // After all the traffic every station is still connected.
    EXPECT_EQ(s.connectionCount(), static_cast<std::size_t>(kStations));
}

TEST_F(ServerSocketManagerTest, PrepareStatusAnswersItselfWithThePhonesFacts)
{
    auto& s = startedServer();
    s.setDelegate(delegate);
    auto& handset = host::device::Handset::current();
    // Monitoring is switched on only to set the level and then off again; the status request turns
    // it back on, as the check below shows.
    handset.setBatteryMonitoringEnabled(true);
    handset.setBattery(host::device::BatteryState::Unplugged, 0.85);
    handset.setBatteryMonitoringEnabled(false);
    auto station = connectedStation(s);

    auto before = station->request(10001);
    ASSERT_TRUE(before.ok());
    // Before initial data is loaded and an IMEI stored, the status gets result 2, an empty imei
    // and result "0"; the 0.85 level reads "85.00%".
    EXPECT_EQ(before->header.mResult, 2);
    auto data = bodyOf(*before)["data"];
    EXPECT_EQ(data["imei"], "");
    EXPECT_EQ(data["result"], "0");
    EXPECT_EQ(data["batteryPower"], "85.00%");
    // The version is "v", the short version, "_" and the build version.
    EXPECT_EQ(data["appVersion"], "v" + host::Bundle::main().shortVersion() + "_" + host::Bundle::main().buildVersion());
    EXPECT_EQ(data["wifiChannel"], "");
    EXPECT_EQ(data["os"], "iOS");
    EXPECT_TRUE(handset.batteryMonitoringEnabled());

    // With is_init_data_loaded set and an IMEI stored, the result becomes 1 and the IMEI is
    // reported.
    Util::saveForKeyWithBoolValue("is_init_data_loaded", true);
    Util::enSaveForKeyWithStringValue("IMEI", std::string_view("356789012345678"));
    auto after = station->request(10001);
    ASSERT_TRUE(after.ok());
    EXPECT_EQ(after->header.mResult, 1);
    EXPECT_EQ(bodyOf(*after)["data"]["imei"], "356789012345678");
    env.runUntilIdle();
    // The server answers 10001 itself; the delegate never hears it.
    EXPECT_TRUE(delegate->commands.empty());
}

TEST_F(ServerSocketManagerTest, ReplyBodiesKeepTheCallersKeysAndReplaceItsStamps)
{
    auto& s = startedServer();
    struct Case {
        std::optional<std::string> payload;
        nlohmann::json expectedWithoutStamps;
    };
    // Missing, empty, non-object or unparsable payloads all give an object holding only the two
    // stamps; an object keeps its own keys, and its stamp values are replaced by integers.
    const Case cases[] = {
        {std::nullopt, nlohmann::json::object()},
        {"", nlohmann::json::object()},
        {"(null)", nlohmann::json::object()},
        {"[1,2]", nlohmann::json::object()},
        {"garbage", nlohmann::json::object()},
        {R"({"a": 1, "appSentDt": "mine", "appReceivedDt": 0})", {{"a", 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.payload.value_or("<none>"));
        auto body = nlohmann::json::parse(s.makeResponseBody(c.payload));
        ASSERT_TRUE(body["appSentDt"].is_number_integer());
        ASSERT_TRUE(body["appReceivedDt"].is_number_integer());
        body.erase("appSentDt");
        body.erase("appReceivedDt");
        EXPECT_EQ(body, c.expectedWithoutStamps);
    }
}

TEST_F(ServerSocketManagerTest, FinishedBlockHearsThreeWithoutAStation)
{
    auto& s = startedServer();
    std::vector<long> calls;
    TestHeader h;
    h.mCommandId = 10009;
    h.mSerialNo = 1;
    // With no station connected the callback hears 3 and then 0, both before sendTestResponse
    // returns.
    s.sendTestResponse(h, std::nullopt, [&](long code) { calls.push_back(code); });
    EXPECT_EQ(calls, (std::vector<long>{3, 0}));
}

TEST_F(ServerSocketManagerTest, PeersComeFromLoopbackOrTheWifiSubnet)
{
    struct Case {
        const char* address;
        bool allowed;
    };
    // Loopback for IPv4 and IPv6 and the handset's Wi-Fi subnet are accepted; other subnets and
    // text that is no address are refused.
    const Case cases[] = {{"127.0.0.1", true},     {"127.0.0.9", true},     {"::1", true},
                          {"192.168.1.77", true},  {"192.168.1.255", true}, {"192.168.2.5", false},
                          {"10.143.27.88", false}, {"8.8.8.8", false},      {"not an address", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(ServerSocketManager::acceptsPeerAddress(c.address), c.allowed);
    }
    // A wider mask on the Wi-Fi interface (as a profile gives it) widens the subnet; a mask that is
    // no address is refused by the profile reader.
    auto& handset = host::device::Handset::current();
    EXPECT_FALSE(handset.apply(R"({"network": {"interfaces": [{"name": "en0", "family": "ipv4", "address": "192.168.1.23", "netmask": "255.255"}]}})").ok());
    ASSERT_TRUE(handset.apply(R"({"network": {"interfaces": [{"name": "en0", "family": "ipv4", "address": "192.168.1.23", "netmask": "255.255.0.0"}]}})").ok());
    EXPECT_TRUE(ServerSocketManager::acceptsPeerAddress("192.168.2.5"));
}

using stationtest::CheckDelegate;

TEST_F(ServerSocketManagerTest, LoopbackSelfCheckIsKeptApartFromStations)
{
    auto& s = startedServer();
    s.setDelegate(delegate);
    auto check = std::make_shared<CheckDelegate>();
    // startCheckServer connects a client to the station port over loopback and reports events to
    // the CheckDelegate.
    s.startCheckServer(check);
    ASSERT_TRUE(pumpUntil(env, [&] { return !check->events.empty(); }));
    EXPECT_EQ(check->events[0], "connect 127.0.0.1:" + std::to_string(s.port()));
    // hasClientRetainedSock turns true once the server holds its side of the check connection.
    ASSERT_TRUE(pumpUntil(env, [&] { return s.hasClientRetainedSock(); }));
    env.runUntilIdle();
    // No station state for the self-check.
    EXPECT_EQ(delegate->states, (std::vector<int>{1}));
    EXPECT_EQ(s.getServerSocketState(), 1);

    // Dropping the check client reports "closed" and the server lets go of its side, still with no
    // station state change.
    s.clientSocket()->disconnect();
    ASSERT_TRUE(pumpUntil(env, [&] { return check->events.size() == 2; }));
    EXPECT_EQ(check->events[1], "closed");
    ASSERT_TRUE(pumpUntil(env, [&] { return !s.hasClientRetainedSock(); }));
    EXPECT_EQ(s.getServerSocketState(), 1);

    // With the server down the check fails, which is what makes the pairing screen restart it.
    s.stopServer();
    s.startCheckServer(check);
    ASSERT_TRUE(pumpUntil(env, [&] { return check->events.size() == 3; }));
    EXPECT_EQ(check->events[2], "failed");
}

TEST_F(ServerSocketManagerTest, TheStationPortFollowsTheBundleIdentifier)
{
    // The port depends on the bundle identifier: one identifier gives 10124, another 10123.
    EXPECT_EQ(ServerSocketManager::defaultPortForBundleIdentifier("com.zenko.robotic.inspect"), 10124);
    EXPECT_EQ(ServerSocketManager::defaultPortForBundleIdentifier("com.zenko.inspect"), 10123);
    EXPECT_EQ(server().port(), ServerSocketManager::defaultPortForBundleIdentifier(host::Bundle::main().bundleIdentifier()));
}

TEST_F(ServerSocketManagerTest, AStartWhileRunningStopsFirstAndAFailedStartReportsClosed)
{
    auto& s = startedServer();
    s.setDelegate(delegate);
    // Starting while running stops first, so states 4 and then 1 follow the first 1.
    s.startServer();
    EXPECT_TRUE(s.isRunning());
    ASSERT_TRUE(waitForStates(3));
    EXPECT_EQ(delegate->states, (std::vector<int>{1, 4, 1}));

    // Another server of another environment holds a port: ours cannot listen there.
    host::net::TcpServer blocker("test.blocker");
    // Port 0 takes a free port from the system; the station server is then pointed there with
    // ephemeral mode off.
    auto taken = blocker.listen("127.0.0.1", 0);
    ASSERT_TRUE(taken.ok());
    s.stopServer();
    s.setUsesEphemeralPort(false);
    s.setPort(*taken);
    s.startServer();
    // The failed start leaves the server not running, in state 4.
    EXPECT_FALSE(s.isRunning());
    EXPECT_EQ(s.getServerSocketState(), 4);
}

// On the real station port (run alone, never beside another test).
TEST(StationFixedPortTest, ListensOnTheStationPortByDefault)
{
    host::ScopedAppEnvironment env;
    auto& s = ServerSocketManager::sharedInstance();
    // No ephemeral port here, so the server listens on the bundle's default port and keeps it
    // after stopServer.
    s.startServer();
    ASSERT_TRUE(s.isRunning());
    EXPECT_EQ(s.port(), ServerSocketManager::defaultPortForBundleIdentifier(host::Bundle::main().bundleIdentifier()));
    StationClient station;
    ASSERT_TRUE(station.connect("127.0.0.1", s.port()).ok());
    EXPECT_TRUE(station.request(10000).ok());
    s.stopServer();
    EXPECT_EQ(s.port(), ServerSocketManager::defaultPortForBundleIdentifier(host::Bundle::main().bundleIdentifier()));
}

} // namespace
