#pragma once
// An ordered list of HTTP header fields. Names compare without regard to case, as HTTP requires;
// the order and spelling given are kept, because what goes on the wire is what callers inspect.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace host::net {

class HttpHeaders {
public:
    using Field = std::pair<std::string, std::string>;

    HttpHeaders() = default;
    HttpHeaders(std::initializer_list<Field> fields);

    // The first value of name, if present.
    std::optional<std::string> get(std::string_view name) const;
    // The first value of name, or the empty string.
    std::string value(std::string_view name) const;
    std::vector<std::string> values(std::string_view name) const;
    bool contains(std::string_view name) const;

    // Replaces every field of that name by one (kept at the first one's position).
    void set(std::string name, std::string value);
    // Adds a field, keeping any of the same name (repeated fields such as Set-Cookie).
    void add(std::string name, std::string value);
    // Returns the number of fields removed.
    std::size_t remove(std::string_view name);
    void clear() { m_fields.clear(); }

    const std::vector<Field>& fields() const { return m_fields; }
    std::size_t size() const { return m_fields.size(); }
    bool empty() const { return m_fields.empty(); }
    auto begin() const { return m_fields.begin(); }
    auto end() const { return m_fields.end(); }

    bool operator==(const HttpHeaders&) const = default;

    static bool namesEqual(std::string_view a, std::string_view b);

private:
    std::vector<Field> m_fields;
};

} // namespace host::net
