#pragma once
// Readings of reply values as the platform's number and text conversions make them.
#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>

namespace veltra {

// The boolean value of a reply value: true/false, a number other than 0, a text beginning with
// "Y", "y", "T", "t" or a digit 1-9 (after spaces and zeros); false for anything else.
bool boolValue(const nlohmann::json& value);
// The integer value of a number or of a text holding one; nothing for other values.
std::optional<std::int64_t> integerValue(const nlohmann::json& value);

} // namespace veltra
