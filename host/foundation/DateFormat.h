#pragma once
// Dates as text with the platform's patterns ("yyyy-MM-dd HH:mm:ss", "yyyy年MM月dd日 HH:mm:ss",
// "yyyyMMddHHmmssSSS", ...) in a time zone given by its IANA id. An empty zone id means the device's
// zone: the TZ environment variable when it names a zone, else UTC.
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace host {

class DateFormat {
public:
    using TimePoint = std::chrono::system_clock::time_point;

    // A formatter for one pattern, zone and locale (the POSIX locale keeps numbers and names fixed
    // whatever the device's language). An unknown zone id or a broken pattern leaves it invalid:
    // format() then gives an empty text and parse() nothing.
    explicit DateFormat(std::string_view pattern, std::string_view timeZoneId = {},
        std::string_view locale = "en_US_POSIX");
    ~DateFormat();
    DateFormat(DateFormat&&) noexcept;
    DateFormat& operator=(DateFormat&&) noexcept;

    bool isValid() const;
    const std::string& timeZoneId() const { return m_timeZoneId; }

    // Safe to call from several threads on one formatter.
    std::string format(TimePoint time) const;
    // The whole text must match the pattern with valid field values ("2023-02-30" does not parse).
    std::optional<TimePoint> parse(std::string_view text) const;

    // One-off conversions.
    static std::string formatTime(TimePoint time, std::string_view pattern, std::string_view timeZoneId = {});
    static std::optional<TimePoint> parseTime(std::string_view text, std::string_view pattern,
        std::string_view timeZoneId = {});

    // The device's zone id (see above).
    static std::string deviceTimeZoneId();
    // True when the id names a zone the time zone database knows.
    static bool isKnownTimeZone(std::string_view timeZoneId);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
    std::string m_timeZoneId;
};

} // namespace host
