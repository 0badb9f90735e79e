#pragma once
// Small socket-level helpers shared by the servers and clients of host::net.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace host::net::detail {

// Writing to a socket whose peer has gone must give an error, not kill the process: SIGPIPE is
// ignored process-wide (idempotent).
void ignoreBrokenPipeSignal();

// Names the calling thread for debuggers and profilers (cut to the system's 15 characters).
void setCurrentThreadName(std::string_view name);

struct SocketAddress {
    std::string address;
    std::uint16_t port = 0;
};

// Visits the connected TCP sockets of this process: fd, local address, peer address (an IPv4 peer
// on a dual-stack socket as a.b.c.d).
void forEachConnectedSocket(const std::function<void(int, const SocketAddress&, const SocketAddress&)>& visit);

// Shuts down (both directions) the connected TCP socket of this process whose local port and peer
// match; true when one was found. The embedded HTTP server keeps its sockets to itself, so this is
// how a handler drops its connection without a reply. Only for a socket the calling thread owns
// (nobody may close it meanwhile): the sockets of the process are looked at one by one.
bool shutdownConnection(std::uint16_t localPort, std::string_view peerAddress, std::uint16_t peerPort);

// Gives a connected TCP socket whose peer is on this host (loopback) a congestion control that does
// not pace: Reno, which every system allows. Between two ends of one host there is no path to
// measure and no queue to spare, yet a pacing one (BBR, a common system default) sends at its
// estimate of the path's bandwidth, which on loopback is only how fast the peer happened to read
// while the connection was young: a download then stays at a fraction of what the processors do
// (a 20 MB file at 2 GB/s instead of 9). A peer elsewhere keeps the system's choice. True when
// changed.
bool unpaceLoopbackConnection(int fd);

} // namespace host::net::detail
