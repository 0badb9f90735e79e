#pragma once
// The client end of the socket server's loopback self-check: an asynchronous TCP client whose
// connect and disconnect reports reach its delegate on the main queue. What the server sends it is
// read and dropped (replies go to every connection, this one included).
//
// The socket binds its local end before connecting, so the server can tell this connection from a
// station that also comes over loopback.
#include "host/foundation/ErrorOr.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace host {
class RunLoop;
}
namespace host::net {
class IoQueue;
}

class StationCheckSocket;

class StationCheckSocketDelegate {
public:
    virtual ~StationCheckSocketDelegate() = default;
    virtual void socketDidConnectToHost(StationCheckSocket& socket, const std::string& host, std::uint16_t port) {}
    // error is nothing for a close we asked for.
    virtual void socketDidDisconnect(StationCheckSocket& socket, const std::optional<host::Error>& error) {}
};

class StationCheckSocket : public std::enable_shared_from_this<StationCheckSocket> {
public:
    StationCheckSocket(std::shared_ptr<host::net::IoQueue> queue, host::RunLoop& callbackLoop);
    ~StationCheckSocket();
    StationCheckSocket(const StationCheckSocket&) = delete;
    StationCheckSocket& operator=(const StationCheckSocket&) = delete;

    void setDelegate(std::weak_ptr<StationCheckSocketDelegate> delegate);
    std::shared_ptr<StationCheckSocketDelegate> delegate() const;

    // Starts connecting, without a time-out. An error is returned when the attempt cannot even start
    // (a bad address, already connected); the outcome otherwise reaches the delegate.
    host::ErrorOr<void> connectToHost(const std::string& host, std::uint16_t port);
    // Closes; the delegate hears of it (without an error) when a connection was open or under way.
    void disconnect();
    bool isConnected() const { return m_connected; }
    // The local port, known from the start of a connect on.
    std::uint16_t localPort() const { return m_localPort; }

private:
    struct Impl;
    static void readNext(std::weak_ptr<StationCheckSocket> weak, std::shared_ptr<Impl> impl);
    // A failed connect or the end of reading (I/O thread): the socket is closed and let go, and the
    // disconnect is reported once, with the error unless the close was asked for.
    void connectionEnded(const std::shared_ptr<Impl>& impl, host::Error error);
    void report(bool connected, std::optional<host::Error> error, std::string host, std::uint16_t port);

    std::shared_ptr<host::net::IoQueue> m_queue;
    host::RunLoop& m_callbackLoop;
    mutable std::mutex m_mutex;
    std::weak_ptr<StationCheckSocketDelegate> m_delegate;
    std::shared_ptr<Impl> m_impl;
    std::atomic<bool> m_connected{false};
    std::atomic<std::uint16_t> m_localPort{0};
};
