/*
 * Tests DateFormat's formatting and parsing under named time zones, through the static
 * formatTime/parseTime helpers and through DateFormat objects. The tests cover fixed instants,
 * round trips, rejected input, unknown zones, and how the device zone is read from the TZ
 * variable. ScopedTz edits the process-wide TZ variable and restores it on scope exit.
 */
#include "host/foundation/DateFormat.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using host::DateFormat;
using TimePoint = DateFormat::TimePoint;

// Turns milliseconds since the Unix epoch into a TimePoint.
TimePoint fromMillis(long long millis) { return TimePoint(std::chrono::milliseconds(millis)); }

// 2023-07-15 08:30:45.123 UTC, 16:30:45.123 in Shanghai.
const TimePoint kInstant = fromMillis(1689409845123);

// Sets TZ for one test and puts the old value back.
class ScopedTz {
public:
    explicit ScopedTz(const char* value)
    {
        // The old value is copied before setenv, because setenv may invalidate the pointer that
        // getenv returned.
        if (const char* old = std::getenv("TZ"))
            m_old = old;
        // A null value means the test wants TZ unset.
        if (value)
            ::setenv("TZ", value, 1);
        else
            ::unsetenv("TZ");
    }
    ~ScopedTz()
    {
        // Puts back the saved value, or unsets TZ if it was not set when the object was built.
        if (m_old)
            ::setenv("TZ", m_old->c_str(), 1);
        else
            ::unsetenv("TZ");
    }

private:
    // Empty when TZ was unset at construction, which is kept apart from TZ being set to an empty
    // string.
    std::optional<std::string> m_old;
};

TEST(DateFormatTest, FormatsFixedInstantsInZones)
{
    struct Case {
        const char* pattern;
        const char* zone;
        TimePoint time;
        const char* expected;
    };
    // Checks that literal non-ASCII characters pass through the pattern and that SSS gives
    // milliseconds. It also checks zone offsets: Shanghai's +8 hours turns 23:59:59.999 UTC into
    // 07:59:59.999 of the next day and year.
    const Case cases[] = {
        {"yyyy-MM-dd HH:mm:ss", "UTC", kInstant, "2023-07-15 08:30:45"},
        {"yyyy-MM-dd HH:mm:ss", "Asia/Shanghai", kInstant, "2023-07-15 16:30:45"},
        {"yyyy年MM月dd日 HH:mm:ss", "Asia/Shanghai", kInstant, "2023年07月15日 16:30:45"},
        {"yyyyMMddHHmmssSSS", "Asia/Shanghai", kInstant, "20230715163045123"},
        {"yyyy-MM-dd--HH-mm-ss-SSS", "UTC", kInstant, "2023-07-15--08-30-45-123"},
        // The zone moves the date across midnight and the year.
        {"yyyy-MM-dd HH:mm:ss.SSS", "Asia/Shanghai", fromMillis(946684799999), "2000-01-01 07:59:59.999"},
        {"yyyy-MM-dd HH:mm:ss.SSS", "UTC", fromMillis(946684799999), "1999-12-31 23:59:59.999"},
        // Sub-millisecond parts are cut, not rounded up into the next second.
        {"HH:mm:ss.SSS", "UTC", fromMillis(946684799999) + std::chrono::microseconds(900), "23:59:59.999"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " in " + c.zone);
        EXPECT_EQ(DateFormat::formatTime(c.time, c.pattern, c.zone), c.expected);
    }
}

TEST(DateFormatTest, ParsesInTheGivenZoneAndRoundTrips)
{
    // The pattern has no SSS, so the parsed instant has zero milliseconds, which is kInstant minus
    // its 123 ms.
    EXPECT_EQ(DateFormat::parseTime("2023-07-15 16:30:45", "yyyy-MM-dd HH:mm:ss", "Asia/Shanghai"),
        kInstant - std::chrono::milliseconds(123));
    EXPECT_EQ(DateFormat::parseTime("2023-07-15 08:30:45", "yyyy-MM-dd HH:mm:ss", "UTC"),
        kInstant - std::chrono::milliseconds(123));

    // Every pattern here includes SSS, so formatting and then parsing must return kInstant
    // exactly, in each of the three zones.
    for (const char* pattern : {"yyyyMMddHHmmssSSS", "yyyy年MM月dd日 HH:mm:ss.SSS", "yyyy-MM-dd--HH-mm-ss-SSS"}) {
        for (const char* zone : {"UTC", "Asia/Shanghai", "America/New_York"}) {
            SCOPED_TRACE(std::string(pattern) + " in " + zone);
            const DateFormat format(pattern, zone);
            ASSERT_TRUE(format.isValid());
            EXPECT_EQ(format.parse(format.format(kInstant)), kInstant);
        }
    }
}

TEST(DateFormatTest, RefusesBadInput)
{
    const DateFormat format("yyyy-MM-dd HH:mm:ss", "UTC");
    // Parsing must reject text that is empty, wrong, or incomplete, text with trailing characters,
    // out-of-range fields (month 13, February 30, hour 25), and wrong separators. Such input is
    // not normalized into some other date.
    for (const char* text : {"", "not a date", "2023-07-15", "2023-07-15 08:30:45abc", "2023-13-01 00:00:00",
             "2023-02-30 00:00:00", "2023-07-15 25:00:00", "2023/07/15 08:30:45"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(format.parse(text), std::nullopt);
    }
}

TEST(DateFormatTest, UnknownZoneMakesAnInvalidFormatter)
{
    // With an unknown zone the formatter reports itself invalid, format gives an empty string, and
    // parse gives nothing.
    const DateFormat format("yyyy-MM-dd", "Mars/Olympus_Mons");
    EXPECT_FALSE(format.isValid());
    EXPECT_EQ(format.format(kInstant), "");
    EXPECT_EQ(format.parse("2023-07-15"), std::nullopt);
    EXPECT_FALSE(DateFormat::isKnownTimeZone("Mars/Olympus_Mons"));
    EXPECT_TRUE(DateFormat::isKnownTimeZone("Asia/Shanghai"));
}

// deviceTimeZoneId reads TZ and drops a leading colon. It falls back to UTC when TZ is unknown or
// unset. formatTime without a zone uses that device zone.
TEST(DateFormatTest, DeviceZoneComesFromTzOrIsUtc)
{
    {
        ScopedTz tz("Asia/Shanghai");
        EXPECT_EQ(DateFormat::deviceTimeZoneId(), "Asia/Shanghai");
        EXPECT_EQ(DateFormat::formatTime(kInstant, "HH:mm"), "16:30");
    }
    {
        ScopedTz tz(":Asia/Shanghai");
        EXPECT_EQ(DateFormat::deviceTimeZoneId(), "Asia/Shanghai");
    }
    {
        ScopedTz tz("Nowhere/Special");
        EXPECT_EQ(DateFormat::deviceTimeZoneId(), "UTC");
    }
    {
        ScopedTz tz(nullptr);
        EXPECT_EQ(DateFormat::deviceTimeZoneId(), "UTC");
        EXPECT_EQ(DateFormat::formatTime(kInstant, "HH:mm"), "08:30");
    }
}

} // namespace
