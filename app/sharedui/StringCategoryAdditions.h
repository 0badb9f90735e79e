#pragma once
// Two more helpers on texts: parsing a date by pattern and a fresh UUID text for file names.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

class StringCategoryAdditions {
public:
    StringCategoryAdditions() = delete;

    // The text parsed with the pattern in the device's time zone; nothing when it does not match.
    static std::optional<std::chrono::system_clock::time_point> getDateWithFormat(std::string_view text,
                                                                                 std::string_view format);
    // A new random UUID in its 36-character form.
    static std::string generateUuidString();
    // The object-storage name of a picture taken now: "<UUID>_<milliseconds since 1970>.jpg".
    static std::string uploadImageName();
};
