/*
 * Small POSIX socket helpers for the network layer. forEachConnectedSocket lists /proc/self/fd and
 * asks each descriptor for its local and peer addresses; toAddress turns those addresses into text
 * and a port. shutdownConnection finds one socket by port and peer through that scan.
 * unpaceLoopbackConnection inspects a single descriptor the caller names. The signal and
 * thread-name helpers are independent wrappers.
 */
#include "host/net/SocketSupport.h"

#include "host/net/IpAddress.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>

#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <system_error>

namespace host::net::detail {

namespace {

std::optional<SocketAddress> toAddress(const sockaddr_storage& storage)
{
    // INET6_ADDRSTRLEN is large enough for the text form of either family.
    char text[INET6_ADDRSTRLEN] = {};
    if (storage.ss_family == AF_INET) {
        const auto& in = reinterpret_cast<const sockaddr_in&>(storage);
        inet_ntop(AF_INET, &in.sin_addr, text, sizeof text);
        return SocketAddress{text, ntohs(in.sin_port)};
    }
    if (storage.ss_family == AF_INET6) {
        const auto& in6 = reinterpret_cast<const sockaddr_in6&>(storage);
        inet_ntop(AF_INET6, &in6.sin6_addr, text, sizeof text);
        std::string address = text;
        // An IPv4 peer on a dual-stack socket reads as ::ffff:a.b.c.d.
        if (address.rfind("::ffff:", 0) == 0 && address.find('.') != std::string::npos)
            address = address.substr(7);
        return SocketAddress{address, ntohs(in6.sin6_port)};
    }
    // Other families, such as Unix-domain sockets, give nothing and are skipped by the callers.
    return std::nullopt;
}

} // namespace

void forEachConnectedSocket(const std::function<void(int, const SocketAddress&, const SocketAddress&)>& visit)
{
    std::error_code ec;
    std::filesystem::directory_iterator it("/proc/self/fd", ec);
    if (ec)
        return;
    // The descriptor numbers are collected first and probed afterwards, so the probes run after
    // the directory listing has finished.
    std::vector<int> fds;
    for (const auto& entry : it) {
        try {
            // A name that is not a number makes stoi throw, and that entry is skipped.
            fds.push_back(std::stoi(entry.path().filename().string()));
        } catch (...) {
        }
    }
    for (int fd : fds) {
        // Other fds (files, pipes, sockets of other threads) are only asked for their addresses:
        // getsockname fails on what is not a socket.
        sockaddr_storage local{}, peer{};
        socklen_t localLen = sizeof local, peerLen = sizeof peer;
        if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localLen) != 0)
            continue;
        if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerLen) != 0)
            continue; // a listener or an unconnected socket
        auto localAddress = toAddress(local);
        auto peerAddress = toAddress(peer);
        if (localAddress && peerAddress)
            visit(fd, *localAddress, *peerAddress);
    }
}

void ignoreBrokenPipeSignal()
{
    static std::once_flag once;
    // call_once makes any number of calls, from any threads, set the disposition once.
    std::call_once(once, [] { ::signal(SIGPIPE, SIG_IGN); });
}

void setCurrentThreadName(std::string_view name)
{
    // Linux allows thread names of 16 bytes including the terminator, so the name is cut to 15
    // characters.
    std::string cut(name.substr(0, 15));
    pthread_setname_np(pthread_self(), cut.c_str());
}

bool shutdownConnection(std::uint16_t localPort, std::string_view peerAddress, std::uint16_t peerPort)
{
    bool found = false;
    forEachConnectedSocket([&](int fd, const SocketAddress& local, const SocketAddress& peer) {
        // Only the first match is shut down; found keeps later matches, if any, untouched. A
        // socket's local address is not compared, only its local port.
        if (!found && local.port == localPort && peer.port == peerPort && peer.address == peerAddress) {
            ::shutdown(fd, SHUT_RDWR);
            found = true;
        }
    });
    return found;
}

bool unpaceLoopbackConnection(int fd)
{
    sockaddr_storage peer{};
    socklen_t length = sizeof peer;
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) != 0)
        return false;
    auto address = toAddress(peer);
    if (!address || !isLoopbackAddress(address->address))
        return false;
    static constexpr char kReno[] = "reno";
    // The name is passed without its terminating NUL (4 bytes); false when the kernel refuses the
    // option.
    return ::setsockopt(fd, IPPROTO_TCP, TCP_CONGESTION, kReno, sizeof kReno - 1) == 0;
}

} // namespace host::net::detail
