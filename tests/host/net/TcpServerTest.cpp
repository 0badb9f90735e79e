/*
 * Exercises TcpServer, TcpConnection and TcpClient over loopback. The fixture installs connection,
 * data, disconnect and reject handlers that push into Mailboxes or the received map, so tests wait
 * on events from the server's I/O queue without sleeping. It also records whether every handler
 * ran on that queue. Raw sockets cover what TcpClient cannot do: a burst of nonblocking connects,
 * a reset before accept, and a peer with a tiny receive buffer that never reads. QueueHold blocks
 * the I/O queue, so connects pile up in the kernel backlog until it is released.
 */
#include "NetTestSupport.h"

#include "host/foundation/AppEnvironment.h"
#include "host/net/NetError.h"
#include "host/net/TcpClient.h"
#include "host/net/TcpServer.h"

#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <random>
#include <set>
#include <thread>

using namespace host::net;
using host::Seconds;
using namespace std::chrono_literals;

namespace {

// One reported disconnect: the connection's id and the reason given.
struct Closed {
    TcpConnection::Id id;
    TcpConnection::CloseReason reason;
};

// A plain socket for what TcpClient does not do: connect without waiting, or reset on close.
int rawSocket()
{
    return ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
}

sockaddr_in loopback(std::uint16_t port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// Holds the server's I/O queue (nothing is accepted) until released.
struct QueueHold {
    // Posts a task that blocks the queue until the gate opens or ten seconds pass, whichever comes
    // first.
    explicit QueueHold(IoQueue& queue)
    {
        // The task keeps the gate: it may still be waking from it when the hold is gone.
        queue.async([gate = gate] { gate->wait(std::chrono::seconds(10)); });
    }
    // Opening the gate when the hold leaves scope lets the queue resume.
    ~QueueHold() { gate->open(); }
    std::shared_ptr<nettest::Gate> gate = std::make_shared<nettest::Gate>();
};

class TcpServerTest : public ::testing::Test {
protected:
    host::ScopedAppEnvironment env;
    nettest::Mailbox<std::shared_ptr<TcpConnection>> accepted;
    nettest::Mailbox<Closed> closed;
    nettest::Mailbox<TcpEndpoint> rejected;
    std::mutex receivedMutex;
    std::condition_variable receivedCv;
    // Bytes per connection id, appended by the data handler, guarded by receivedMutex and
    // signalled through receivedCv.
    std::map<TcpConnection::Id, std::string> received;
    // Starts true and is ANDed with each handler's isCurrent check, so a single call off the queue
    // makes it false for good.
    std::atomic<bool> handlersOnQueue{true};
    // Last, so that it goes first: its stop reports the closes into the members above.
    TcpServer server{"net.test.tcp"};

    void SetUp() override
    {
        server.setConnectionHandler([this](const std::shared_ptr<TcpConnection>& connection) {
            handlersOnQueue = handlersOnQueue && server.queue().isCurrent();
            connection->setDataHandler([this](const std::shared_ptr<TcpConnection>& c, std::string_view bytes) {
                handlersOnQueue = handlersOnQueue && c->queue().isCurrent();
                {
                    std::lock_guard lock(receivedMutex);
                    received[c->id()].append(bytes);
                }
                receivedCv.notify_all();
            });
            // The connection is published only after its data handler is set.
            accepted.put(connection);
        });
        server.setDisconnectHandler([this](const std::shared_ptr<TcpConnection>& c, TcpConnection::CloseReason reason, const host::Error&) {
            closed.put({c->id(), reason});
        });
        server.setRejectHandler([this](const TcpEndpoint& peer) { rejected.put(peer); });
    }

    std::uint16_t listen()
    {
        auto port = server.listen("127.0.0.1", 0);
        EXPECT_TRUE(port.ok()) << port.error().reason;
        // Returns 0 when listen fails; the EXPECT has already recorded the failure.
        return port.valueOr(0);
    }

    // What the connection has received once it holds at least size bytes (or after 5 s).
    std::string receivedBy(TcpConnection::Id id, std::size_t size)
    {
        std::unique_lock lock(receivedMutex);
        // received[id] creates an empty entry on first use, so waiting on an id with no data yet
        // works; on timeout whatever arrived is returned, and the caller's comparison fails.
        receivedCv.wait_for(lock, 5s, [&] { return received[id].size() >= size; });
        return received[id];
    }
};

TEST_F(TcpServerTest, SeveralClientsEachGetTheirOwnConnectionAndBytesInOrder)
{
    auto port = listen();
    EXPECT_TRUE(server.isListening());
    EXPECT_EQ(server.port(), port);

    constexpr int kClients = 4;
    std::vector<std::unique_ptr<TcpClient>> clients;
    std::map<std::uint16_t, std::shared_ptr<TcpConnection>> byClientPort;
    // Connects one client at a time and takes its connection right away, keyed by the client's
    // local port, which must equal the connection's remote port.
    for (int i = 0; i < kClients; ++i) {
        clients.push_back(std::make_unique<TcpClient>());
        ASSERT_TRUE(clients.back()->connect("127.0.0.1", port).ok());
        auto connection = accepted.take();
        ASSERT_TRUE(connection);
        byClientPort[clients.back()->localEndpoint().port] = *connection;
    }
    std::set<TcpConnection::Id> ids;
    for (auto& [clientPort, connection] : byClientPort) {
        ids.insert(connection->id());
        EXPECT_EQ(connection->remoteEndpoint(), (TcpEndpoint{"127.0.0.1", clientPort}));
        EXPECT_EQ(connection->localEndpoint(), (TcpEndpoint{"127.0.0.1", port}));
    }
    // All four connections have distinct ids.
    EXPECT_EQ(ids.size(), static_cast<std::size_t>(kClients));
    EXPECT_EQ(server.connections().size(), static_cast<std::size_t>(kClients));

    // Each client sends its own stream in pieces of random size, interleaved with the others.
    std::mt19937 random(20240611);
    std::vector<std::string> streams(kClients);
    for (int i = 0; i < kClients; ++i)
        for (int j = 0; j < 3000; ++j)
            streams[i].push_back(static_cast<char>('a' + (i * 7 + j) % 26));
    std::vector<std::size_t> sent(kClients, 0);
    // Round-robin: each pass writes 1 to 97 bytes for every unfinished client, and the loop ends
    // after a pass in which every stream was already done.
    for (bool more = true; more;) {
        more = false;
        for (int i = 0; i < kClients; ++i) {
            if (sent[i] == streams[i].size())
                continue;
            // The draw is clipped to what remains: with 3 bytes left and a draw of 50, the piece
            // is 3 bytes.
            auto piece = std::min<std::size_t>(std::uniform_int_distribution<std::size_t>(1, 97)(random), streams[i].size() - sent[i]);
            ASSERT_TRUE(clients[i]->write(std::string_view(streams[i]).substr(sent[i], piece)).ok());
            sent[i] += piece;
            more = true;
        }
    }
    for (int i = 0; i < kClients; ++i) {
        auto connection = byClientPort[clients[i]->localEndpoint().port];
        // Each connection's bytes must equal its own client's whole stream, so nothing was mixed
        // across connections or reordered.
        EXPECT_EQ(receivedBy(connection->id(), streams[i].size()), streams[i]);
    }

    // Writes from any thread go out in order, to the right client only.
    auto target = byClientPort[clients[1]->localEndpoint().port];
    std::string expected;
    for (int k = 0; k < 200; ++k) {
        std::string piece = std::to_string(k) + ",";
        expected += piece;
        // Written from the test thread, not from the I/O queue; the pieces "0," to "199," must
        // arrive concatenated in order.
        target->write(piece);
    }
    auto echoed = clients[1]->readExactly(expected.size(), Seconds(5));
    ASSERT_TRUE(echoed.ok()) << echoed.error().reason;
    EXPECT_EQ(*echoed, expected);
    // Client 0 receives nothing within 50 ms, so those writes reached client 1 only.
    EXPECT_FALSE(clients[0]->readSome(Seconds(0.05)).ok());

    // writeToAll returns how many connections it wrote to, here all four.
    EXPECT_EQ(server.writeToAll("all"), static_cast<std::size_t>(kClients));
    for (auto& client : clients) {
        auto got = client->readExactly(3, Seconds(5));
        ASSERT_TRUE(got.ok());
        EXPECT_EQ(*got, "all");
    }
    // Checked last, so it covers every handler call made above.
    EXPECT_TRUE(handlersOnQueue);
}

TEST_F(TcpServerTest, WritesFromSeveralThreadsArriveWholeAndInEachWritersOrder)
{
    auto port = listen();
    TcpClient client;
    ASSERT_TRUE(client.connect("127.0.0.1", port).ok());
    auto connection = accepted.take();
    ASSERT_TRUE(connection);

    // Pieces big enough that the socket soon stops taking them (the client reads only after all are
    // written), so some go out at once, some in part and the rest from the queue; one writer is the
    // I/O queue itself.
    constexpr int kWriters = 4;
    constexpr int kPieces = 40;
    // Four writers with 40 pieces of 48 KiB each make 7,864,320 bytes, read back with a single
    // readExactly.
    constexpr std::size_t kPieceSize = 48 * 1024;
    // Each piece starts with "writer:index;" and is padded with a letter taken from writer and
    // index, so a piece names itself and any mixing inside it shows up as a mismatch.
    auto piece = [](int writer, int index) {
        std::string text = std::to_string(writer) + ":" + std::to_string(index) + ";";
        text.resize(kPieceSize, static_cast<char>('a' + (writer * 5 + index) % 26));
        return text;
    };
    auto writeAll = [&](int writer) {
        for (int i = 0; i < kPieces; ++i)
            (*connection)->write(piece(writer, i));
    };
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters - 1; ++w)
        writers.emplace_back(writeAll, w);
    // The fourth writer runs on the server's queue alongside the three threads; joining the
    // threads does not wait for it, but readExactly below does.
    server.queue().async([&] { writeAll(kWriters - 1); });
    for (auto& t : writers)
        t.join();

    auto all = client.readExactly(kWriters * kPieces * kPieceSize, Seconds(20));
    ASSERT_TRUE(all.ok()) << all.error().reason;
    std::vector<int> nextIndex(kWriters, 0);
    // Steps through the stream one piece at a time: pieces from different writers may interleave,
    // but each piece must be whole, and each writer's indexes must rise by one from 0.
    for (std::size_t at = 0; at < all->size(); at += kPieceSize) {
        std::string_view got(all->data() + at, kPieceSize);
        auto colon = got.find(':');
        ASSERT_NE(colon, std::string_view::npos) << "at " << at;
        int writer = std::stoi(std::string(got.substr(0, colon)));
        ASSERT_GE(writer, 0);
        ASSERT_LT(writer, kWriters);
        ASSERT_EQ(got, piece(writer, nextIndex[writer])) << "at " << at;
        ++nextIndex[writer];
    }
    // Every writer delivered all 40 of its pieces.
    EXPECT_EQ(nextIndex, std::vector<int>(kWriters, kPieces));
    EXPECT_FALSE(client.readSome(Seconds(0.05)).ok()) << "nothing sent twice";
}

TEST_F(TcpServerTest, AFilteredPeerIsClosedAtOnceAndNeverBecomesAConnection)
{
    std::vector<TcpEndpoint> offered;
    std::mutex offeredMutex;
    // The filter may run on another thread, so allow and offered are shared only under
    // offeredMutex.
    bool allow = false;
    server.setAcceptFilter([&](const TcpEndpoint& peer) {
        std::lock_guard lock(offeredMutex);
        offered.push_back(peer);
        return allow;
    });
    auto port = listen();

    TcpClient refused;
    ASSERT_TRUE(refused.connect("127.0.0.1", port).ok()); // the kernel accepts; the filter closes
    auto refusedPort = refused.localEndpoint().port;
    // The refused client sees the close, and the reject handler reports the client's own local
    // port.
    EXPECT_TRUE(refused.waitForClose(Seconds(5)));
    auto peer = rejected.take();
    ASSERT_TRUE(peer);
    EXPECT_EQ(*peer, (TcpEndpoint{"127.0.0.1", refusedPort}));
    // The refused peer gets no connection handler call and no entry in connections().
    EXPECT_EQ(accepted.size(), 0u);
    EXPECT_TRUE(server.connections().empty());

    {
        std::lock_guard lock(offeredMutex);
        allow = true;
    }
    TcpClient admitted;
    ASSERT_TRUE(admitted.connect("127.0.0.1", port).ok());
    ASSERT_TRUE(accepted.take());
    std::lock_guard lock(offeredMutex);
    // Both peers, refused and admitted, went through the filter.
    EXPECT_EQ(offered.size(), 2u);
}

TEST_F(TcpServerTest, DisconnectsAreReportedOnceWithTheirReason)
{
    auto port = listen();
    TcpClient leaving, staying, closedByServer;
    ASSERT_TRUE(leaving.connect("127.0.0.1", port).ok());
    auto leavingConnection = accepted.take();
    ASSERT_TRUE(staying.connect("127.0.0.1", port).ok());
    auto stayingConnection = accepted.take();
    ASSERT_TRUE(closedByServer.connect("127.0.0.1", port).ok());
    auto closedConnection = accepted.take();
    ASSERT_TRUE(leavingConnection && stayingConnection && closedConnection);

    // A close from the client side is reported as ClosedByPeer, and the connection is no longer
    // open by the time the report is taken.
    leaving.close();
    auto first = closed.take();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->id, (*leavingConnection)->id());
    EXPECT_EQ(first->reason, TcpConnection::CloseReason::ClosedByPeer);
    EXPECT_FALSE((*leavingConnection)->isOpen());

