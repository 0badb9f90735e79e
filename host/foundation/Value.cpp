/*
 * Implements the readers by checking the JSON value's stored type and giving false, 0, 0.0,
 * nullopt or an empty container for any type a reader does not take. Each keyed overload goes
 * through member, which looks the key up with find and substitutes a shared null when the key or
 * the object is absent, then hands the result to the matching one-argument reader.
 */
#include "host/foundation/Value.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

namespace host::value {

namespace {
const Json& missing()
{
    // A function-local static lets member return a reference that stays valid after the call;
    // being null, it makes every reader give its fallback.
    static const Json kNull;
    return kNull;
}

const Json& member(const Json& j, std::string_view key)
{
    const Json* found = find(j, key);
    return found ? *found : missing();
}
} // namespace

bool isNumber(const Json& v) { return v.is_number() || v.is_boolean(); }
bool isString(const Json& v) { return v.is_string(); }
bool isArray(const Json& v) { return v.is_array(); }
bool isDict(const Json& v) { return v.is_object(); }
// A discarded value is what nlohmann gives for a failed parse without exceptions, so it reads as
// absent.
bool isNull(const Json& v) { return v.is_null() || v.is_discarded(); }

const Json* find(const Json& j, std::string_view key)
{
    // Arrays and scalars have no members, so they give nullptr rather than being searched.
    if (!j.is_object())
        return nullptr;
    auto it = j.find(key);
    return it == j.end() ? nullptr : &*it;
}

bool has(const Json& j, std::string_view key) { return find(j, key) != nullptr; }

bool boolOf(const Json& v)
{
    // Strings are false whatever they hold, even "1"; NaN is not equal to 0.0, so it reads as
    // true.
    switch (v.type()) {
    case Json::value_t::boolean:
        return v.get<bool>();
    case Json::value_t::number_integer:
        return v.get<std::int64_t>() != 0;
    case Json::value_t::number_unsigned:
        return v.get<std::uint64_t>() != 0;
    case Json::value_t::number_float:
        return v.get<double>() != 0.0;
    default:
        return false;
    }
}

std::int64_t truncateToInt64(double d)
{
    if (std::isnan(d))
        return 0;
    // 2^63 is the first double past the range.
    if (d >= 9223372036854775808.0)
        return std::numeric_limits<std::int64_t>::max();
    // -2^63 is itself representable as an int64, so only values below it clamp; within range the
    // cast truncates toward zero, so -2.9 gives -2, and infinities hit one of the clamps.
    if (d < -9223372036854775808.0)
        return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(d);
}

std::int64_t intOf(const Json& v)
{
    switch (v.type()) {
    case Json::value_t::boolean:
        return v.get<bool>() ? 1 : 0;
    case Json::value_t::number_integer:
        return v.get<std::int64_t>();
    case Json::value_t::number_unsigned: {
        auto u = v.get<std::uint64_t>();
        // Unsigned values above INT64_MAX clamp rather than wrap: 2^64 - 1 reads as INT64_MAX.
        return u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
                   ? std::numeric_limits<std::int64_t>::max()
                   : static_cast<std::int64_t>(u);
    }
    case Json::value_t::number_float:
        return truncateToInt64(v.get<double>());
    default:
        return 0;
    }
}

// Values past the int32 range wrap: 2147483648 reads as -2147483648.
std::int32_t int32Of(const Json& v) { return static_cast<std::int32_t>(intOf(v)); }

double doubleOf(const Json& v)
{
    switch (v.type()) {
    case Json::value_t::boolean:
        return v.get<bool>() ? 1.0 : 0.0;
    case Json::value_t::number_integer:
        return static_cast<double>(v.get<std::int64_t>());
    case Json::value_t::number_unsigned:
        return static_cast<double>(v.get<std::uint64_t>());
    case Json::value_t::number_float:
        return v.get<double>();
    default:
        return 0.0;
    }
}

std::optional<std::string> stringOf(const Json& v)
{
    if (!v.is_string())
        return std::nullopt;
    return v.get<std::string>();
}

Json arrayOf(const Json& v) { return v.is_array() ? v : Json::array(); }
Json dictOf(const Json& v) { return v.is_object() ? v : Json::object(); }

bool boolOf(const Json& j, std::string_view key) { return boolOf(member(j, key)); }
std::int64_t intOf(const Json& j, std::string_view key) { return intOf(member(j, key)); }
std::int32_t int32Of(const Json& j, std::string_view key) { return int32Of(member(j, key)); }
double doubleOf(const Json& j, std::string_view key) { return doubleOf(member(j, key)); }
std::optional<std::string> stringOf(const Json& j, std::string_view key) { return stringOf(member(j, key)); }
std::string stringOr(const Json& j, std::string_view key, std::string_view fallback)
{
    auto s = stringOf(j, key);
    return s ? std::move(*s) : std::string(fallback);
}
Json arrayOf(const Json& j, std::string_view key) { return arrayOf(member(j, key)); }
Json dictOf(const Json& j, std::string_view key) { return dictOf(member(j, key)); }

} // namespace host::value
