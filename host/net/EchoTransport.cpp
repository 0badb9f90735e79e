/*
 * Sends echo requests to IPv4 loopback addresses over one of three socket kinds and runs each
 * registered reply callback when the matching reply arrives. send() stores the callback under a
 * fresh wire sequence number and ticket, then writes a packet built by makeEchoPacket(). A Reader
 * on the transport's IoQueue thread drains the socket, and Impl::received() matches replies by
 * sequence. The pending map and the counters are shared between callers' threads and the queue
 * thread, guarded by Impl::mutex. UdpEchoResponder is the loopback UDP peer that turns requests
 * into replies for the Udp kind.
 */
#include "host/net/EchoTransport.h"

#include "host/foundation/Log.h"
#include "host/net/IoQueue.h"

#include <asio/io_context.hpp>
#include <asio/posix/stream_descriptor.hpp>

#include <arpa/inet.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <random>
#include <sys/socket.h>
#include <unistd.h>

namespace host::net {

namespace {

constexpr std::uint8_t kEchoReply = 0;
constexpr std::uint8_t kEchoRequest = 8;

// Keeps the errno value as the code and adds strerror's text.
Error errnoError(const char* what, int err)
{
    return Error{err, fmt::format("{}: {}", what, std::strerror(err))};
}

std::optional<in_addr> loopbackV4(std::string_view address)
{
    in_addr a{};
    std::string text(address);
    if (::inet_pton(AF_INET, text.c_str(), &a) != 1)
        return std::nullopt;
    if ((ntohl(a.s_addr) >> 24) != 127)
        return std::nullopt;
    return a;
}

int openSocket(int type, int protocol)
{
    // The socket is non-blocking so that draining loops end on EAGAIN, and it is closed on exec.
    return ::socket(AF_INET, type | SOCK_NONBLOCK | SOCK_CLOEXEC, protocol);
}

// Reads datagrams from fd whenever it is readable, on the queue, and hands each to onDatagram until
// the descriptor is closed.
struct Reader : std::enable_shared_from_this<Reader> {
    asio::posix::stream_descriptor descriptor;
    std::function<void(const std::uint8_t*, std::size_t)> onDatagram;

    Reader(asio::io_context& context, int fd) : descriptor(context, fd) {}

    // Each wait re-arms itself after draining, and the captured self keeps the Reader alive while
    // a wait is outstanding. An error, such as the one a closed descriptor gives, ends the chain.
    void wait()
    {
        auto self = shared_from_this();
        descriptor.async_wait(asio::posix::stream_descriptor::wait_read, [self](const asio::error_code& ec) {
            if (ec)
                return;
            self->drain();
            self->wait();
        });
    }

    void drain()
    {
        // Datagrams longer than this buffer are cut to 2048 bytes.
        std::uint8_t buffer[2048];
        for (;;) {
            sockaddr_in from{};
            socklen_t fromLength = sizeof from;
            ssize_t n = ::recvfrom(descriptor.native_handle(), buffer, sizeof buffer, 0,
                                   reinterpret_cast<sockaddr*>(&from), &fromLength);
            if (n < 0)
                return; // EAGAIN: nothing more now
            onDatagram(buffer, static_cast<std::size_t>(n));
        }
    }
};

} // namespace

// Names each kind for log lines.
std::string_view echoTransportName(EchoTransportKind kind)
{
    switch (kind) {
    case EchoTransportKind::PingSocket:
        return "ICMP datagram socket";
    case EchoTransportKind::RawSocket:
        return "raw ICMP socket";
    case EchoTransportKind::Udp:
        return "UDP echo probe";
    }
    // Reached only for a value outside the three enumerators.
    return "?";
}

struct EchoTransport::Impl {
    EchoTransportKind kind;
    // Reply callbacks run on this queue's thread, inside received().
    IoQueue queue{"com.zenko.echo"};
    std::shared_ptr<Reader> reader;
    int fd = -1;
    // Random for each transport; raw and UDP replies carrying another identifier are ignored.
    std::uint16_t identifier = 0;

    mutable std::mutex mutex;
    struct Pending {
        std::uint64_t ticket;
        Reply reply;
    };
    std::map<std::uint16_t, Pending> pending; // by wire sequence
    std::uint16_t nextSequence = 0;
    // Tickets start at 1 and only grow, while the 16-bit sequence wraps from 65535 to 0.
    std::uint64_t nextTicket = 1;
    std::size_t sent = 0;

