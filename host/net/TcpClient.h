#pragma once
// A blocking TCP client with time-outs (real time), for tests and the station simulator: connect,
// write, read. Bytes that arrive beyond what a read asked for are kept for the next read.
#include "host/foundation/Clock.h"
#include "host/foundation/ErrorOr.h"
#include "host/net/TcpEndpoint.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace host::net {

class TcpClient {
public:
    TcpClient();
    ~TcpClient();
    TcpClient(const TcpClient&) = delete;
    TcpClient& operator=(const TcpClient&) = delete;

    // Errors carry NetErrorCode values: CannotConnectToHost (refused), TimedOut,
    // NetworkConnectionLost (the peer closed), Unknown.
    ErrorOr<void> connect(const std::string& address, std::uint16_t port, Seconds timeout = Seconds(5));
    // The local address later connects leave from (a test stands for a peer at another address of
    // loopback); empty lets the system choose.
    void setSourceAddress(std::string address);
    ErrorOr<void> write(std::string_view bytes, Seconds timeout = Seconds(5));
    // What has arrived (at least one byte), waiting up to timeout for the first.
    ErrorOr<std::string> readSome(Seconds timeout = Seconds(5));
    // Exactly count bytes; on a time-out or close the bytes read so far stay for the next read.
    ErrorOr<std::string> readExactly(std::size_t count, Seconds timeout = Seconds(5));
    // Reads until the peer closes; true when it did within timeout. What arrives meanwhile is kept.
    bool waitForClose(Seconds timeout = Seconds(5));

    void close();
    bool isConnected() const;
    TcpEndpoint localEndpoint() const;
    TcpEndpoint remoteEndpoint() const;
    // Bytes received and not yet read.
    std::size_t buffered() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace host::net
