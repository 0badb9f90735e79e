#pragma once
// A typed property value of the simulated hardware registry. The registry of the phone keeps its
// properties as platform objects of a few kinds; readers render each kind in its own way, so the kind
// travels with the value rather than being guessed from a JSON type.
#include <cstdint>
#include <string>
#include <vector>

namespace host::device {

class RegistryValue {
public:
    enum class Kind { Array, Boolean, Data, Dictionary, Number, Set, String, Unknown };

    RegistryValue() = default; // an unknown object

    static RegistryValue array(std::vector<RegistryValue> elements);
    static RegistryValue boolean(bool value);
    static RegistryValue data(std::vector<std::uint8_t> bytes);
    // Keys and values in enumeration order (both vectors have the same length).
    static RegistryValue dictionary(std::vector<std::string> keys, std::vector<RegistryValue> values);
    static RegistryValue integer(std::int64_t value);
    // A number that is not a whole 64-bit integer (a reader that asks for one gets nothing).
    static RegistryValue real(double value);
    static RegistryValue set(std::vector<RegistryValue> elements);
    static RegistryValue string(std::string utf8);
    static RegistryValue unknown() { return RegistryValue(); }

    Kind kind() const { return m_kind; }

    bool boolValue() const { return m_bool; }
    const std::vector<std::uint8_t>& bytes() const { return m_bytes; }
    // Elements of an array or a set; values of a dictionary.
    const std::vector<RegistryValue>& elements() const { return m_elements; }
    // Keys of a dictionary, parallel to elements().
    const std::vector<std::string>& keys() const { return m_keys; }
    // A number: whether it is held as an integer, and its value either way.
    bool isInteger() const { return m_isInteger; }
    std::int64_t integerValue() const { return m_integer; }
    double realValue() const { return m_real; }
    const std::string& stringValue() const { return m_string; }

    // The value under key of a dictionary, or nullptr.
    const RegistryValue* find(const std::string& key) const;

    bool operator==(const RegistryValue& other) const = default;

private:
    Kind m_kind = Kind::Unknown;
    bool m_bool = false;
    bool m_isInteger = false;
    std::int64_t m_integer = 0;
    double m_real = 0;
    std::string m_string;
    std::vector<std::uint8_t> m_bytes;
    std::vector<std::string> m_keys;
    std::vector<RegistryValue> m_elements;
};

} // namespace host::device
