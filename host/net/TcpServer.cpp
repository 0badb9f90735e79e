/*
 * Accepts TCP peers on an Asio acceptor that lives on the I/O queue, screens each one through the
 * accept filter, and turns each accepted socket into a TcpConnection kept in a map by id until
 * that connection's close hook removes it. The public methods do all acceptor work on the queue
 * through sync, and otherwise only copy handlers or the map under the mutex. Impl is held by
 * shared_ptr, and every asynchronous callback captures only a weak_ptr to it, so a pending accept
 * or retry does nothing once the server is gone. Each handler is copied under the mutex and called
 * after the lock is released, so a handler may call the server's setters.
 */
#include "host/net/TcpServer.h"

#include "host/foundation/Log.h"
#include "host/net/TcpConnectionImpl.h"

#include <asio/ip/tcp.hpp>
#include <asio/post.hpp>
#include <asio/steady_timer.hpp>

#include <atomic>
#include <map>
#include <mutex>
#include <optional>

namespace host::net {

struct TcpServer::Impl : std::enable_shared_from_this<TcpServer::Impl> {
    // queue is declared before retryTimer, so it is already set when the timer is built on its
    // context; reordering the members would break this.
    explicit Impl(std::shared_ptr<IoQueue> q) : queue(std::move(q)), retryTimer(queue->context()) {}

    std::shared_ptr<IoQueue> queue;
    // Queue thread only.
    std::optional<asio::ip::tcp::acceptor> acceptor;
    // Delays the next accept after a transient error; stop() cancels it.
    asio::steady_timer retryTimer;

    // Guards the handlers and the connections map, which are read and written from any thread.
    mutable std::mutex mutex;
    AcceptFilter filter;
    ConnectionHandler onConnection;
    DisconnectHandler onDisconnect;
    RejectHandler onReject;
    ErrorHandler onListenerClosed;
    // Holds each connection from accept until its close hook erases it.
    std::map<TcpConnection::Id, std::shared_ptr<TcpConnection>> connections;

    std::atomic<bool> listening{false};
    std::atomic<std::uint16_t> port{0};
    // Starts at 1, so the first connection's id is 1.
    std::atomic<TcpConnection::Id> nextId{1};

    // Returns the handler as it was under the lock, so the caller can run it without holding the
    // mutex.
    template <class T>
    T copy(const T& handler) const
    {
        std::lock_guard lock(mutex);
        return handler;
    }

    // Does nothing once stop() has closed or reset the acceptor, which is what ends the accept
    // loop; every path in accepted() that keeps listening calls this again.
    void accept()
    {
        if (!acceptor || !acceptor->is_open())
            return;
        std::weak_ptr<Impl> weak = weak_from_this();
        acceptor->async_accept([weak](const asio::error_code& ec, asio::ip::tcp::socket socket) {
            if (auto self = weak.lock())
                self->accepted(ec, std::move(socket));
        });
    }

    // Errors after which a later accept may succeed, so the listener is kept.
    static bool isTransient(const asio::error_code& ec)
    {
        return ec == asio::error::connection_aborted || ec == asio::error::no_descriptors ||
               ec == asio::error::no_buffer_space || ec == asio::error::no_memory ||
               ec == asio::error::connection_reset || ec == asio::error::try_again || ec == asio::error::interrupted;
    }

