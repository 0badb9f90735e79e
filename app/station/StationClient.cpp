/*
 * Wraps a blocking TcpClient with framing and reply matching. Bytes from readSome go through
 * TestFrameReader into m_framed, and readWire hands those frames out one at a time. readFrame and
 * readReply first draw from m_pending, where frames that were read but not yet asked for wait, so
 * nothing read is lost while looking for one particular reply. send numbers commands from a
 * counter that skips 0.
 */
#include "app/station/StationClient.h"

#include <chrono>

host::ErrorOr<void> StationClient::connect(const std::string& address, std::uint16_t port, host::Seconds timeout)
{
    // A new connection starts with no leftover frames or half-read bytes from the last one; the
    // serial counter carries on.
    m_pending.clear();
    m_framed.clear();
    m_reader = TestFrameReader();
    return m_client.connect(address, port, timeout);
}

std::string StationClient::requestFrame(std::int16_t commandId, std::uint16_t serialNo, std::string_view body)
{
    TestHeader header;
    header.mType = 1;
    header.mCommandId = commandId;
    // The same 16 bits go on the wire: for example, 40000 is stored as -25536.
    header.mSerialNo = static_cast<std::int16_t>(serialNo);
    header.mResult = 0;
    return StationFrame::encode(header, body);
}

host::ErrorOr<void> StationClient::sendRaw(std::string_view bytes, host::Seconds timeout)
{
    return m_client.write(bytes, timeout);
}

host::ErrorOr<std::uint16_t> StationClient::send(std::int16_t commandId, std::string_view body, std::uint16_t serialNo)
{
    // The counter wraps from 65535 to 0 and is stepped once more to 1, so 0 is never used as a
    // serial.
    if (serialNo == 0) {
        if (++m_nextSerial == 0)
            ++m_nextSerial;
        serialNo = m_nextSerial;
    } else {
        // The counter goes on from a number chosen by the caller, so the next command is not a repeat.
        m_nextSerial = serialNo;
    }
    auto written = m_client.write(requestFrame(commandId, serialNo, body));
    if (!written)
        return written.error();
    return serialNo;
}

host::ErrorOr<StationFrame> StationClient::readWire(host::Seconds timeout)
{
    // One deadline covers the whole loop; each readSome gets only what remains, clamped to zero
    // once the deadline has passed.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::nanoseconds>(timeout);
    while (m_framed.empty()) {
        // A reader that failed stays failed, so every later read returns its error until connect
        // replaces it.
        if (m_reader.failed())
            return host::Error{-1, m_reader.error()};
        auto left = std::chrono::duration_cast<host::Seconds>(deadline - std::chrono::steady_clock::now());
        auto bytes = m_client.readSome(std::max(left, host::Seconds(0)));
        if (!bytes)
            return bytes.error();
        // One chunk of bytes can complete several frames; all of them are queued, and later calls
        // return them without reading.
        m_reader.feed(*bytes, [this](StationFrame&& frame) { m_framed.push_back(std::move(frame)); });
    }
    StationFrame frame = std::move(m_framed.front());
    m_framed.pop_front();
    return frame;
}

std::size_t StationClient::poll(host::Seconds timeout)
{
    std::size_t count = 0;
    for (;;) {
        // After the first frame, each further frame gets only 1 ms, so poll ends soon after
        // traffic stops; any error, a time-out included, ends the loop.
        auto frame = readWire(count == 0 ? timeout : host::Seconds(0.001));
        if (!frame)
            return count;
        m_pending.push_back(std::move(*frame));
        ++count;
    }
}

host::ErrorOr<StationFrame> StationClient::readFrame(host::Seconds timeout)
{
    if (!m_pending.empty()) {
        StationFrame frame = std::move(m_pending.front());
        m_pending.pop_front();
        return frame;
    }
    return readWire(timeout);
}

host::ErrorOr<StationFrame> StationClient::readReply(std::int16_t commandId, std::uint16_t serialNo, host::Seconds timeout)
{
    // Frames already set aside are searched first, oldest first.
    for (auto it = m_pending.begin(); it != m_pending.end(); ++it) {
        if (it->header.mCommandId == commandId && it->header.serialNumber() == serialNo) {
            StationFrame frame = std::move(*it);
            m_pending.erase(it);
            return frame;
        }
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::nanoseconds>(timeout);
    for (;;) {
        auto left = std::chrono::duration_cast<host::Seconds>(deadline - std::chrono::steady_clock::now());
        // Checked before every read, so a run of frames that do not match cannot hold the caller
        // past the time-out.
        if (left <= host::Seconds(0))
            return host::Error{-1001, "no reply to command " + std::to_string(commandId) + " serial " + std::to_string(serialNo)};
        auto frame = readWire(left);
        if (!frame)
            return frame.error();
        if (frame->header.mCommandId == commandId && frame->header.serialNumber() == serialNo)
            return frame;
        // Frames for other commands or serials, such as another station's replies, are kept in
        // order for readFrame or a later readReply.
        m_pending.push_back(std::move(*frame));
    }
}

host::ErrorOr<StationFrame> StationClient::request(std::int16_t commandId, std::string_view body, host::Seconds timeout)
{
    auto serial = send(commandId, body);
    if (!serial)
        return serial.error();
    return readReply(commandId, *serial, timeout);
}
