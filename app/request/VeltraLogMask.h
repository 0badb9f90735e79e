#pragma once
// Log lines of requests name devices and people: IMEI, serial and employee numbers are masked before a
// URL or a body reaches the log, whatever key or query item carries them.
#include <nlohmann/json_fwd.hpp>

#include <string>
#include <string_view>

class VeltraLogMask {
public:
    VeltraLogMask() = delete;

    // Keys and query items whose values are masked ("imei", "sn", "serialNo", "employeeNo", ...;
    // compared without regard to case).
    static bool isSensitiveKey(std::string_view key);
    // The first three and the last two characters with "****" between; "****" for five or fewer.
    static std::string maskValue(std::string_view value);
    // The URL with the values of sensitive query items masked.
    static std::string maskUrl(std::string_view url);
    // The URL (or URL tail) with only the values of sensitive query items masked.
    static std::string maskQueryItemsOf(std::string_view url);
    // A copy of the value with every sensitive key's value masked, at any depth.
    static nlohmann::json maskJson(const nlohmann::json& value);
    // A body for the log: JSON text masked and compact; any other text as it is.
    static std::string maskBody(std::string_view text);
};
