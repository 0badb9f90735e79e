/*
 * Runs the self-check client's socket on the I/O queue. connectToHost creates an Impl holding the
 * asio socket, opens and binds it on the queue, then starts an asynchronous connect whose handler
 * reports success and keeps reading until the far end goes. The I/O handlers keep the Impl alive
 * through a shared copy but hold the socket object only weakly, so a destroyed socket receives
 * nothing. connectionEnded closes the socket, clears m_impl and posts the disconnect; the reported
 * flag limits each Impl to one report, and closing decides whether that report carries the error.
 */
#include "app/station/StationCheckSocket.h"

#include "host/foundation/RunLoop.h"
#include "host/net/IoQueue.h"

#include <asio.hpp>

// State for one connect attempt; each attempt gets a fresh one, so the handlers of an old attempt
// see only their own flags and socket.
struct StationCheckSocket::Impl {
    explicit Impl(asio::io_context& context) : socket(context) {}
    asio::ip::tcp::socket socket;
    std::array<char, 4096> buffer{};
    // Set when the close was asked for, so the report carries no error.
    bool closing = false;
    // Set once the disconnect has been reported, or by the destructor; handlers that find it set
    // return without reporting.
    bool reported = false;
};

StationCheckSocket::StationCheckSocket(std::shared_ptr<host::net::IoQueue> queue, host::RunLoop& callbackLoop)
    : m_queue(std::move(queue)), m_callbackLoop(callbackLoop)
{
}

// Takes m_impl out under the lock, then closes synchronously on the queue with reported set, so
// the aborted handlers that follow report nothing to anyone.
StationCheckSocket::~StationCheckSocket()
{
    std::shared_ptr<Impl> impl;
    {
        std::lock_guard lock(m_mutex);
        impl = std::move(m_impl);
    }
    if (impl) {
        m_queue->sync([impl] {
            impl->closing = true;
            impl->reported = true;
            asio::error_code ignored;
            impl->socket.close(ignored);
        });
    }
}

void StationCheckSocket::setDelegate(std::weak_ptr<StationCheckSocketDelegate> delegate)
{
    std::lock_guard lock(m_mutex);
    m_delegate = std::move(delegate);
}

std::shared_ptr<StationCheckSocketDelegate> StationCheckSocket::delegate() const
{
    std::lock_guard lock(m_mutex);
    return m_delegate.lock();
}

// Holds only a weak pointer, so a socket destroyed before the post runs reports nothing; the
// delegate is looked up when the post runs, not when it was queued.
void StationCheckSocket::report(bool connected, std::optional<host::Error> error, std::string host, std::uint16_t port)
{
    std::weak_ptr<StationCheckSocket> weak = weak_from_this();
    m_callbackLoop.post([weak, connected, error = std::move(error), host = std::move(host), port] {
        auto self = weak.lock();
        if (!self)
            return;
        auto delegate = self->delegate();
        if (!delegate)
            return;
        if (connected)
            delegate->socketDidConnectToHost(*self, host, port);
        else
            delegate->socketDidDisconnect(*self, error);
    });
}

host::ErrorOr<void> StationCheckSocket::connectToHost(const std::string& host, std::uint16_t port)
{
    asio::error_code ec;
    auto address = asio::ip::make_address(host, ec);
    if (ec)
        return host::Error{ec.value(), "not an address: " + host};
    {
        std::lock_guard lock(m_mutex);
        // One attempt at a time: m_impl stays set from here until connectionEnded, or a failed
        // open or bind, clears it.
        if (m_impl)
            return host::Error{-1, "the check socket is already connected or connecting"};
        m_impl = std::make_shared<Impl>(m_queue->context());
    }
    std::shared_ptr<Impl> impl;
    {
        std::lock_guard lock(m_mutex);
        impl = m_impl;
    }
    std::optional<host::Error> failure;
    std::weak_ptr<StationCheckSocket> weak = weak_from_this();
    asio::ip::tcp::endpoint endpoint(address, port);
    // Runs synchronously, so failure is filled in before sync returns and the lambda's references
    // to locals stay valid.
    m_queue->sync([&] {
        asio::error_code err;
        impl->socket.open(endpoint.protocol(), err);
        if (!err)
            impl->socket.bind(asio::ip::tcp::endpoint(endpoint.address(), 0), err);
        if (err) {
            failure = host::Error{err.value(), err.message()};
            return;
        }
        m_localPort = impl->socket.local_endpoint(err).port();
        impl->socket.async_connect(endpoint, [weak, impl, host, port](const asio::error_code& connectError) {
            auto self = weak.lock();
            if (!self || impl->reported)
                return;
            if (connectError) {
                self->connectionEnded(impl, host::Error{connectError.value(), connectError.message()});
                return;
            }
            // Set before the report is posted, so isConnected() is already true when the delegate
            // hears of the connection.
            self->m_connected = true;
            self->report(true, std::nullopt, host, port);
            // Read until the far end goes; the bytes themselves are of no interest.
            readNext(weak, impl);
        });
    });
    // Open or bind failed: the Impl is dropped so a later connectToHost can try again, and the
    // delegate hears nothing; the error is the return value.
    if (failure) {
        std::lock_guard lock(m_mutex);
        m_impl.reset();
        return *failure;
    }
    return {};
}

// Each completed read starts the next one into the same 4096-byte buffer; the handler's shared
// copy of the Impl keeps the socket and buffer alive even after m_impl is cleared.
void StationCheckSocket::readNext(std::weak_ptr<StationCheckSocket> weak, std::shared_ptr<Impl> impl)
{
    auto* raw = impl.get();
    raw->socket.async_read_some(asio::buffer(raw->buffer), [weak, impl = std::move(impl)](const asio::error_code& readError, std::size_t) {
        auto self = weak.lock();
        if (!self)
            return;
        if (!readError) {
            readNext(weak, impl);
            return;
        }
        // After connectionEnded or the destructor, closing makes the pending read fail; reported
        // keeps that failure from being reported a second time.
        if (impl->reported)
            return;
        self->connectionEnded(impl, host::Error{readError.value(), readError.message()});
    });
}

void StationCheckSocket::connectionEnded(const std::shared_ptr<Impl>& impl, host::Error error)
{
    impl->reported = true;
    asio::error_code ignored;
    impl->socket.close(ignored);
    m_connected = false;
    {
        std::lock_guard lock(m_mutex);
        // Only the Impl that this end belongs to is cleared from m_impl.
        if (m_impl == impl)
            m_impl.reset();
    }
    // closing was set by disconnect: the report carries no error, even though the cancel ended the
    // operation with operation_aborted.
    if (impl->closing)
        report(false, std::nullopt, {}, 0);
    else
        report(false, std::move(error), {}, 0);
}

// Neither clears m_impl nor reports; the aborted connect or read handler reaches connectionEnded,
// which does both. With no attempt under way it does nothing.
void StationCheckSocket::disconnect()
{
    std::shared_ptr<Impl> impl;
    {
        std::lock_guard lock(m_mutex);
        impl = m_impl;
    }
    if (!impl)
        return;
    m_queue->sync([impl] {
        impl->closing = true;
        asio::error_code ignored;
        impl->socket.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
        // Cancelling makes the pending connect or read finish with operation_aborted, which reports.
        impl->socket.cancel(ignored);
    });
}
