/*
 * Blocking TCP client built on a private io_context that runs on the caller's thread, and only for
 * the length of each call. Each operation starts an Asio asynchronous call and runs the context
 * until it completes or a deadline passes; an operation still running at the deadline is
 * cancelled. Received bytes build up in pending, and readSome and readExactly take them from
 * there, so a read can return data an earlier call received. connect closes any earlier socket and
 * must succeed before writing. A source address must be set before connect to take effect.
 */
#include "host/net/TcpClient.h"

#include "host/net/NetError.h"
#include "host/net/SocketSupport.h"
#include "host/net/TcpConnectionImpl.h"

#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/write.hpp>

#include <array>
#include <optional>

namespace host::net {

namespace {

Error errorFor(NetErrorCode code, const std::string& detail)
{
    // Appends the library's text in parentheses: "Could not connect to the server. (Connection
    // refused)".
    return Error{static_cast<int>(code), std::string(NetError::describe(code)) + (detail.empty() ? "" : " (" + detail + ")")};
}

Error errorFor(const asio::error_code& ec)
{
    // Refused becomes -1004, the code callers compare against; end of stream, reset and broken
    // pipe count as a lost connection.
    if (ec == asio::error::connection_refused)
        return errorFor(NetErrorCode::CannotConnectToHost, ec.message());
    if (ec == asio::error::eof || ec == asio::error::connection_reset || ec == asio::error::broken_pipe)
        return errorFor(NetErrorCode::NetworkConnectionLost, ec.message());
    if (ec == asio::error::timed_out)
        return errorFor(NetErrorCode::TimedOut, {});
    return errorFor(NetErrorCode::Unknown, ec.message());
}

std::chrono::steady_clock::duration toDuration(Seconds s)
{
    // A negative timeout is clamped to zero, which makes the operation time out at once unless it
    // is already complete.
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::max(s, Seconds(0)));
}

} // namespace

struct TcpClient::Impl {
    asio::io_context context{1};
    asio::ip::tcp::socket socket{context};
    std::string pending;
    std::string sourceAddress;
    bool connected = false;

    // Runs one asynchronous operation to its end or until timeout; a late operation is cancelled.
    template <class Start>
    asio::error_code run(Start start, Seconds timeout, std::size_t* transferred = nullptr)
    {
        std::optional<asio::error_code> result;
        std::size_t bytes = 0;
        // The handler writes into result and bytes, which are locals of this call.
        start([&](const asio::error_code& ec, std::size_t n) {
            result = ec;
            bytes = n;
        });
        // restart is needed because an earlier run left the context stopped, and run_for would
        // otherwise return at once.
        context.restart();
        context.run_for(toDuration(timeout));
        if (!result) {
            asio::error_code ignored;
            // After cancelling, the context runs until the cancelled handler has fired, so it
            // never writes into locals that are already gone. Bytes moved before the cancel are
            // still reported.
            socket.cancel(ignored);
            context.restart();
            context.run();
            if (transferred)
                *transferred = bytes;
            return asio::error::timed_out;
        }
        if (transferred)
            *transferred = bytes;
        return *result;
    }

    // Appends whatever arrives next to pending.
    asio::error_code receive(Seconds timeout)
    {
        // A 64 KiB stack buffer, so one receive appends at most 64 KiB.
        std::array<char, 64 * 1024> buffer{};
        std::size_t n = 0;
        auto ec = run([&](auto handler) { socket.async_read_some(asio::buffer(buffer), handler); }, timeout, &n);
        // Appended even when ec is set, so bytes that came before an end of stream or a timeout
        // are not lost.
        pending.append(buffer.data(), n);
        if (ec == asio::error::eof || ec == asio::error::connection_reset)
            connected = false;
        return ec;
    }
};

TcpClient::TcpClient() : m_impl(std::make_unique<Impl>()) { detail::ignoreBrokenPipeSignal(); }

TcpClient::~TcpClient() { close(); }

ErrorOr<void> TcpClient::connect(const std::string& address, std::uint16_t port, Seconds timeout)
{
    // Any earlier socket is shut down and closed first, so one client holds at most one
    // connection.
    close();
    asio::error_code ec;
    auto ip = asio::ip::make_address(address, ec);
    if (ec)
        return errorFor(NetErrorCode::BadURL, "not an address: " + address);
    asio::ip::tcp::endpoint endpoint(ip, port);
    auto& impl = *m_impl;
    // Only with a source address is the socket opened and bound here; port 0 lets the system pick
    // the local port. Without one, async_connect opens the socket itself.
    if (!impl.sourceAddress.empty()) {
        auto source = asio::ip::make_address(impl.sourceAddress, ec);
        if (ec)
            return errorFor(NetErrorCode::BadURL, "not an address: " + impl.sourceAddress);
        impl.socket.open(endpoint.protocol(), ec);
        if (!ec)
            impl.socket.bind(asio::ip::tcp::endpoint(source, 0), ec);
        if (ec) {
            asio::error_code ignored;
            impl.socket.close(ignored);
            return errorFor(ec);
        }
    }
    ec = impl.run(
        [&](auto handler) {
            impl.socket.async_connect(endpoint, [handler](const asio::error_code& e) mutable { handler(e, 0); });
        },
        timeout);
    // On failure or timeout the socket is closed, so later writes and reads report "not
    // connected".
    if (ec) {
        asio::error_code ignored;
        impl.socket.close(ignored);
        return errorFor(ec);
    }
    impl.connected = true;
    return {};
}

