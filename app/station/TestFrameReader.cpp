/*
 * Assembles frames from a byte stream that arrives in pieces, one call to feed at a time. m_buffer
 * holds header bytes until kSize have come in. Then the header is decoded and checked, and the
 * same buffer collects the body. m_header marks which of the two is being filled, and it persists
 * across calls. A failure is sticky through m_failed. StationFrame::encode produces the same wire
 * form that feed reads back.
 */
#include "app/station/TestFrameReader.h"

#include <algorithm>

// header is taken by value, so the caller's header keeps its own mLength.
std::string StationFrame::encode(TestHeader header, std::string_view body)
{
    header.mLength = static_cast<std::int32_t>(body.size());
    std::string out = header.encode();
    out.append(body);
    return out;
}

bool TestFrameReader::feed(std::string_view bytes, const FrameHandler& onFrame, const HeaderHandler& onHeader)
{
    if (m_failed)
        return false;
    while (!bytes.empty() || (m_header && m_header->mLength <= 0)) {
        if (!m_header) {
            // Only the bytes still missing from the header are taken; the rest of the input stays
            // for the body or for later frames.
            std::size_t need = TestHeader::kSize - m_buffer.size();
            std::size_t take = std::min(need, bytes.size());
            m_buffer.append(bytes.substr(0, take));
            bytes.remove_prefix(take);
            if (m_buffer.size() < TestHeader::kSize)
                return true;
            TestHeader header = *TestHeader::decode(m_buffer);
            m_buffer.clear();
            // Only the upper bound is checked: a negative length passes here and is then treated
            // as a frame without body.
            if (header.mLength > kMaxBodyLength) {
                m_failed = true;
                m_error = "body length " + std::to_string(header.mLength) + " of command " +
                          std::to_string(header.mCommandId) + " is out of range";
                return false;
            }
            if (onHeader)
                onHeader(header);
            // The body's buffer grows with the bytes that arrive: a declared length reserves nothing.
            m_header = header;
        }
        if (m_header->mLength <= 0) {
            // The reader goes back to awaiting a header before onFrame runs.
            StationFrame frame{*m_header, std::nullopt};
            m_header.reset();
            onFrame(std::move(frame));
            continue;
        }
        std::size_t need = static_cast<std::size_t>(m_header->mLength) - m_buffer.size();
        std::size_t take = std::min(need, bytes.size());
        m_buffer.append(bytes.substr(0, take));
        bytes.remove_prefix(take);
        if (m_buffer.size() < static_cast<std::size_t>(m_header->mLength))
            return true;
        // After the move, m_buffer is assigned a fresh string, because a moved-from string has
        // unspecified contents and the next header must start from empty.
        StationFrame frame{*m_header, std::move(m_buffer)};
        m_buffer = std::string();
        m_header.reset();
        onFrame(std::move(frame));
    }
    return true;
}