    void accepted(const asio::error_code& ec, asio::ip::tcp::socket socket)
    {
        // operation_aborted is what a pending accept gets when stop() closes the acceptor; the
        // acceptor checks cover a completion that runs after the stop.
        if (ec == asio::error::operation_aborted || !acceptor || !acceptor->is_open())
            return;
        if (ec) {
            if (isTransient(ec)) {
                // Out of descriptors and the like: try again a little later instead of spinning.
                LOG_WARN("{}: accept failed: {}", queue->label(), ec.message());
                std::weak_ptr<Impl> weak = weak_from_this();
                // Waits 100 ms before the next accept.
                retryTimer.expires_after(std::chrono::milliseconds(100));
                retryTimer.async_wait([weak](const asio::error_code& timerError) {
                    if (auto self = weak.lock(); self && !timerError)
                        self->accept();
                });
                return;
            }
            // Any other error ends listening for good: the acceptor is closed, isListening() turns
            // false, and the listener-closed handler is told.
            LOG_ERROR("{}: the listener failed: {}", queue->label(), ec.message());
            asio::error_code ignored;
            acceptor->close(ignored);
            listening = false;
            if (auto handler = copy(onListenerClosed))
                handler(Error{ec.value(), ec.message()});
            return;
        }

        // Each address with its own error: a peer that reset before it was accepted has no remote
        // address, and must not pass for a peer at 0.0.0.0:0 because the local address was read fine.
        asio::error_code remoteError;
        asio::error_code localError;
        auto remote = socket.remote_endpoint(remoteError);
        auto local = socket.local_endpoint(localError);
        // Either failure means the peer is gone; the socket is dropped and accepting goes on.
        if (remoteError || localError) {
            LOG_INFO("{}: a peer left before it was accepted ({})", queue->label(),
                     (remoteError ? remoteError : localError).message());
            asio::error_code ignored;
            socket.close(ignored);
            accept();
            return;
        }
        TcpEndpoint peer = toTcpEndpoint(remote);
        // No filter means every peer is accepted; a refused socket is closed before any connection
        // or id exists for it.
        if (auto filterCopy = copy(filter); filterCopy && !filterCopy(peer)) {
            asio::error_code ignored;
            socket.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
            socket.close(ignored);
            LOG_INFO("{}: refused peer {}", queue->label(), peer.toString());
            if (auto handler = copy(onReject))
                handler(peer);
            accept();
            return;
        }

        // Post-increment of the atomic: the first connection gets 1, the next 2.
        auto impl = std::make_unique<TcpConnection::Impl>(std::move(socket), nextId++, queue);
        impl->local = toTcpEndpoint(local);
        impl->remote = peer;
        auto connection = std::make_shared<TcpConnection>(std::move(impl));
        std::weak_ptr<Impl> weak = weak_from_this();
        // Erases the connection from the map, then calls the disconnect handler; finish() runs
        // this hook after the connection's own close handler.
        connection->setServerCloseHook([weak](const std::shared_ptr<TcpConnection>& closed, TcpConnection::CloseReason reason,
                                              const Error& error) {
            auto self = weak.lock();
            if (!self)
                return;
            {
                std::lock_guard lock(self->mutex);
                self->connections.erase(closed->id());
            }
            if (auto handler = self->copy(self->onDisconnect))
                handler(closed, reason, error);
        });
        {
            std::lock_guard lock(mutex);
            // Inserted before the connection handler runs, so connections() and connection(id)
            // already find it there.
            connections.emplace(connection->id(), connection);
        }
        if (auto handler = copy(onConnection))
            handler(connection);
        // Reading starts only after the handler has had the chance to set the data handler, so no
        // bytes arrive before it.
        connection->start();
        accept();
    }
};

TcpServer::TcpServer(std::string queueLabel) : TcpServer(std::make_shared<IoQueue>(std::move(queueLabel))) {}

TcpServer::TcpServer(std::shared_ptr<IoQueue> queue) : m_impl(std::make_shared<Impl>(std::move(queue))) {}

TcpServer::~TcpServer()
{
    // Closes the listener and every connection before the handlers are cleared.
    stop();
    // Nothing may call into handlers that capture the owner once it is gone.
    std::lock_guard lock(m_impl->mutex);
    // Callbacks that still lock the Impl afterwards find empty handlers and call nothing.
    m_impl->filter = nullptr;
    m_impl->onConnection = nullptr;
    m_impl->onDisconnect = nullptr;
    m_impl->onReject = nullptr;
    m_impl->onListenerClosed = nullptr;
}

void TcpServer::setAcceptFilter(AcceptFilter filter)
{
    std::lock_guard lock(m_impl->mutex);
    m_impl->filter = std::move(filter);
}

void TcpServer::setConnectionHandler(ConnectionHandler handler)
{
    std::lock_guard lock(m_impl->mutex);
    m_impl->onConnection = std::move(handler);
}

void TcpServer::setDisconnectHandler(DisconnectHandler handler)
{
    std::lock_guard lock(m_impl->mutex);
    m_impl->onDisconnect = std::move(handler);
}

void TcpServer::setRejectHandler(RejectHandler handler)
{
    std::lock_guard lock(m_impl->mutex);
    m_impl->onReject = std::move(handler);
}

void TcpServer::setListenerClosedHandler(ErrorHandler handler)
{
    std::lock_guard lock(m_impl->mutex);
    m_impl->onListenerClosed = std::move(handler);
}

ErrorOr<std::uint16_t> TcpServer::listen(const std::string& address, std::uint16_t port, int backlog)
{
    // Set by the lambda when a step fails; it alone decides whether listen reports an error.
    std::optional<Error> failure;
    auto impl = m_impl;
    impl->queue->sync([&] {
        if (impl->acceptor && impl->acceptor->is_open()) {
            // A second listen while the acceptor is open fails, reporting the port already in use.
            failure = Error{-1, "already listening on port " + std::to_string(impl->port)};
            return;
        }
        asio::error_code ec;
        auto ip = asio::ip::make_address(address, ec);
        if (ec) {
            failure = Error{ec.value(), "not an address: " + address};
            return;
        }
        asio::ip::tcp::endpoint endpoint(ip, port);
        asio::ip::tcp::acceptor acceptor(impl->queue->context());
        auto fail = [&](const char* step) {
            failure = Error{ec.value(), std::string(step) + " " + endpoint.address().to_string() + ":" +
                                            std::to_string(port) + " failed: " + ec.message()};
        };
        acceptor.open(endpoint.protocol(), ec);
        if (ec)
            return fail("open");
        acceptor.set_option(asio::ip::tcp::acceptor::reuse_address(true), ec);
        if (ec)
            return fail("reuse address on");
        acceptor.bind(endpoint, ec);
        if (ec)
            return fail("bind");
        acceptor.listen(backlog, ec);
        if (ec)
            return fail("listen on");
        // With port 0 the system picks the port; reading it back here is how listen returns the
        // real one.
        impl->port = acceptor.local_endpoint(ec).port();
        // The acceptor is stored only after every step succeeded, so a failed listen leaves the
        // server not listening.
        impl->acceptor.emplace(std::move(acceptor));
        impl->listening = true;
        impl->accept();
    });
    if (failure)
        return *failure;
    LOG_INFO("{}: listening on {}:{}", impl->queue->label(), address, impl->port.load());
    return impl->port.load();
}

void TcpServer::stop()
{
    auto impl = m_impl;
    impl->queue->sync([impl] {
        asio::error_code ignored;
        // Stops a pending retry from starting another accept.
        impl->retryTimer.cancel();
        if (impl->acceptor) {
            impl->acceptor->close(ignored);
            impl->acceptor.reset();
        }
        impl->listening = false;
        // The map is copied under the mutex and closed outside it, because each close's hook
        // erases from the same map under the same mutex.
        std::vector<std::shared_ptr<TcpConnection>> open;
        {
            std::lock_guard lock(impl->mutex);
            for (auto& [id, connection] : impl->connections)
                open.push_back(connection);
        }
        // On the queue, so each close (and its handlers) happens right here.
        for (auto& connection : open)
            connection->close();
    });
}

bool TcpServer::isListening() const { return m_impl->listening; }

std::uint16_t TcpServer::port() const { return m_impl->port; }

std::vector<std::shared_ptr<TcpConnection>> TcpServer::connections() const
{
    std::lock_guard lock(m_impl->mutex);
    std::vector<std::shared_ptr<TcpConnection>> out;
    for (auto& [id, connection] : m_impl->connections)
        out.push_back(connection);
    return out;
}

std::shared_ptr<TcpConnection> TcpServer::connection(TcpConnection::Id id) const
{
    std::lock_guard lock(m_impl->mutex);
    auto it = m_impl->connections.find(id);
    return it == m_impl->connections.end() ? nullptr : it->second;
}

// Works on a snapshot; counts the connections that were open when checked, though a write may
// still be dropped if one closes meanwhile.
std::size_t TcpServer::writeToAll(const std::string& bytes)
{
    auto all = connections();
    std::size_t count = 0;
    for (auto& connection : all) {
        if (connection->isOpen()) {
            connection->write(bytes);
            ++count;
        }
    }
    return count;
}

IoQueue& TcpServer::queue() const { return *m_impl->queue; }

} // namespace host::net
