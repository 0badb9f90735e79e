#include "host/net/EchoTransport.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace host::net;

// Waits (real time, bounded) for n replies: a loopback echo comes back within microseconds.
struct Replies {
    std::mutex mutex;
    std::condition_variable cv;
    int count = 0;

    EchoTransport::Reply one()
    {
        return [this] {
            std::lock_guard lock(mutex);
            ++count;
            cv.notify_all();
        };
    }
    bool waitFor(int n, std::chrono::milliseconds limit = std::chrono::milliseconds(2000))
    {
        std::unique_lock lock(mutex);
        return cv.wait_for(lock, limit, [&] { return count >= n; });
    }
    int seen()
    {
        std::lock_guard lock(mutex);
        return count;
    }
};

// The ICMP kinds need what this machine may bar: the test names the reason and skips.
std::unique_ptr<EchoTransport> openOrSkip(EchoTransportKind kind, std::string& reason)
{
    auto opened = EchoTransport::open(kind);
    if (!opened.ok()) {
        reason = std::string(echoTransportName(kind)) + " cannot be opened here (" + opened.error().reason + ")";
        return nullptr;
    }
    return std::move(opened.value());
}

TEST(EchoTransportTest, ChecksumOfAnEchoRequestVerifiesToZero)
{
    auto packet = EchoTransport::makeEchoPacket(8, 0x1234, 7, {1, 2, 3});
    ASSERT_EQ(packet.size(), 11u);
    EXPECT_EQ(packet[0], 8);
    EXPECT_EQ(packet[4], 0x12);
    EXPECT_EQ(packet[5], 0x34);
    EXPECT_EQ(packet[7], 7);
    // Summing a packet with its checksum gives all ones, so the checksum of the whole is 0.
    EXPECT_EQ(EchoTransport::checksum(packet.data(), packet.size()), 0);
    // RFC 1071's example words 0x0001 0xf203 0xf4f5 0xf6f7 sum to 0xddf2, complemented 0x220d.
    const std::uint8_t words[] = {0x00, 0x01, 0xf2, 0x03, 0xf4, 0xf5, 0xf6, 0xf7};
    EXPECT_EQ(EchoTransport::checksum(words, sizeof words), 0x220d);
}

TEST(EchoTransportTest, OnlyIpv4LoopbackIsADestination)
{
    for (const char* ok : {"127.0.0.1", "127.0.0.2", "127.255.1.9"}) {
        SCOPED_TRACE(ok);
        EXPECT_TRUE(EchoTransport::isAllowedDestination(ok));
    }
    for (const char* refused : {"192.168.1.1", "10.0.0.1", "8.8.8.8", "128.0.0.1", "0.0.0.0", "gateway", "", "::2"}) {
        SCOPED_TRACE(refused);
        EXPECT_FALSE(EchoTransport::isAllowedDestination(refused));
    }
}

TEST(EchoTransportTest, UdpProbeIsAnsweredByTheResponderAndCountsTheRequest)
{
    auto responder = UdpEchoResponder::start("127.0.0.1");
    ASSERT_TRUE(responder.ok()) << responder.error().reason;
    auto transport = EchoTransport::open(EchoTransportKind::Udp);
    ASSERT_TRUE(transport.ok()) << transport.error().reason;
    Replies replies;
    for (int i = 0; i < 3; ++i) {
        auto sent = transport.value()->send("127.0.0.1", responder.value()->port(), {0xAA, 0xBB}, replies.one());
        ASSERT_TRUE(sent.ok()) << sent.error().reason;
    }
    EXPECT_TRUE(replies.waitFor(3));
    EXPECT_EQ(responder.value()->answered(), 3u);
    EXPECT_EQ(transport.value()->sentCount(), 3u);
    EXPECT_EQ(transport.value()->pendingCount(), 0u);
}

TEST(EchoTransportTest, UdpProbeToAnotherLoopbackAddressReachesTheResponderThere)
{
    auto responder = UdpEchoResponder::start("127.0.0.2");
    ASSERT_TRUE(responder.ok()) << responder.error().reason;
    auto transport = EchoTransport::open(EchoTransportKind::Udp);
    ASSERT_TRUE(transport.ok());
    Replies replies;
    ASSERT_TRUE(transport.value()->send("127.0.0.2", responder.value()->port(), {}, replies.one()).ok());
    EXPECT_TRUE(replies.waitFor(1));
}

TEST(EchoTransportTest, RefusedDestinationsSendNothing)
{
    auto transport = EchoTransport::open(EchoTransportKind::Udp);
    ASSERT_TRUE(transport.ok());
    Replies replies;
    for (const char* refused : {"192.168.1.1", "8.8.8.8", "::1"}) {
        SCOPED_TRACE(refused);
        auto sent = transport.value()->send(refused, 7, {}, replies.one());
        EXPECT_FALSE(sent.ok());
    }
    EXPECT_EQ(transport.value()->sentCount(), 0u);
    EXPECT_EQ(transport.value()->pendingCount(), 0u);
    EXPECT_FALSE(UdpEchoResponder::start("192.168.1.23").ok());
}

