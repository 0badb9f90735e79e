#pragma once
// One accepted TCP connection of a TcpServer. Its events (bytes received, close) run on the server's
// I/O queue; write() and close() may be called from any thread. Bytes are delivered as they arrive,
// in pieces of any size: framing belongs to the protocol on top.
#include "host/foundation/ErrorOr.h"
#include "host/net/TcpEndpoint.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace host::net {

class IoQueue;

class TcpConnection : public std::enable_shared_from_this<TcpConnection> {
public:
    using Id = std::uint64_t;
    enum class CloseReason {
        ClosedByPeer, // the peer closed or reset the connection
        ClosedLocally, // close() or the server's stop()
        Failed, // a read or write failed
    };
    using DataHandler = std::function<void(const std::shared_ptr<TcpConnection>&, std::string_view bytes)>;
    using CloseHandler = std::function<void(const std::shared_ptr<TcpConnection>&, CloseReason, const Error&)>;

    struct Impl;
    // Made by TcpServer.
    explicit TcpConnection(std::unique_ptr<Impl> impl);
    ~TcpConnection();
    TcpConnection(const TcpConnection&) = delete;
    TcpConnection& operator=(const TcpConnection&) = delete;

    // Unique within its server, from 1 on.
    Id id() const;
    const TcpEndpoint& localEndpoint() const;
    const TcpEndpoint& remoteEndpoint() const;
    IoQueue& queue() const;

    // Set them in the server's connection handler: reading starts when that handler returns.
    void setDataHandler(DataHandler handler);
    void setCloseHandler(CloseHandler handler);

    // Small writes go out at once instead of waiting for the peer to acknowledge the last one (the
    // request and reply protocols want this). Best called in the server's connection handler.
    void setNoDelay(bool noDelay);

    // Queues bytes; they go out in the order written. Ignored once the connection is closed. When
    // nothing is waiting, what the socket takes at once is sent from the calling thread. A write that
    // would make more than the limit wait (see setMaxQueuedWriteBytes) closes the connection instead
    // (CloseReason::Failed), with a log line: a peer that reads nothing cannot grow memory without end.
    void write(std::string bytes);
    // The most bytes that may wait to go out; 0 (the default) for no limit.
    void setMaxQueuedWriteBytes(std::size_t limit);
    std::size_t queuedWriteBytes() const;
    // Closes; bytes still queued are dropped. The close handler runs once, on the queue: before
    // close() returns when called there, soon after otherwise.
    void close();
    bool isOpen() const;

    // The server's own bookkeeping (runs after the close handler).
    void setServerCloseHook(CloseHandler hook);
    // Starts reading (the server, after its connection handler).
    void start();

private:
    std::unique_ptr<Impl> m_impl;
};

} // namespace host::net
