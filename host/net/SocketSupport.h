#pragma once
// Small socket-level helpers shared by the servers and clients of host::net.
#include <cstdint>
#include <string>
#include <string_view>

namespace host::net::detail {

// Writing to a socket whose peer has gone must give an error, not kill the process: SIGPIPE is
// ignored process-wide (idempotent).
void ignoreBrokenPipeSignal();

// Names the calling thread for debuggers and profilers (cut to the system's 15 characters).
void setCurrentThreadName(std::string_view name);

// Shuts down (both directions) the connected TCP socket of this process whose local port and peer
// match; true when one was found. The embedded HTTP server keeps its sockets to itself, so this is
// how a handler drops its connection without a reply. Only for a socket the calling thread owns
// (nobody may close it meanwhile): the sockets of the process are looked at one by one.
bool shutdownConnection(std::uint16_t localPort, std::string_view peerAddress, std::uint16_t peerPort);

} // namespace host::net::detail