    (*closedConnection)->write("bye");
    (*closedConnection)->close();
    (*closedConnection)->close();
    // The two close calls above give a single ClosedLocally report; the final 50 ms take confirms
    // that no second report follows.
    auto second = closed.take();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->id, (*closedConnection)->id());
    EXPECT_EQ(second->reason, TcpConnection::CloseReason::ClosedLocally);
    EXPECT_TRUE(closedByServer.waitForClose(Seconds(5)));
    (*closedConnection)->write("ignored after close");

    // Only the staying connection remains, because closed connections leave connections().
    EXPECT_EQ(server.connections().size(), 1u);
    server.stop(); // closes the rest, reporting each before it returns
    // A zero timeout succeeds only if the report was already delivered during stop.
    auto third = closed.take(0ms);
    ASSERT_TRUE(third);
    EXPECT_EQ(third->id, (*stayingConnection)->id());
    EXPECT_EQ(third->reason, TcpConnection::CloseReason::ClosedLocally);
    EXPECT_TRUE(staying.waitForClose(Seconds(5)));
    EXPECT_FALSE(server.isListening());
    EXPECT_FALSE(closed.take(50ms)); // nothing reported twice

    TcpClient late;
    // With the listener gone, connect fails with CannotConnectToHost.
    auto refused = late.connect("127.0.0.1", port, Seconds(2));
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().code, static_cast<int>(NetErrorCode::CannotConnectToHost));
}

