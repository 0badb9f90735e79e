/*
 * Reads booleans and integers from reply JSON of any type, with fixed rules for text and with
 * nothing returned for types that cannot be read.
 */
#include "app/request/ReplyValues.h"

#include "host/foundation/Value.h"

#include <nlohmann/json.hpp>

#include <cstdlib>

namespace veltra {

bool boolValue(const nlohmann::json& value)
{
    if (value.is_boolean())
        return value.get<bool>();
    if (value.is_number_integer())
        return value.get<std::int64_t>() != 0;
    if (value.is_number())
        return value.get<double>() != 0;
    // Skips spaces and tabs, then one sign, then zeros, and decides on the next character. For
    // example, "  -007" reaches '7' and gives true, "000" runs out and gives false, and "yes"
    // gives true.
    if (value.is_string()) {
        const auto& text = value.get_ref<const std::string&>();
        std::size_t i = 0;
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
            ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            ++i;
        while (i < text.size() && text[i] == '0')
            ++i;
        if (i >= text.size())
            return false;
        char c = text[i];
        return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
    }
    return false;
}

std::optional<std::int64_t> integerValue(const nlohmann::json& value)
{
    // Numbers out of range (1e300, NaN) are clamped by the shared reader, never cast blindly.
    if (value.is_number() || value.is_boolean())
        return host::value::intOf(value);
    if (value.is_string())
        return std::strtoll(value.get_ref<const std::string&>().c_str(), nullptr, 10);
    return std::nullopt;
}

} // namespace veltra