    void received(const std::uint8_t* bytes, std::size_t size)
    {
        if (kind == EchoTransportKind::RawSocket) {
            // A raw socket hands over the IP header too.
            if (size < 20)
                return;
            // The low nibble of the first byte counts 32-bit words: 0x45 gives a 20-byte header to
            // skip.
            std::size_t headerLength = static_cast<std::size_t>(bytes[0] & 0x0F) * 4;
            if (headerLength < 20 || size < headerLength)
                return;
            bytes += headerLength;
            size -= headerLength;
        }
        // Anything shorter than the 8-byte echo header, or not of type 0 (echo reply), is dropped.
        if (size < 8 || bytes[0] != kEchoReply)
            return;
        // Identifier and sequence are read big-endian, as makeEchoPacket writes them.
        std::uint16_t id = static_cast<std::uint16_t>((bytes[4] << 8) | bytes[5]);
        std::uint16_t sequence = static_cast<std::uint16_t>((bytes[6] << 8) | bytes[7]);
        // The kernel hands a datagram socket only its own replies and writes its own identifier.
        if (kind != EchoTransportKind::PingSocket && id != identifier)
            return;
        // The reply runs under the lock, so once cancel() has returned it neither runs nor will. It is
        // destroyed after the unlock: what it holds may call back into the transport as it goes.
        Reply reply;
        std::lock_guard lock(mutex);
        auto it = pending.find(sequence);
        if (it == pending.end())
            return;
        reply = std::move(it->second.reply);
        // The entry is erased before the call, so a reply runs at most once and a later cancel()
        // of its ticket finds nothing.
        pending.erase(it);
        if (reply)
            reply();
    }
};

ErrorOr<std::unique_ptr<EchoTransport>> EchoTransport::open(EchoTransportKind kind)
{
    int fd = -1;
    switch (kind) {
    case EchoTransportKind::PingSocket:
        fd = openSocket(SOCK_DGRAM, IPPROTO_ICMP);
        break;
    case EchoTransportKind::RawSocket:
        fd = openSocket(SOCK_RAW, IPPROTO_ICMP);
        break;
    case EchoTransportKind::Udp:
        fd = openSocket(SOCK_DGRAM, IPPROTO_UDP);
        break;
    }
    // On failure the errno error is returned, and shared() then tries the next kind.
    if (fd < 0)
        return errnoError("socket", errno);
    if (kind == EchoTransportKind::Udp) {
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
            int err = errno;
            ::close(fd);
            return errnoError("bind", err);
        }
    }
    auto impl = std::make_shared<Impl>();
    impl->kind = kind;
    impl->fd = fd;
    std::random_device seed;
    // The identifier and the first sequence number start at random values.
    impl->identifier = static_cast<std::uint16_t>(seed());
    impl->nextSequence = static_cast<std::uint16_t>(seed());
    impl->reader = std::make_shared<Reader>(impl->queue.context(), fd);
    Impl* raw = impl.get();
    // The Reader belongs to this Impl, and the destructor closes its descriptor on the queue
    // thread before the Impl goes.
    impl->reader->onDatagram = [raw](const std::uint8_t* b, std::size_t n) { raw->received(b, n); };
    auto reader = impl->reader;
    // Waiting starts on the queue thread, where all of the descriptor's handlers run.
    impl->queue.async([reader] { reader->wait(); });
    return std::unique_ptr<EchoTransport>(new EchoTransport(kind, std::move(impl)));
}

EchoTransport::EchoTransport(EchoTransportKind kind, std::shared_ptr<Impl> impl) : m_kind(kind), m_impl(std::move(impl)) {}

EchoTransport::~EchoTransport()
{
    // The reader goes on the queue's thread; the queue then stops with the impl.
    auto reader = m_impl->reader;
    // Closing on the queue thread cancels the outstanding wait, whose handler then sees an error
    // and stops re-arming.
    m_impl->queue.sync([reader] {
        asio::error_code ignored;
        reader->descriptor.close(ignored); // closes the socket
    });
    m_impl->reader.reset();
    // The replies that never came go now, while the transport is whole, outside its lock: what they
    // hold may still cancel into it as it goes.
    std::map<std::uint16_t, Impl::Pending> unanswered;
    {
        std::lock_guard lock(m_impl->mutex);
        // unanswered is destroyed at the end of this body, after the lock is released and before
        // m_impl is.
        unanswered.swap(m_impl->pending);
    }
}

