#include "app/station/StationSerialFilter.h"

bool StationSerialFilter::shouldProcess(const TestHeader& header)
{
    if (header.mCommandId == station_command::kHeartbeat)
        return true;
    std::uint16_t serial = header.serialNumber();
    if (m_last) {
        // The difference taken modulo 2^16 and read as signed: -1 is "one below", whatever the top bits.
        auto d = static_cast<std::int16_t>(static_cast<std::uint16_t>(serial - *m_last));
        if (d >= -kStaleWindow && d <= 0)
            return false;
    }
    m_last = serial;
    return true;
}
