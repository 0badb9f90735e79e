#pragma once
// The station's end of the link, blocking and with real-time time-outs: connect to a phone's socket
// port, send commands, read the frames that come back. The station simulator and the tests use it.
#include "app/station/TestFrameReader.h"
#include "app/station/TestHeader.h"
#include "host/foundation/Clock.h"
#include "host/foundation/ErrorOr.h"
#include "host/net/TcpClient.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

class StationClient {
public:
    StationClient() = default;

    host::ErrorOr<void> connect(const std::string& address, std::uint16_t port, host::Seconds timeout = host::Seconds(5));
    void close() { m_client.close(); }
    bool isConnected() const { return m_client.isConnected(); }
    host::net::TcpClient& tcp() { return m_client; }

    // A station request: marker 0xFF 0xFE, version 1, type 1, format 1, the body's length.
    static std::string requestFrame(std::int16_t commandId, std::uint16_t serialNo, std::string_view body);
    host::ErrorOr<void> sendRaw(std::string_view bytes, host::Seconds timeout = host::Seconds(5));
    // Sends a command; serialNo 0 takes the next number of this client's own counter (from 1), which
    // otherwise goes on from the number given.
    host::ErrorOr<std::uint16_t> send(std::int16_t commandId, std::string_view body = {}, std::uint16_t serialNo = 0);

    // The next frame, whatever it answers.
    host::ErrorOr<StationFrame> readFrame(host::Seconds timeout = host::Seconds(5));
    // The next frame that matches (command and serial), keeping the others for later reads: replies
    // go to every station, so a station meets other stations' replies and the phone's events.
    host::ErrorOr<StationFrame> readReply(std::int16_t commandId, std::uint16_t serialNo,
                                          host::Seconds timeout = host::Seconds(5));
    // Sends and waits for the reply to it.
    host::ErrorOr<StationFrame> request(std::int16_t commandId, std::string_view body = {},
                                        host::Seconds timeout = host::Seconds(5));
    // Frames read while looking for another one.
    std::deque<StationFrame>& pending() { return m_pending; }
    // Reads the frames that arrive within timeout (at least one wait) into pending(); how many.
    std::size_t poll(host::Seconds timeout);

private:
    host::ErrorOr<StationFrame> readWire(host::Seconds timeout);

    host::net::TcpClient m_client;
    std::deque<StationFrame> m_pending;
    std::uint16_t m_nextSerial = 0;
    // Bytes are read as they come and framed here; complete frames wait in m_framed.
    TestFrameReader m_reader;
    std::deque<StationFrame> m_framed;
};