EchoTransport* EchoTransport::shared()
{
    // Built once, on the first call. Each kind in order is tried until one opens, and nullptr is
    // kept if none does.
    static std::unique_ptr<EchoTransport> transport = []() -> std::unique_ptr<EchoTransport> {
        std::vector<EchoTransportKind> order{EchoTransportKind::PingSocket, EchoTransportKind::RawSocket,
                                             EchoTransportKind::Udp};
        // A non-empty value narrows the choice to ping, raw or udp; any other value only logs a
        // warning and keeps the full order.
        if (const char* forced = std::getenv(kForceVariable); forced && *forced) {
            std::string_view f(forced);
            if (f == "ping")
                order = {EchoTransportKind::PingSocket};
            else if (f == "raw")
                order = {EchoTransportKind::RawSocket};
            else if (f == "udp")
                order = {EchoTransportKind::Udp};
            else
                LOG_WARN("{}={} names no echo transport (ping, raw, udp); choosing one", kForceVariable, f);
        }
        for (auto kind : order) {
            auto opened = open(kind);
            if (opened.ok()) {
                LOG_INFO("echo requests go by {}", echoTransportName(kind));
                return std::move(opened.value());
            }
            LOG_INFO("no {}: {}", echoTransportName(kind), opened.error().reason);
        }
        LOG_ERROR("no way to send echo requests: pings get no answer");
        return nullptr;
    }();
    return transport.get();
}

bool EchoTransport::isAllowedDestination(std::string_view address) { return loopbackV4(address).has_value(); }

std::vector<std::uint8_t> EchoTransport::makeEchoPacket(std::uint8_t type, std::uint16_t identifier, std::uint16_t sequence,
                                                        const std::vector<std::uint8_t>& data)
{
    // Bytes 2 and 3 start at zero in the new vector, so the checksum is computed over a zero
    // checksum field, as ICMP requires.
    std::vector<std::uint8_t> packet(8 + data.size());
    packet[0] = type;
    packet[1] = 0;
    packet[4] = static_cast<std::uint8_t>(identifier >> 8);
    packet[5] = static_cast<std::uint8_t>(identifier);
    packet[6] = static_cast<std::uint8_t>(sequence >> 8);
    packet[7] = static_cast<std::uint8_t>(sequence);
    std::copy(data.begin(), data.end(), packet.begin() + 8);
    std::uint16_t sum = checksum(packet.data(), packet.size());
    packet[2] = static_cast<std::uint8_t>(sum >> 8);
    packet[3] = static_cast<std::uint8_t>(sum);
    return packet;
}

std::uint16_t EchoTransport::checksum(const std::uint8_t* bytes, std::size_t size)
{
    std::uint32_t sum = 0;
    // Sums big-endian 16-bit words; an odd last byte counts as the high half of a word.
    for (std::size_t i = 0; i + 1 < size; i += 2)
        sum += static_cast<std::uint32_t>((bytes[i] << 8) | bytes[i + 1]);
    if (size % 2)
        sum += static_cast<std::uint32_t>(bytes[size - 1] << 8);
    // Folds the carries back in: a sum of 0x1FFFE becomes 0xFFFF, whose complement 0x0000 is
    // returned.
    while (sum >> 16)
        sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<std::uint16_t>(~sum);
}

