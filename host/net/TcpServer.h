#pragma once
// A TCP server (standalone Asio) whose socket events run on a named I/O queue of its own (or one
// shared with other servers). Each accepted peer is first offered to the accept filter; a refused
// peer is closed at once and never becomes a connection.
#include "host/foundation/ErrorOr.h"
#include "host/net/IoQueue.h"
#include "host/net/TcpConnection.h"
#include "host/net/TcpEndpoint.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace host::net {

class TcpServer {
public:
    using AcceptFilter = std::function<bool(const TcpEndpoint& peer)>;
    using ConnectionHandler = std::function<void(const std::shared_ptr<TcpConnection>&)>;
    using DisconnectHandler = TcpConnection::CloseHandler;
    using RejectHandler = std::function<void(const TcpEndpoint& peer)>;
    using ErrorHandler = std::function<void(const Error&)>;

    // A server with an I/O queue of its own, named label.
    explicit TcpServer(std::string queueLabel);
    explicit TcpServer(std::shared_ptr<IoQueue> queue);
    // Stops the server.
    ~TcpServer();
    TcpServer(const TcpServer&) = delete;
    TcpServer& operator=(const TcpServer&) = delete;

    // Every handler runs on the I/O queue.
    void setAcceptFilter(AcceptFilter filter);
    // A new connection: set its data and close handlers here; reading starts afterwards.
    void setConnectionHandler(ConnectionHandler handler);
    // Any connection closed (after the connection's own close handler).
    void setDisconnectHandler(DisconnectHandler handler);
    void setRejectHandler(RejectHandler handler);
    // Accepting failed for good: the listener is closed and the server no longer listens.
    void setListenerClosedHandler(ErrorHandler handler);

    // As many connections as the system lets wait for accept: a burst of peers connecting at once
    // must not overflow the queue (a dropped connect is retried by the peer only a second later).
    static constexpr int kDefaultBacklog = 4096;

    // Listens on address:port with SO_REUSEADDR (port 0: an ephemeral port); the bound port.
    ErrorOr<std::uint16_t> listen(const std::string& address, std::uint16_t port, int backlog = kDefaultBacklog);
    // Closes the listener and every connection (their close handlers run before this returns, unless
    // called on the I/O queue itself). Idempotent.
    void stop();

    bool isListening() const;
    std::uint16_t port() const;
    std::vector<std::shared_ptr<TcpConnection>> connections() const;
    std::shared_ptr<TcpConnection> connection(TcpConnection::Id id) const;
    // Writes the same bytes to every open connection; returns how many.
    std::size_t writeToAll(const std::string& bytes);

    IoQueue& queue() const;

private:
    struct Impl;
    std::shared_ptr<Impl> m_impl;
};

} // namespace host::net