TEST_F(TcpServerTest, ListeningTwiceOrOnABusyPortFailsWithAReason)
{
    auto port = listen();
    // A second listen on a server that is already listening fails, even with port 0.
    EXPECT_FALSE(server.listen("127.0.0.1", 0).ok());

    TcpServer other("net.test.other");
    auto busy = other.listen("127.0.0.1", port);
    ASSERT_FALSE(busy.ok());
    // The reason for a busy port mentions the bind that failed.
    EXPECT_NE(busy.error().reason.find("bind"), std::string::npos);
    EXPECT_FALSE(other.isListening());
    // An address that cannot be parsed also fails.
    EXPECT_FALSE(other.listen("not an address", 0).ok());

    // After a stop the same port can be taken again at once.
    server.stop();
    auto again = other.listen("127.0.0.1", port);
    EXPECT_TRUE(again.ok()) << again.error().reason;
}

TEST_F(TcpServerTest, ABurstOfConnectsWaitsInTheBacklogInsteadOfBeingDropped)
{
    auto port = listen();
    // All 300 connects are made while the queue is held, so none is accepted before the hold ends.
    constexpr int kBurst = 300;
    std::vector<int> sockets;
    {
        // Nothing is accepted while the burst comes in: every connect must still complete at once.
        QueueHold hold(server.queue());
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kBurst; ++i) {
            // Nonblocking sockets make connect return at once, with 0 or EINPROGRESS, instead of
            // waiting for the handshake.
            int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            ASSERT_GE(fd, 0);
            auto address = loopback(port);
            int rc = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
            ASSERT_TRUE(rc == 0 || errno == EINPROGRESS) << std::strerror(errno);
            sockets.push_back(fd);
        }
        std::vector<pollfd> polls;
        for (int fd : sockets)
            polls.push_back({fd, POLLOUT, 0});
        // If 700 ms run out, connected keeps the count from the last pass, and the EXPECT reports
        // it.
        int connected = 0;
        // A dropped connect is retried by the kernel only after a second: well inside it, all are in.
        while (std::chrono::steady_clock::now() - start < 700ms) {
            for (auto& p : polls)
                p.revents = 0;
            ::poll(polls.data(), polls.size(), 50);
            connected = 0;
            for (auto& p : polls) {
                int error = 0;
                socklen_t length = sizeof error;
                // A socket counts as connected when it is writable and SO_ERROR is 0; the count is
                // rebuilt on each pass.
                if ((p.revents & POLLOUT) && ::getsockopt(p.fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0)
                    ++connected;
            }
            if (connected == kBurst)
                break;
        }
        EXPECT_EQ(connected, kBurst);
    }
    // Once the queue runs, every one of them becomes a connection.
    for (int i = 0; i < kBurst; ++i)
        ASSERT_TRUE(accepted.take()) << i;
    // Closed only after every one was accepted.
    for (int fd : sockets)
        ::close(fd);
}

