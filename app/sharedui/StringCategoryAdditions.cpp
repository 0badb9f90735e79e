#include "app/sharedui/StringCategoryAdditions.h"

#include "host/foundation/DateFormat.h"
#include "host/foundation/Uuid.h"

std::optional<std::chrono::system_clock::time_point> StringCategoryAdditions::getDateWithFormat(std::string_view text,
                                                                                              std::string_view format)
{
    return host::DateFormat::parseTime(text, format);
}

std::string StringCategoryAdditions::generateUuidString() { return host::Uuid::generateString(); }