ErrorOr<std::uint64_t> EchoTransport::send(const std::string& address, std::uint16_t udpPort,
                                           const std::vector<std::uint8_t>& data, Reply onReply)
{
    auto destination = loopbackV4(address);
    if (!destination)
        return Error{EHOSTUNREACH, fmt::format("{} is not a loopback address: refused", address)};
    // The Udp kind needs a responder port; the ICMP kinds send with port 0.
    if (m_kind == EchoTransportKind::Udp && udpPort == 0)
        return Error{EHOSTUNREACH, fmt::format("no echo responder on {}", address)};
    std::uint16_t sequence;
    std::uint64_t ticket;
    {
        // Registered before the send: the reply can come back before sendto returns.
        std::lock_guard lock(m_impl->mutex);
        sequence = m_impl->nextSequence++;
        ticket = m_impl->nextTicket++;
        m_impl->pending[sequence] = Impl::Pending{ticket, std::move(onReply)};
    }
    auto packet = makeEchoPacket(kEchoRequest, m_impl->identifier, sequence, data);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr = *destination;
    to.sin_port = m_kind == EchoTransportKind::Udp ? htons(udpPort) : 0;
    ssize_t n = ::sendto(m_impl->fd, packet.data(), packet.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    // On failure the registration is undone with cancel(), so the callback is dropped without
    // running.
    if (n < 0) {
        int err = errno;
        cancel(ticket);
        return errnoError("sendto", err);
    }
    // sent counts only packets that sendto accepted.
    std::lock_guard lock(m_impl->mutex);
    ++m_impl->sent;
    return ticket;
}

void EchoTransport::cancel(std::uint64_t ticket)
{
    // Declared before the lock, so the reply is destroyed after the unlock (see received()).
    Reply dropped;
    std::lock_guard lock(m_impl->mutex);
    // Tickets are not the map key, so this is a linear search; an unknown or already answered
    // ticket changes nothing.
    for (auto it = m_impl->pending.begin(); it != m_impl->pending.end(); ++it)
        if (it->second.ticket == ticket) {
            dropped = std::move(it->second.reply);
            m_impl->pending.erase(it);
            return;
        }
}

std::size_t EchoTransport::pendingCount() const
{
    std::lock_guard lock(m_impl->mutex);
    return m_impl->pending.size();
}

std::size_t EchoTransport::sentCount() const
{
    std::lock_guard lock(m_impl->mutex);
    return m_impl->sent;
}

// ---- The responder -------------------------------------------------------------------------------------------

struct UdpEchoResponder::Impl {
    IoQueue queue{"com.zenko.echo-responder"};
    std::shared_ptr<Reader> reader;
    // Atomic because any thread may read it while the queue thread updates it.
    std::atomic<std::size_t> answered{0};
};

ErrorOr<std::unique_ptr<UdpEchoResponder>> UdpEchoResponder::start(const std::string& address)
{
    auto listenAddress = loopbackV4(address);
    if (!listenAddress)
        return Error{EADDRNOTAVAIL, fmt::format("{} is not a loopback address", address)};
    int fd = openSocket(SOCK_DGRAM, IPPROTO_UDP);
    if (fd < 0)
        return errnoError("socket", errno);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr = *listenAddress;
    socklen_t length = sizeof local;
    // Binding with port 0 and reading the name back gives the port the kernel chose, which is
    // reported to the caller.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) != 0) {
        int err = errno;
        ::close(fd);
        return errnoError("bind", err);
    }
    auto impl = std::make_shared<Impl>();
    impl->reader = std::make_shared<Reader>(impl->queue.context(), fd);
    Impl* raw = impl.get();
    // The reader hands over datagrams without their sender, so the responder reads for itself.
    impl->reader->onDatagram = nullptr;
    auto reader = impl->reader;
    // Uses the same re-arming wait chain as Reader, ending on the error a closed descriptor gives.
    struct Responder : std::enable_shared_from_this<Responder> {
        std::shared_ptr<Reader> reader;
        Impl* impl;
        void wait()
        {
            auto self = shared_from_this();
            reader->descriptor.async_wait(asio::posix::stream_descriptor::wait_read, [self](const asio::error_code& ec) {
                if (ec)
                    return;
                self->answerAll();
                self->wait();
            });
        }
        void answerAll()
        {
            std::uint8_t buffer[2048];
            for (;;) {
                sockaddr_in from{};
                socklen_t fromLength = sizeof from;
                ssize_t n = ::recvfrom(reader->descriptor.native_handle(), buffer, sizeof buffer, 0,
                                       reinterpret_cast<sockaddr*>(&from), &fromLength);
                if (n < 0)
                    return;
                // Only echo requests from this machine's loopback are answered.
                if (n < 8 || buffer[0] != kEchoRequest || (ntohl(from.sin_addr.s_addr) >> 24) != 127)
                    continue;
                // Only the type and checksum change, so identifier, sequence and data go back as
                // they came and the sender can match the reply by sequence.
                buffer[0] = kEchoReply;
                // The checksum field is zeroed before the checksum is recomputed over the whole
                // datagram.
                buffer[2] = buffer[3] = 0;
                std::uint16_t sum = EchoTransport::checksum(buffer, static_cast<std::size_t>(n));
                buffer[2] = static_cast<std::uint8_t>(sum >> 8);
                buffer[3] = static_cast<std::uint8_t>(sum);
                // Counted before it goes: the asker may hear the reply, and read the count, before
                // sendto has returned here.
                ++impl->answered;
                if (::sendto(reader->descriptor.native_handle(), buffer, static_cast<std::size_t>(n), 0,
                             reinterpret_cast<sockaddr*>(&from), fromLength) < 0)
                    --impl->answered;
            }
        }
    };
    auto responder = std::make_shared<Responder>();
    responder->reader = reader;
    responder->impl = raw;
    impl->queue.async([responder] { responder->wait(); });
    // The bound address is reported as dotted text, together with the kernel-chosen port.
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &local.sin_addr, text, sizeof text);
    return std::unique_ptr<UdpEchoResponder>(new UdpEchoResponder(text, ntohs(local.sin_port), std::move(impl)));
}

UdpEchoResponder::UdpEchoResponder(std::string address, std::uint16_t port, std::shared_ptr<Impl> impl)
    : m_address(std::move(address)), m_port(port), m_impl(std::move(impl))
{
}

UdpEchoResponder::~UdpEchoResponder()
{
    auto reader = m_impl->reader;
    // Closing on the queue thread ends the Responder's wait chain, as in EchoTransport's
    // destructor.
    m_impl->queue.sync([reader] {
        asio::error_code ignored;
        reader->descriptor.close(ignored);
    });
}

std::size_t UdpEchoResponder::answered() const { return m_impl->answered.load(); }

} // namespace host::net
