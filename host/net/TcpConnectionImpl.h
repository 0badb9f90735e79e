#pragma once
// The inside of a TcpConnection, shared by TcpConnection.cpp and TcpServer.cpp only.
#include "host/net/IoQueue.h"
#include "host/net/TcpConnection.h"

#include <asio/ip/tcp.hpp>

#include <array>
#include <atomic>
#include <deque>
#include <mutex>

namespace host::net {

struct TcpConnection::Impl {
    Impl(asio::ip::tcp::socket s, Id connectionId, std::shared_ptr<IoQueue> ioQueue)
        : socket(std::move(s)), id(connectionId), queue(std::move(ioQueue))
    {
    }

    asio::ip::tcp::socket socket;
    Id id;
    std::shared_ptr<IoQueue> queue;
    TcpEndpoint local;
    TcpEndpoint remote;

    std::mutex handlerMutex;
    DataHandler onData;
    CloseHandler onClose;
    CloseHandler serverHook;

    std::atomic<bool> open{true};
    // Queue thread only.
    bool closed = false;
    std::array<char, 64 * 1024> buffer{};

    // Writes come from any thread. Under writeMutex: the bytes waiting to go out (the front one may be
    // in flight), whether the queue is sending them (writing), and the socket's closing, so a writer
    // never sends on a descriptor that is being closed.
    std::mutex writeMutex;
    std::deque<std::string> writes;
    bool writing = false;
    // The bytes in writes, and the most that may wait there (0: no limit).
    std::size_t queuedBytes = 0;
    std::size_t maxQueuedBytes = 0;
};

// "::ffff:a.b.c.d" reads as "a.b.c.d".
TcpEndpoint toTcpEndpoint(const asio::ip::tcp::endpoint& endpoint);

} // namespace host::net
