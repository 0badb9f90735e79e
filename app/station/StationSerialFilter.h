#pragma once
// Drops repeated and stale station commands by serial number, for one connection.
//
// The station counts serial numbers up in 16 bits and wraps. A command passes when it is the first
// since the connection was accepted, or when its serial number lies outside the 10 000 numbers at and
// below the last processed one, compared modulo 2^16 (so a repeat is dropped whatever the top bit,
// and a counter that wrapped is followed). Heartbeats always pass and leave the state alone.
#include "app/station/TestHeader.h"

#include <cstdint>
#include <optional>

class StationSerialFilter {
public:
    // How far below the last processed serial number a command is still taken as stale.
    static constexpr int kStaleWindow = 9999;

    // True when the command is to be handled; a passing command becomes the last processed one.
    bool shouldProcess(const TestHeader& header);
    // Back to "no serial yet".
    void reset() { m_last.reset(); }
    std::optional<std::uint16_t> lastProcessedSn() const { return m_last; }

private:
    std::optional<std::uint16_t> m_last;
};
