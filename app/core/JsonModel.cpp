/*
 * Implements the scalar conversions that the header's Codec templates call, and the JsonModel
 * members that walk a class's JsonSchema field list in declaration order. Decoding goes from
 * updateFromJson through each field's FieldAccess::decode down to these converters, stopping at
 * the first failure. Encoding, equality, hashing and reflection use the same field list, and each
 * skips or includes transient fields in its own way. Failures become host::Error values that carry
 * the mapper's codes and a readable reason.
 */
#include "app/core/JsonModel.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <typeinfo>

namespace jsonmodel {

namespace {

// A text that is a whole number, or a decimal number, as a mapper's number conversion reads it.
bool parseNumberText(const std::string& text, double& asDouble, std::optional<std::int64_t>& asInteger)
{
    // Only spaces and tabs are trimmed, so " 12\t" parses as 12 but a trailing newline makes the
    // text fail.
    std::string_view s = text;
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    if (s.empty())
        return false;
    std::int64_t n = 0;
    // The integer parse comes first so that large whole numbers stay exact. "1.5" stops at '.', so
    // it falls through to the double parse; "9223372036854775808" is out of range and also falls
    // through, becoming a double.
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
    if (ec == std::errc() && end == s.data() + s.size()) {
        asInteger = n;
        asDouble = static_cast<double>(n);
        return true;
    }
    double d = 0;
    auto [dend, dec] = std::from_chars(s.data(), s.data() + s.size(), d);
    if (dec == std::errc() && dend == s.data() + s.size()) {
        asDouble = d;
        return true;
    }
    return false;
}

// The bounds are checked before the cast because casting an out-of-range double is undefined. NaN
// gives 0, and anything else truncates toward zero: 2.9 gives 2 and -2.9 gives -2.
std::int64_t clampToInt64(double d)
{
    if (std::isnan(d))
        return 0;
    if (d >= 9223372036854775807.0)
        return std::numeric_limits<std::int64_t>::max();
    if (d <= -9223372036854775808.0)
        return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(d);
}

} // namespace

// Numeric text is judged by whether it is zero ("0" is false, "2.5" is true). Any other text still
// succeeds: it is true only for "true" or "yes" in any case, so "no" and "" give false. Null,
// arrays and objects fail.
bool decodeBool(const Json& value, bool& out)
{
    if (value.is_boolean()) {
        out = value.get<bool>();
        return true;
    }
    if (value.is_number_integer() || value.is_number_unsigned()) {
        out = value.get<std::int64_t>() != 0;
        return true;
    }
    if (value.is_number_float()) {
        out = value.get<double>() != 0;
        return true;
    }
    if (value.is_string()) {
        const auto& text = value.get_ref<const std::string&>();
        double d = 0;
        std::optional<std::int64_t> n;
        if (parseNumberText(text, d, n)) {
            out = d != 0;
            return true;
        }
        std::string lower;
        for (char c : text)
            lower.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
        out = lower == "true" || lower == "yes";
        return true;
    }
    return false;
}

// A float truncates through clampToInt64 (3.7 gives 3). Unlike decodeBool, text that is not a
// number fails.
bool decodeInt64(const Json& value, std::int64_t& out)
{
    if (value.is_boolean()) {
        out = value.get<bool>() ? 1 : 0;
        return true;
    }
    if (value.is_number_unsigned()) {
        out = static_cast<std::int64_t>(value.get<std::uint64_t>());
        return true;
    }
    if (value.is_number_integer()) {
        out = value.get<std::int64_t>();
        return true;
    }
    if (value.is_number_float()) {
        out = clampToInt64(value.get<double>());
        return true;
    }
    if (value.is_string()) {
        double d = 0;
        std::optional<std::int64_t> n;
        if (!parseNumberText(value.get_ref<const std::string&>(), d, n))
            return false;
        // n is set only when the whole text was an integer, so "123" keeps its exact value while
        // "1e3" goes through the double and gives 1000.
        out = n ? *n : clampToInt64(d);
        return true;
    }
    return false;
}

// Unsigned numbers and unsigned text are tried first so values above the int64 range, such as
// "18446744073709551615", stay exact. Everything else goes through decodeInt64, where -1 becomes
// 18446744073709551615 by the cast and " 5" succeeds through the trimmed parse.
bool decodeUInt64(const Json& value, std::uint64_t& out)
{
    if (value.is_number_unsigned()) {
        out = value.get<std::uint64_t>();
        return true;
    }
    if (value.is_string()) {
        const auto& text = value.get_ref<const std::string&>();
        std::uint64_t n = 0;
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
        if (ec == std::errc() && end == text.data() + text.size()) {
            out = n;
            return true;
        }
    }
    std::int64_t n = 0;
    if (!decodeInt64(value, n))
        return false;
    out = static_cast<std::uint64_t>(n);
    return true;
}

bool decodeDouble(const Json& value, double& out)
{
    if (value.is_boolean()) {
        out = value.get<bool>() ? 1 : 0;
        return true;
    }
    if (value.is_number()) {
        out = value.get<double>();
        return true;
    }
    if (value.is_string()) {
        std::optional<std::int64_t> n;
        return parseNumberText(value.get_ref<const std::string&>(), out, n);
    }
    return false;
}

// Numbers take their JSON text (12 gives "12"), and booleans become "1" or "0", not "true" or
// "false".
bool decodeString(const Json& value, std::string& out)
{
    if (value.is_string()) {
        out = value.get<std::string>();
        return true;
    }
    if (value.is_boolean()) {
        out = value.get<bool>() ? "1" : "0";
        return true;
    }
    if (value.is_number()) {
        out = value.dump();
        return true;
    }
    return false;
}

// A discarded value, which is what a failed parse yields, is named "nothing" in error reasons.
std::string typeName(const Json& value)
{
    if (value.is_discarded())
        return "nothing";
    return value.type_name();
}

} // namespace jsonmodel

