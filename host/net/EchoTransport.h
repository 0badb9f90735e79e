#pragma once
// Echo requests on this machine's loopback: what the simulated phone's ping really sends. The
// handset maps every simulated address that answers to a loopback address and hands the request to
// this transport, which sends a real echo request there and reports the matching reply. It refuses
// every destination outside 127.0.0.0/8, so nothing ever leaves the machine.
//
// Three ways to send, chosen once per process (logged) in this order unless the environment
// variable INSPECTION_ECHO_TRANSPORT ("ping", "raw", "udp") forces one:
//  - an ICMP datagram socket (SOCK_DGRAM, IPPROTO_ICMP): allowed when the process's group lies in
//    net.ipv4.ping_group_range; the kernel sets the identifier and hands this socket only its replies;
//  - a raw ICMP socket (needs CAP_NET_RAW): it sees every ICMP message of the machine, its own
//    requests on loopback too, so replies are matched by type 0, identifier and sequence;
//  - a UDP probe carrying the same 8-byte echo header to a UdpEchoResponder on the mapped address
//    (a container without either right).
// Sockets are non-blocking; sends happen on the caller's thread, replies are read on the transport's
// own I/O queue and reported there.
#include "host/foundation/ErrorOr.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace host::net {

class IoQueue;

enum class EchoTransportKind { PingSocket, RawSocket, Udp };
std::string_view echoTransportName(EchoTransportKind kind);

class EchoTransport {
public:
    using Reply = std::function<void()>;
    static constexpr const char* kForceVariable = "INSPECTION_ECHO_TRANSPORT";

    // Opens a transport of that kind; the system's refusal as the error (EACCES, EPERM, ...).
    static ErrorOr<std::unique_ptr<EchoTransport>> open(EchoTransportKind kind);
    // The process's transport, chosen on first use. Nothing when even UDP cannot be opened.
    static EchoTransport* shared();

    ~EchoTransport();
    EchoTransport(const EchoTransport&) = delete;
    EchoTransport& operator=(const EchoTransport&) = delete;

    EchoTransportKind kind() const { return m_kind; }
    // IPv4 loopback (127.0.0.0/8) in dotted form: the only destinations sent to.
    static bool isAllowedDestination(std::string_view address);

    // Sends one echo request with data to address (udpPort: the responder's, UDP only). onReply runs
    // on the transport's queue when the matching reply arrives, at most once. Answers a ticket for
    // cancel(); an error when the destination is refused or the send fails. onReply must not call
    // back into the transport; what it holds may, when it goes (it is destroyed outside the lock).
    ErrorOr<std::uint64_t> send(const std::string& address, std::uint16_t udpPort, const std::vector<std::uint8_t>& data,
                                Reply onReply);
    // The reply of that request is no longer wanted; once this returns its onReply is not running
    // and never runs.
    void cancel(std::uint64_t ticket);
    std::size_t pendingCount() const;
    // Requests written to the wire so far.
    std::size_t sentCount() const;

    // The 8-byte echo header plus data, with its checksum (type 8 request, 0 reply).
    static std::vector<std::uint8_t> makeEchoPacket(std::uint8_t type, std::uint16_t identifier, std::uint16_t sequence,
                                                    const std::vector<std::uint8_t>& data);
    static std::uint16_t checksum(const std::uint8_t* bytes, std::size_t size);

private:
    struct Impl;
    EchoTransport(EchoTransportKind kind, std::shared_ptr<Impl> impl);
    EchoTransportKind m_kind;
    std::shared_ptr<Impl> m_impl;
};

// Answers every echo request (type 8) that reaches its UDP port with the same bytes as a reply
// (type 0): the far end of the UDP probe, run by the handset on the mapped loopback address.
class UdpEchoResponder {
public:
    // Listens on address (IPv4 loopback only) with a port the system picks.
    static ErrorOr<std::unique_ptr<UdpEchoResponder>> start(const std::string& address);
    ~UdpEchoResponder();
    UdpEchoResponder(const UdpEchoResponder&) = delete;
    UdpEchoResponder& operator=(const UdpEchoResponder&) = delete;

    const std::string& address() const { return m_address; }
    std::uint16_t port() const { return m_port; }
    std::size_t answered() const;

private:
    struct Impl;
    UdpEchoResponder(std::string address, std::uint16_t port, std::shared_ptr<Impl> impl);
    std::string m_address;
    std::uint16_t m_port;
    std::shared_ptr<Impl> m_impl;
};

} // namespace host::net
