#pragma once
// Never-failing readers over dynamic values (nlohmann::json). Stored data, server replies and
// configuration lists reach the application as JSON; a missing or mistyped value reads as NO, 0,
// nothing or an empty collection, never as an exception.
//
// Numbers: booleans count as numbers 0 and 1 (the platform keeps both in one number type);
// strings are never parsed as numbers. The one-argument forms read a value itself, the (object, key)
// forms read a member of an object (anything that is not an object has no members).
#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace host::value {

using Json = nlohmann::json;

bool isNumber(const Json& v);   // integer, unsigned, floating or boolean
bool isString(const Json& v);
bool isArray(const Json& v);
bool isDict(const Json& v);
// True when the value is absent: a discarded or null value.
bool isNull(const Json& v);

// The member, or nullptr when j is not an object or has no such key.
const Json* find(const Json& j, std::string_view key);
bool has(const Json& j, std::string_view key);

// Number read as a truth value: non-zero is true. Anything else is false.
bool boolOf(const Json& v);
bool boolOf(const Json& j, std::string_view key);
// 64-bit integer: floating values are truncated toward zero and clamped; NaN gives 0.
std::int64_t intOf(const Json& v);
std::int64_t intOf(const Json& j, std::string_view key);
// What intOf makes of a floating value: truncated toward zero and clamped; NaN gives 0.
std::int64_t truncateToInt64(double d);
// 32-bit integer: the 64-bit value cut to its low 32 bits, as the platform's intValue does
// (4294967297 reads as 1).
std::int32_t int32Of(const Json& v);
std::int32_t int32Of(const Json& j, std::string_view key);
double doubleOf(const Json& v);
double doubleOf(const Json& j, std::string_view key);
std::optional<std::string> stringOf(const Json& v);
std::optional<std::string> stringOf(const Json& j, std::string_view key);
std::string stringOr(const Json& j, std::string_view key, std::string_view fallback);
// A copy of the array or object; an empty one when missing or mistyped.
Json arrayOf(const Json& v);
Json arrayOf(const Json& j, std::string_view key);
Json dictOf(const Json& v);
Json dictOf(const Json& j, std::string_view key);

} // namespace host::value