// The parent's fields are copied in front of any own fields already added, and their access
// objects are shared, not duplicated.
JsonSchema& JsonSchema::inherit(const JsonSchema& parent)
{
    std::vector<JsonField> fields = parent.m_fields;
    for (auto& own : m_fields)
        fields.push_back(std::move(own));
    m_fields = std::move(fields);
    return *this;
}

void JsonSchema::addField(JsonField field)
{
    // A redeclared property replaces the inherited one in place (a subclass narrowing its type).
    for (auto& existing : m_fields) {
        if (existing.name == field.name) {
            existing = std::move(field);
            return;
        }
    }
    m_fields.push_back(std::move(field));
}

const JsonField* JsonSchema::fieldNamed(std::string_view name) const
{
    for (const auto& field : m_fields)
        if (field.name == name)
            return &field;
    return nullptr;
}

// A missing or null key leaves the member as it was, unlike setValueForProperty, which resets it.
// Transient fields are never read from the input.
host::ErrorOr<void> JsonModel::updateFromJson(const nlohmann::json& object)
{
    if (!object.is_object())
        return nilInput("an object");
    for (const auto& field : modelSchema().fields()) {
        if (field.transient)
            continue;
        auto it = object.find(field.key);
        if (it == object.end() || it->is_null()) {
            if (field.required)
                return host::Error{kJsonModelErrorInvalidData,
                                   "required key \"" + field.key + "\" is missing from the input"};
            continue;
        }
        std::string why;
        // A failure for key "count" holding [1] gives the reason: type mismatch for "count":
        // array, followed by any detail the codec put in why.
        if (!field.access->decode(*this, *it, why)) {
            std::string reason = "type mismatch for \"" + field.key + "\": " + jsonmodel::typeName(*it);
            if (!why.empty())
                reason += " (" + why + ")";
            return host::Error{kJsonModelErrorInvalidData, reason};
        }
    }
    return {};
}

nlohmann::json JsonModel::toJson() const
{
    nlohmann::json object = nlohmann::json::object();
    for (const auto& field : modelSchema().fields()) {
        if (field.transient)
            continue;
        // A property with no value, such as an empty optional, leaves its key out entirely.
        if (auto value = field.access->encode(*this))
            object[field.key] = std::move(*value);
    }
    return object;
}

std::string JsonModel::toJsonString() const
{
    // An indent of -1 gives compact text, and the replace handler swaps invalid UTF-8 for U+FFFD
    // instead of throwing.
    return toJson().dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

bool JsonModel::isEqual(const JsonModel& other) const
{
    if (this == &other)
        return true;
    // Matching dynamic types guarantee that both objects are read through the same schema and the
    // same member pointers.
    if (typeid(*this) != typeid(other))
        return false;
    const auto& fields = modelSchema().fields();
    if (fields.empty())
        return false;
    // The hash check is a cheap early reject before the field-by-field comparison.
    if (modelHash() != other.modelHash())
        return false;
    for (const auto& field : fields)
        if (!field.access->equal(*this, other))
            return false;
    return true;
}

std::size_t JsonModel::modelHash() const
{
    const auto& fields = modelSchema().fields();
    // Hashing the address matches isEqual, which treats a class without properties as equal only
    // to itself.
    if (fields.empty())
        return std::hash<const void*>()(this);
    std::size_t hash = 0;
    // Because XOR ignores order, the result does not depend on declaration order.
    for (const auto& field : fields)
        hash ^= field.access->hash(*this);
    return hash;
}

std::vector<std::string> JsonModel::propertyNames() const
{
    std::vector<std::string> names;
    for (const auto& field : modelSchema().fields())
        names.push_back(field.name);
    return names;
}

bool JsonModel::hasProperty(std::string_view name) const { return modelSchema().fieldNamed(name) != nullptr; }

std::optional<nlohmann::json> JsonModel::valueForProperty(std::string_view name) const
{
    const JsonField* field = modelSchema().fieldNamed(name);
    if (!field)
        return std::nullopt;
    auto value = field->access->encode(*this);
    // A known property without a value gives JSON null, while an unknown name gives nullopt.
    return value ? std::move(*value) : nlohmann::json();
}

host::ErrorOr<void> JsonModel::setValueForProperty(std::string_view name, const nlohmann::json& value)
{
    const JsonField* field = modelSchema().fieldNamed(name);
    if (!field)
        return host::Error{kJsonModelErrorInvalidData, "no property \"" + std::string(name) + "\""};
    if (value.is_null() || value.is_discarded()) {
        field->access->reset(*this);
        return {};
    }
    std::string why;
    // A transient field accepts only null, which resets it; any other value is reported as a
    // mismatch.
    if (field->transient || !field->access->decode(*this, value, why))
        return host::Error{kJsonModelErrorInvalidData,
                           "type mismatch for \"" + field->name + "\": " + jsonmodel::typeName(value)};
    return {};
}

host::ErrorOr<nlohmann::json> JsonModel::parseText(std::string_view text)
{
    // With exceptions disabled, malformed text yields a discarded value instead of throwing.
    auto parsed = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
    if (parsed.is_discarded())
        return host::Error{kJsonModelErrorBadJson, "the text is not JSON"};
    return parsed;
}

host::Error JsonModel::nilInput(std::string_view expected)
{
    return host::Error{kJsonModelErrorNilInput, "the input is not " + std::string(expected)};
}

host::Error JsonModel::elementError(std::size_t index, const host::Error& error)
{
    // The inner error code is kept and the reason is prefixed, e.g. "element 2: required key ...".
    return host::Error{error.code, "element " + std::to_string(index) + ": " + error.reason};
}
