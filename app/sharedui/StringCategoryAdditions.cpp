/*
 * Thin helpers over the host's date parsing and UUID generation, plus a file name built from a
 * UUID and the current clock.
 */
#include "app/sharedui/StringCategoryAdditions.h"

#include "host/foundation/AppEnvironment.h"
#include "host/foundation/DateFormat.h"
#include "host/foundation/Uuid.h"

#include <cmath>
#include <cstdio>

std::optional<std::chrono::system_clock::time_point> StringCategoryAdditions::getDateWithFormat(std::string_view text,
                                                                                              std::string_view format)
{
    return host::DateFormat::parseTime(text, format);
}

std::string StringCategoryAdditions::generateUuidString() { return host::Uuid::generateString(); }

std::string StringCategoryAdditions::uploadImageName()
{
    char millis[32];
    // Rounded to whole milliseconds and printed without a fraction: 12.3456 seconds gives "12346".
    std::snprintf(millis, sizeof millis, "%.f", std::round(host::AppEnvironment::current().clock().secondsSince1970() * 1000.0));
    return generateUuidString() + "_" + millis + ".jpg";
}
