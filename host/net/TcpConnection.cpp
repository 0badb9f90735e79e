#include "host/net/TcpConnection.h"

#include "host/foundation/Log.h"
#include "host/net/TcpConnectionImpl.h"

#include <asio/post.hpp>
#include <asio/write.hpp>

#include <algorithm>
#include <cerrno>
#include <sys/socket.h>

namespace host::net {

TcpEndpoint toTcpEndpoint(const asio::ip::tcp::endpoint& endpoint)
{
    auto address = endpoint.address();
    if (address.is_v6() && address.to_v6().is_v4_mapped())
        address = asio::ip::make_address_v4(asio::ip::v4_mapped, address.to_v6());
    return TcpEndpoint{address.to_string(), endpoint.port()};
}

namespace {

using Self = std::shared_ptr<TcpConnection>;

void finish(const Self& self, TcpConnection::Impl& impl, TcpConnection::CloseReason reason, const Error& error)
{
    if (impl.closed)
        return;
    impl.closed = true;
    {
        std::lock_guard lock(impl.writeMutex);
        impl.open = false;
        impl.writes.clear();
        impl.queuedBytes = 0;
        impl.writing = false;
        asio::error_code ignored;
        impl.socket.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
        impl.socket.close(ignored);
    }
    TcpConnection::CloseHandler onClose, hook;
    {
        std::lock_guard lock(impl.handlerMutex);
        onClose = impl.onClose;
        hook = impl.serverHook;
    }
    if (onClose)
        onClose(self, reason, error);
    if (hook)
        hook(self, reason, error);
    // Handlers often hold the connection: let both go now that nothing more will be delivered.
    std::lock_guard lock(impl.handlerMutex);
    impl.onData = nullptr;
    impl.onClose = nullptr;
    impl.serverHook = nullptr;
}

void failed(const Self& self, TcpConnection::Impl& impl, const asio::error_code& ec)
{
    if (impl.closed)
        return;
    if (ec == asio::error::eof || ec == asio::error::connection_reset || ec == asio::error::broken_pipe)
        finish(self, impl, TcpConnection::CloseReason::ClosedByPeer, Error{ec.value(), ec.message()});
    else
        finish(self, impl, TcpConnection::CloseReason::Failed, Error{ec.value(), ec.message()});
}

void readNext(const Self& self, TcpConnection::Impl& impl)
{
    if (impl.closed)
        return;
    impl.socket.async_read_some(asio::buffer(impl.buffer), [self, &impl](const asio::error_code& ec, std::size_t n) {
        if (ec) {
            failed(self, impl, ec);
            return;
        }
        TcpConnection::DataHandler onData;
        {
            std::lock_guard lock(impl.handlerMutex);
            onData = impl.onData;
        }
        if (onData && n > 0)
            onData(self, std::string_view(impl.buffer.data(), n));
        readNext(self, impl);
    });
}

// Queue thread: sends the waiting bytes one piece after the other until none is left.
void writeNext(const Self& self, TcpConnection::Impl& impl)
{
    std::string* front = nullptr;
    {
        std::lock_guard lock(impl.writeMutex);
        if (impl.closed || impl.writes.empty()) {
            impl.writing = false;
            return;
        }
        // Writers only append: the front element stays where it is until this write completes.
        front = &impl.writes.front();
    }
    asio::async_write(impl.socket, asio::buffer(*front), [self, &impl](const asio::error_code& ec, std::size_t) {
        if (ec) {
            failed(self, impl, ec);
            return;
        }
        {
            std::lock_guard lock(impl.writeMutex);
            if (!impl.writes.empty()) {
                impl.queuedBytes -= std::min(impl.queuedBytes, impl.writes.front().size());
                impl.writes.pop_front();
            }
        }
        writeNext(self, impl);
    });
}

// Sends what the socket takes now without waiting; the number of bytes sent. Errors other than a
// full socket buffer are left for the queue's write, which reports them as the connection's failure.
std::size_t sendWithoutWaiting(int descriptor, std::string_view bytes)
{
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        ssize_t n = ::send(descriptor, bytes.data() + sent, bytes.size() - sent, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        break;
    }
    return sent;
}

} // namespace

TcpConnection::TcpConnection(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}

TcpConnection::~TcpConnection() = default;

TcpConnection::Id TcpConnection::id() const { return m_impl->id; }

const TcpEndpoint& TcpConnection::localEndpoint() const { return m_impl->local; }

const TcpEndpoint& TcpConnection::remoteEndpoint() const { return m_impl->remote; }

IoQueue& TcpConnection::queue() const { return *m_impl->queue; }

void TcpConnection::setDataHandler(DataHandler handler)
{
    std::lock_guard lock(m_impl->handlerMutex);
    m_impl->onData = std::move(handler);
}

void TcpConnection::setCloseHandler(CloseHandler handler)
{
    std::lock_guard lock(m_impl->handlerMutex);
    m_impl->onClose = std::move(handler);
}

void TcpConnection::setServerCloseHook(CloseHandler hook)
{
    std::lock_guard lock(m_impl->handlerMutex);
    m_impl->serverHook = std::move(hook);
}

void TcpConnection::write(std::string bytes)
{
    if (bytes.empty() || !m_impl->open)
        return;
    auto& impl = *m_impl;
    std::size_t waiting = 0;
    {
        std::lock_guard lock(impl.writeMutex);
        if (!impl.open)
            return;
        // With nothing waiting, the bytes go out from the writer's own thread: a reply written on the
        // main queue then reaches the peer without first waking the I/O queue. Whatever the socket
        // does not take at once waits for the queue, behind which every later write lines up.
        if (!impl.writing) {
            std::size_t sent = sendWithoutWaiting(impl.socket.native_handle(), bytes);
            if (sent == bytes.size())
                return;
            bytes.erase(0, sent);
        }
        if (impl.maxQueuedBytes != 0 && impl.queuedBytes + bytes.size() > impl.maxQueuedBytes) {
            waiting = impl.queuedBytes + bytes.size();
            // Closed from here on: later writes are dropped, and the close is reported once.
            impl.open = false;
        } else {
            impl.queuedBytes += bytes.size();
            impl.writes.push_back(std::move(bytes));
            if (impl.writing)
                return;
            impl.writing = true;
        }
    }
    auto self = shared_from_this();
    if (waiting != 0) {
        LOG_WARN("{}: closing {}: the peer reads nothing, {} bytes would wait (at most {})", impl.queue->label(),
                 impl.remote.toString(), waiting, impl.maxQueuedBytes);
        asio::post(impl.queue->context(), [self] {
            finish(self, *self->m_impl, CloseReason::Failed, Error{0, "the peer reads nothing: too many bytes wait"});
        });
        return;
    }
    asio::post(impl.queue->context(), [self] { writeNext(self, *self->m_impl); });
}

void TcpConnection::close()
{
    auto self = shared_from_this();
    auto closeNow = [self] { finish(self, *self->m_impl, CloseReason::ClosedLocally, Error{0, "closed locally"}); };
    // On the queue itself close at once, so that whoever closes (a handler, the server's stop) can
    // count on the close handler having run when close() returns.
    if (m_impl->queue->isCurrent())
        closeNow();
    else
        asio::post(m_impl->queue->context(), closeNow);
}

bool TcpConnection::isOpen() const { return m_impl->open; }

void TcpConnection::setMaxQueuedWriteBytes(std::size_t limit)
{
    std::lock_guard lock(m_impl->writeMutex);
    m_impl->maxQueuedBytes = limit;
}

std::size_t TcpConnection::queuedWriteBytes() const
{
    std::lock_guard lock(m_impl->writeMutex);
    return m_impl->queuedBytes;
}

void TcpConnection::setNoDelay(bool noDelay)
{
    asio::error_code ignored;
    m_impl->socket.set_option(asio::ip::tcp::no_delay(noDelay), ignored);
}

void TcpConnection::start()
{
    auto self = shared_from_this();
    asio::post(m_impl->queue->context(), [self] { readNext(self, *self->m_impl); });
}

} // namespace host::net
