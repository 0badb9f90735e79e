#pragma once
// Assembles station frames (a TestHeader, then mLength body bytes) from bytes that arrive in pieces
// of any size. One reader per connection: a frame is never completed with another peer's bytes.
//
// A header whose length is 0 or less is a frame without body. A header whose length is larger than
// kMaxBodyLength ends the stream: nothing after it can be framed again, so the connection that sent
// it is closed by its owner. Bodies are held as their bytes arrive, never reserved ahead.
#include "app/station/TestHeader.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

struct StationFrame {
    TestHeader header;
    // The body bytes; nothing when the header announced none (mLength 0).
    std::optional<std::string> body;

    // The wire form: header with mLength set to the body's size, then the body.
    static std::string encode(TestHeader header, std::string_view body);
};

class TestFrameReader {
public:
    static constexpr std::int32_t kMaxBodyLength = 1 << 20;

    using HeaderHandler = std::function<void(const TestHeader&)>;
    using FrameHandler = std::function<void(StationFrame&&)>;

    // Consumes bytes. onHeader (optional) runs when a header is complete, onFrame when its frame is.
    // False once the stream is refused (see error()); later calls consume nothing.
    bool feed(std::string_view bytes, const FrameHandler& onFrame, const HeaderHandler& onHeader = {});

    bool failed() const { return m_failed; }
    const std::string& error() const { return m_error; }
    // Bytes of an unfinished header or body held so far.
    std::size_t pendingBytes() const { return m_buffer.size(); }
    // Memory the held bytes take (grows with them, whatever length a header announced).
    std::size_t heldCapacity() const { return m_buffer.capacity(); }
    // Whether a header has been read whose body is still awaited.
    bool awaitingBody() const { return m_header.has_value(); }

private:
    std::string m_buffer;
    std::optional<TestHeader> m_header;
    bool m_failed = false;
    std::string m_error;
};
