#pragma once
// The erasure record of the phone for the business: which product and phone, when the erasure
// started and ended, whether the device name marks the phone as cleared, and some device facts.
// Nothing in the application asks for it or sends it; the start time is not measured but made up
// (20 to 61 minutes before the end), as the record has always been built.
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

class PrivacyClear {
public:
    // 0 no marker in the device name, 1 the cleared marker, 2 the not-cleared marker.
    std::int64_t clearStatus() const { return m_clearStatus; }
    void setClearStatus(std::int64_t status) { m_clearStatus = status; }

    // The record; nothing when no IMEI is stored.
    static std::optional<nlohmann::json> clearReport();
    // With a pattern: the date written with it (device zone); without: whole seconds since 1970 of
    // the date (now when none), times 1000 when forMillisecond.
    static std::string getTimeWith(std::optional<std::chrono::system_clock::time_point> date,
                                   std::optional<std::string> style, bool forMillisecond);
    // The BSSID of the current Wi-Fi network; nothing when there is none.
    static std::optional<std::string> wifiMac();

    // The source of the two random numbers of the start time (32-bit values); the system's random
    // generator unless replaced. An empty function puts the system's back.
    static void setRandomSource(std::function<std::uint32_t()> source);

private:
    std::int64_t m_clearStatus = 0;
};
