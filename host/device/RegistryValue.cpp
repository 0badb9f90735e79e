/*
 * Builds tagged values. Each factory starts from a default, unknown value and sets the kind plus
 * only that kind's fields. The other fields stay zero or empty, so the defaulted equality finds
 * two values of the same kind and content equal.
 */
#include "host/device/RegistryValue.h"

namespace host::device {

RegistryValue RegistryValue::array(std::vector<RegistryValue> elements)
{
    RegistryValue v;
    v.m_kind = Kind::Array;
    v.m_elements = std::move(elements);
    return v;
}

RegistryValue RegistryValue::boolean(bool value)
{
    RegistryValue v;
    v.m_kind = Kind::Boolean;
    v.m_bool = value;
    return v;
}

RegistryValue RegistryValue::data(std::vector<std::uint8_t> bytes)
{
    RegistryValue v;
    v.m_kind = Kind::Data;
    v.m_bytes = std::move(bytes);
    return v;
}

RegistryValue RegistryValue::dictionary(std::vector<std::string> keys, std::vector<RegistryValue> values)
{
    RegistryValue v;
    v.m_kind = Kind::Dictionary;
    // Values are cut or padded with unknown values to the key count, so keys and elements stay
    // parallel: two keys with one value get an unknown second value.
    values.resize(keys.size());
    v.m_keys = std::move(keys);
    v.m_elements = std::move(values);
    return v;
}

RegistryValue RegistryValue::integer(std::int64_t value)
{
    RegistryValue v;
    v.m_kind = Kind::Number;
    v.m_isInteger = true;
    v.m_integer = value;
    // The real copy lets realValue answer for integers too; real leaves the integer field at 0.
    v.m_real = static_cast<double>(value);
    return v;
}

RegistryValue RegistryValue::real(double value)
{
    RegistryValue v;
    v.m_kind = Kind::Number;
    v.m_isInteger = false;
    v.m_real = value;
    return v;
}

RegistryValue RegistryValue::set(std::vector<RegistryValue> elements)
{
    RegistryValue v;
    v.m_kind = Kind::Set;
    v.m_elements = std::move(elements);
    return v;
}

RegistryValue RegistryValue::string(std::string utf8)
{
    RegistryValue v;
    v.m_kind = Kind::String;
    v.m_string = std::move(utf8);
    return v;
}

const RegistryValue* RegistryValue::find(const std::string& key) const
{
    if (m_kind != Kind::Dictionary)
        return nullptr;
    // A linear scan, so with duplicate keys the first one wins.
    for (std::size_t i = 0; i < m_keys.size(); ++i)
        if (m_keys[i] == key)
            return &m_elements[i];
    return nullptr;
}

} // namespace host::device
