#include "host/net/TcpConnection.h"

#include "host/foundation/Log.h"
#include "host/net/TcpConnectionImpl.h"

#include <asio/post.hpp>
#include <asio/write.hpp>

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
    impl.open = false;
    impl.writes.clear();
    asio::error_code ignored;
    impl.socket.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
    impl.socket.close(ignored);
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

void writeNext(const Self& self, TcpConnection::Impl& impl)
{
    if (impl.closed || impl.writes.empty())
        return;
    asio::async_write(impl.socket, asio::buffer(impl.writes.front()), [self, &impl](const asio::error_code& ec, std::size_t) {
        if (ec) {
            failed(self, impl, ec);
            return;
        }
        if (!impl.writes.empty())
            impl.writes.pop_front();
        writeNext(self, impl);
    });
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
    auto self = shared_from_this();
    asio::post(m_impl->queue->context(), [self, bytes = std::move(bytes)]() mutable {
        auto& impl = *self->m_impl;
        if (impl.closed)
            return;
        impl.writes.push_back(std::move(bytes));
        if (impl.writes.size() == 1)
            writeNext(self, impl);
    });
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
