/*
 * Wraps an ICU SimpleDateFormat bound to a time zone and a locale, converting between time points
 * and text. The constructor leaves the formatter null when the zone is unknown or ICU rejects the
 * pattern. Every call then sees isValid() false: format returns an empty text and parse returns
 * nothing. A mutex in Impl serialises each use of the formatter, and the static helpers build a
 * fresh formatter on each call.
 */
#include "host/foundation/DateFormat.h"

#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <cmath>
#include <cstdlib>
#include <mutex>

namespace host {

namespace {

icu::UnicodeString fromUtf8(std::string_view text)
{
    // The size is cast to int32_t because ICU's StringPiece takes a 32-bit length.
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

// A zone the database knows, or null (ICU hands back "Etc/Unknown" for names it does not know).
std::unique_ptr<icu::TimeZone> knownZone(std::string_view id)
{
    if (id.empty())
        return nullptr;
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone(fromUtf8(id)));
    if (!zone || *zone == icu::TimeZone::getUnknown())
        return nullptr;
    return zone;
}

} // namespace

struct DateFormat::Impl {
    // ICU formatters keep a working calendar inside, so one object serves one thread at a time.
    mutable std::mutex mutex;
    std::unique_ptr<icu::SimpleDateFormat> formatter;
};

DateFormat::DateFormat(std::string_view pattern, std::string_view timeZoneId, std::string_view locale)
    : m_impl(std::make_unique<Impl>()),
      m_timeZoneId(timeZoneId.empty() ? deviceTimeZoneId() : std::string(timeZoneId))
{
    auto zone = knownZone(m_timeZoneId);
    if (!zone)
        return;
    UErrorCode status = U_ZERO_ERROR;
    auto formatter = std::make_unique<icu::SimpleDateFormat>(fromUtf8(pattern), icu::Locale(std::string(locale).c_str()), status);
    if (U_FAILURE(status))
        return;
    formatter->adoptTimeZone(zone.release());
    // Strict: a field out of its range ("2023-13-01") is an error rather than rolled over.
    formatter->setLenient(false);
    m_impl->formatter = std::move(formatter);
}

DateFormat::~DateFormat() = default;
DateFormat::DateFormat(DateFormat&&) noexcept = default;
DateFormat& DateFormat::operator=(DateFormat&&) noexcept = default;

// False both when the zone was unknown and when ICU rejected the pattern. A moved-from object also
// counts as invalid, since its m_impl is null.
bool DateFormat::isValid() const { return m_impl && m_impl->formatter; }

std::string DateFormat::format(TimePoint time) const
{
    if (!isValid())
        return {};
    // ICU counts UDate in milliseconds since 1970. Flooring rounds toward the past, so -1.5 ms
    // becomes -2 ms rather than -1.
    const auto millis = std::chrono::floor<std::chrono::milliseconds>(time.time_since_epoch()).count();
    icu::UnicodeString text;
    {
        std::lock_guard lock(m_impl->mutex);
        m_impl->formatter->format(static_cast<UDate>(millis), text);
    }
    std::string out;
    text.toUTF8String(out);
    return out;
}

std::optional<DateFormat::TimePoint> DateFormat::parse(std::string_view text) const
{
    if (!isValid() || text.empty())
        return std::nullopt;
    const icu::UnicodeString input = fromUtf8(text);
    icu::ParsePosition position(0);
    UDate date;
    {
        std::lock_guard lock(m_impl->mutex);
        date = m_impl->formatter->parse(input, position);
    }
    // Trailing text is refused too: "2023-01-01 10:00:00abc" is not a date.
    if (position.getErrorIndex() >= 0 || position.getIndex() != input.length() || !std::isfinite(date))
        return std::nullopt;
    // The parsed milliseconds are rounded to the nearest whole millisecond before conversion to
    // the time point's duration.
    return TimePoint(std::chrono::duration_cast<TimePoint::duration>(
        std::chrono::milliseconds(static_cast<long long>(std::llround(date)))));
}

std::string DateFormat::formatTime(TimePoint time, std::string_view pattern, std::string_view timeZoneId)
{
    // Builds and discards a formatter on each call, so repeated conversions are cheaper through
    // one DateFormat object.
    return DateFormat(pattern, timeZoneId).format(time);
}

std::optional<DateFormat::TimePoint> DateFormat::parseTime(std::string_view text, std::string_view pattern,
    std::string_view timeZoneId)
{
    return DateFormat(pattern, timeZoneId).parse(text);
}

std::string DateFormat::deviceTimeZoneId()
{
    // A TZ of ":Europe/Paris" is stripped to Europe/Paris. An unset, empty or unknown value gives
    // UTC.
    if (const char* tz = std::getenv("TZ"); tz && *tz) {
        std::string_view id(tz);
        if (id.front() == ':')
            id.remove_prefix(1);
        if (isKnownTimeZone(id))
            return std::string(id);
    }
    return "UTC";
}

bool DateFormat::isKnownTimeZone(std::string_view timeZoneId) { return knownZone(timeZoneId) != nullptr; }

} // namespace host