TEST(EchoTransportTest, CancelledRequestHearsNothing)
{
    // A plain UDP socket that receives the probe and answers only when told: the reply comes after
    // the cancel.
    int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof local;
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local), 0);
    ASSERT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length), 0);
    auto transport = EchoTransport::open(EchoTransportKind::Udp);
    ASSERT_TRUE(transport.ok());
    Replies replies;
    auto ticket = transport.value()->send("127.0.0.1", ntohs(local.sin_port), {}, replies.one());
    ASSERT_TRUE(ticket.ok());
    std::uint8_t buffer[64];
    sockaddr_in from{};
    socklen_t fromLength = sizeof from;
    ssize_t n = ::recvfrom(fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
    ASSERT_EQ(n, 8);
    transport.value()->cancel(ticket.value());
    buffer[0] = 0; // the reply of the cancelled request
    ::sendto(fd, buffer, 8, 0, reinterpret_cast<sockaddr*>(&from), fromLength);
    // A second request, answered after the first on the same socket: once its reply is heard, the
    // first has been read and dropped.
    Replies second;
    ASSERT_TRUE(transport.value()->send("127.0.0.1", ntohs(local.sin_port), {}, second.one()).ok());
    n = ::recvfrom(fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
    ASSERT_EQ(n, 8);
    std::uint8_t wrongIdentifier[8];
    std::copy(buffer, buffer + 8, wrongIdentifier);
    wrongIdentifier[0] = 0;
    wrongIdentifier[4] ^= 0xFF; // another process's identifier: ignored
    ::sendto(fd, wrongIdentifier, 8, 0, reinterpret_cast<sockaddr*>(&from), fromLength);
    buffer[0] = 8; // still a request: ignored
    ::sendto(fd, buffer, 8, 0, reinterpret_cast<sockaddr*>(&from), fromLength);
    buffer[0] = 0;
    ::sendto(fd, buffer, 8, 0, reinterpret_cast<sockaddr*>(&from), fromLength);
    EXPECT_TRUE(second.waitFor(1));
    EXPECT_EQ(second.seen(), 1);
    EXPECT_EQ(replies.seen(), 0);
    ::close(fd);
}

// What a reply holds may reach the transport when it goes (a pinger's helper stops its echo and
// cancels its other requests): the transport lets go of a reply outside its lock, whether the reply
// ran or was cancelled, so neither the reading thread nor the canceller locks itself out.
TEST(EchoTransportTest, AReplyLetGoOfMayCallBackIntoTheTransport)
{
    auto responder = UdpEchoResponder::start("127.0.0.1");
    ASSERT_TRUE(responder.ok()) << responder.error().reason;
    auto opened = EchoTransport::open(EchoTransportKind::Udp);
    ASSERT_TRUE(opened.ok());
    EchoTransport& transport = *opened.value();

    // Counts its destruction and what the transport said meanwhile.
    struct CallsBack {
        EchoTransport* transport;
        Replies* gone;
        std::size_t* pendingSeen;
        CallsBack(EchoTransport* t, Replies* g, std::size_t* p) : transport(t), gone(g), pendingSeen(p) {}
        CallsBack(const CallsBack&) = delete;
        ~CallsBack()
        {
            *pendingSeen = transport->pendingCount();
            gone->one()();
        }
    };
    Replies answered, gone;
    std::size_t pendingSeen = 99;
    auto holder = std::make_shared<CallsBack>(&transport, &gone, &pendingSeen);
    auto heard = answered.one();
    ASSERT_TRUE(transport.send("127.0.0.1", responder.value()->port(), {}, [holder, heard] { heard(); }).ok());
    holder.reset();
    ASSERT_TRUE(answered.waitFor(1));
    // Let go of on the transport's thread once the reply has run.
    EXPECT_TRUE(gone.waitFor(1));
    EXPECT_EQ(pendingSeen, 0u);

    // Cancelled on this thread: a socket that takes the request and never answers.
    int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in silent{};
    silent.sin_family = AF_INET;
    silent.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof silent;
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&silent), sizeof silent), 0);
    ASSERT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&silent), &length), 0);
    pendingSeen = 99;
    holder = std::make_shared<CallsBack>(&transport, &gone, &pendingSeen);
    auto ticket = transport.send("127.0.0.1", ntohs(silent.sin_port), {}, [holder, heard] { heard(); });
    ASSERT_TRUE(ticket.ok());
    holder.reset();
    EXPECT_EQ(transport.pendingCount(), 1u);
    transport.cancel(ticket.value());
    EXPECT_EQ(gone.seen(), 2);
    EXPECT_EQ(pendingSeen, 0u);
    EXPECT_EQ(answered.seen(), 1);
    ::close(fd);
}

TEST(EchoTransportTest, IcmpDatagramSocketIsAnsweredByTheKernel)
{
    std::string reason;
    auto transport = openOrSkip(EchoTransportKind::PingSocket, reason);
    if (!transport)
        GTEST_SKIP() << reason;
    Replies replies;
    ASSERT_TRUE(transport->send("127.0.0.1", 0, {1, 2, 3, 4}, replies.one()).ok());
    ASSERT_TRUE(transport->send("127.0.0.1", 0, {}, replies.one()).ok());
    EXPECT_TRUE(replies.waitFor(2));
}

TEST(EchoTransportTest, RawSocketMatchesRepliesNotItsOwnRequests)
{
    std::string reason;
    auto transport = openOrSkip(EchoTransportKind::RawSocket, reason);
    if (!transport)
        GTEST_SKIP() << reason;
    Replies replies;
    // On loopback the raw socket reads its own requests too: each must count once, as its reply.
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(transport->send("127.0.0.1", 0, {static_cast<std::uint8_t>(i)}, replies.one()).ok());
    EXPECT_TRUE(replies.waitFor(4));
    EXPECT_EQ(replies.seen(), 4);
    EXPECT_EQ(transport->pendingCount(), 0u);
}

TEST(EchoTransportTest, SharedTransportHonoursTheForcingVariable)
{
    // Each test runs in a process of its own, so the choice is made here for the first time.
    ::setenv(EchoTransport::kForceVariable, "udp", 1);
    auto* shared = EchoTransport::shared();
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(shared->kind(), EchoTransportKind::Udp);
    EXPECT_EQ(EchoTransport::shared(), shared);
}

} // namespace