TEST_F(TcpServerTest, APeerThatResetsBeforeItIsAcceptedIsLoggedAsSuch)
{
    testsupport::LogCapture log;
    server.setAcceptFilter([](const TcpEndpoint& peer) { return peer.address == "127.0.0.1"; });
    auto port = listen();
    {
        QueueHold hold(server.queue());
        int fd = rawSocket();
        auto address = loopback(port);
        // A blocking connect still completes, because the kernel finishes the handshake into the
        // backlog while the held queue accepts nothing.
        ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        // Closing with a zero linger resets the connection while it waits in the backlog.
        linger reset{1, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
        ::close(fd);
    }
    // A peer that stays is accepted after it: by then the reset one has been dealt with.
    TcpClient staying;
    ASSERT_TRUE(staying.connect("127.0.0.1", port).ok());
    // The first connection accepted is the staying one, so the reset peer never became a
    // connection.
    auto connection = accepted.take();
    ASSERT_TRUE(connection);
    EXPECT_EQ((*connection)->remoteEndpoint().port, staying.localEndpoint().port);
    EXPECT_FALSE(rejected.take(0ms)) << "refused as a foreign peer";
    // The log must describe the reset peer and must not print a zero endpoint for it.
    EXPECT_FALSE(log.contains("0.0.0.0:0")) << log.text();
    EXPECT_TRUE(log.contains("a peer left before it was accepted")) << log.text();
}

TEST_F(TcpServerTest, APeerThatReadsNothingIsClosedOnceItsQueuedBytesPassTheLimit)
{
    testsupport::LogCapture log;
    auto port = listen();
    int silent = rawSocket();
    // A 4 KiB receive buffer, set before connect so that it applies to this connection, makes the
    // server's side fill up quickly when the peer never reads.
    int small = 4096;
    ::setsockopt(silent, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    auto address = loopback(port);
    ASSERT_EQ(::connect(silent, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    auto connection = accepted.take();
    ASSERT_TRUE(connection);
    // Once the queued bytes would pass 256 KiB, the connection is closed as Failed instead of
    // growing further.
    constexpr std::size_t kLimit = 256 * 1024;
    (*connection)->setMaxQueuedWriteBytes(kLimit);
    const std::string chunk(16 * 1024, 'r');
    // Far more than the socket buffers and the limit hold together; the writer is never blocked.
    for (int i = 0; i < 2000 && (*connection)->isOpen(); ++i) {
        (*connection)->write(chunk);
        // queuedWriteBytes stays within the limit on every write, including the one that trips it.
        EXPECT_LE((*connection)->queuedWriteBytes(), kLimit);
    }
    auto gone = closed.take();
    ASSERT_TRUE(gone);
    EXPECT_EQ(gone->reason, TcpConnection::CloseReason::Failed);
    // The write queue is emptied by the close.
    EXPECT_EQ((*connection)->queuedWriteBytes(), 0u);
    EXPECT_TRUE(log.contains("the peer reads nothing")) << log.text();
    ::close(silent);
}

TEST(TcpClientTest, ReadsTimeOutWithoutDataAndKeepWhatArrivedEarly)
{
    nettest::Mailbox<std::shared_ptr<TcpConnection>> accepted;
    // A stand-alone server without the fixture, used only as the client's peer.
    TcpServer server("net.test.client");
    server.setConnectionHandler([&](const std::shared_ptr<TcpConnection>& c) { accepted.put(c); });
    auto port = server.listen("127.0.0.1", 0);
    ASSERT_TRUE(port.ok());

    TcpClient client;
    ASSERT_TRUE(client.connect("127.0.0.1", *port).ok());
    EXPECT_TRUE(client.isConnected());
    auto connection = accepted.take();
    ASSERT_TRUE(connection);

    // No data within 50 ms gives TimedOut.
    auto nothing = client.readSome(Seconds(0.05));
    ASSERT_FALSE(nothing.ok());
    EXPECT_EQ(nothing.error().code, static_cast<int>(NetErrorCode::TimedOut));

    (*connection)->write("0123456789");
    auto head = client.readExactly(4, Seconds(5));
    ASSERT_TRUE(head.ok());
    EXPECT_EQ(*head, "0123");
    // readExactly fails when 20 bytes do not arrive, but the 6 bytes it did get stay buffered for
    // the next read.
    auto tooMuch = client.readExactly(20, Seconds(0.1)); // only 6 more will come
    EXPECT_FALSE(tooMuch.ok());
    EXPECT_EQ(client.buffered(), 6u);
    EXPECT_EQ(client.readSome().value(), "456789");

    (*connection)->close();
    // After the server closes, a read reports NetworkConnectionLost and not a timeout.
    auto gone = client.readSome(Seconds(2));
    ASSERT_FALSE(gone.ok());
    EXPECT_EQ(gone.error().code, static_cast<int>(NetErrorCode::NetworkConnectionLost));
}

} // namespace