ErrorOr<void> TcpClient::write(std::string_view bytes, Seconds timeout)
{
    auto& impl = *m_impl;
    if (!impl.socket.is_open())
        return errorFor(NetErrorCode::NetworkConnectionLost, "not connected");
    // async_write completes only when every byte is written, or on error or timeout.
    auto ec = impl.run([&](auto handler) { asio::async_write(impl.socket, asio::buffer(bytes.data(), bytes.size()), handler); },
                       timeout);
    if (ec)
        return errorFor(ec);
    return {};
}

ErrorOr<std::string> TcpClient::readSome(Seconds timeout)
{
    auto& impl = *m_impl;
    // Bytes already buffered are returned at once, without touching the socket.
    if (impl.pending.empty()) {
        if (!impl.socket.is_open())
            return errorFor(NetErrorCode::NetworkConnectionLost, "not connected");
        auto ec = impl.receive(timeout);
        // Nothing received and no error reported is also treated as a timeout.
        if (impl.pending.empty())
            return errorFor(ec ? ec : asio::error::timed_out);
    }
    // Hands back everything buffered and leaves pending empty.
    return std::exchange(impl.pending, std::string());
}

ErrorOr<std::string> TcpClient::readExactly(std::size_t count, Seconds timeout)
{
    auto& impl = *m_impl;
    auto deadline = std::chrono::steady_clock::now() + toDuration(timeout);
    // One deadline covers every receive: with count 10 and 4 bytes buffered, a receive bringing 8
    // leaves 12, then 10 are returned and 2 stay for the next read.
    while (impl.pending.size() < count) {
        auto left = deadline - std::chrono::steady_clock::now();
        if (left <= std::chrono::steady_clock::duration::zero())
            return errorFor(asio::error::timed_out);
        if (!impl.socket.is_open())
            return errorFor(NetErrorCode::NetworkConnectionLost, "not connected");
        auto ec = impl.receive(std::chrono::duration_cast<Seconds>(left));
        // An error is ignored when the receive that failed still completed the count.
        if (ec && impl.pending.size() < count)
            return errorFor(ec);
    }
    std::string out = impl.pending.substr(0, count);
    impl.pending.erase(0, count);
    return out;
}

bool TcpClient::waitForClose(Seconds timeout)
{
    auto& impl = *m_impl;
    auto deadline = std::chrono::steady_clock::now() + toDuration(timeout);
    // Bytes that arrive while waiting are kept in pending for the next read.
    while (impl.socket.is_open()) {
        auto left = deadline - std::chrono::steady_clock::now();
        if (left <= std::chrono::steady_clock::duration::zero())
            return false;
        // receive never closes the socket, so this loop ends only through one of the returns.
        auto ec = impl.receive(std::chrono::duration_cast<Seconds>(left));
        if (ec == asio::error::timed_out)
            return false;
        if (ec)
            return true; // closed, reset or failed: the connection is over
    }
    return true;
}

void TcpClient::close()
{
    auto& impl = *m_impl;
    asio::error_code ignored;
    if (impl.socket.is_open()) {
        // Shutting down before closing ends both directions for the peer; errors are ignored
        // because the socket may already be dead.
        impl.socket.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
        impl.socket.close(ignored);
    }
    impl.connected = false;
}

void TcpClient::setSourceAddress(std::string address) { m_impl->sourceAddress = std::move(address); }

bool TcpClient::isConnected() const { return m_impl->socket.is_open() && m_impl->connected; }

TcpEndpoint TcpClient::localEndpoint() const
{
    asio::error_code ec;
    auto endpoint = m_impl->socket.local_endpoint(ec);
    // Gives an empty endpoint when the socket is closed or unconnected.
    return ec ? TcpEndpoint{} : toTcpEndpoint(endpoint);
}

TcpEndpoint TcpClient::remoteEndpoint() const
{
    asio::error_code ec;
    auto endpoint = m_impl->socket.remote_endpoint(ec);
    return ec ? TcpEndpoint{} : toTcpEndpoint(endpoint);
}

// Counts bytes already received but not yet read.
std::size_t TcpClient::buffered() const { return m_impl->pending.size(); }

} // namespace host::net
