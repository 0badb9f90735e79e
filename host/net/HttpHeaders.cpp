/*
 * Implements the ordered header list on a plain vector of name/value pairs, with every lookup
 * scanning front to back and comparing names through namesEqual. get, value and contains therefore
 * see the first matching field, and values collects all matches in wire order. set folds
 * duplicates into the first one's position, add appends without any check, and remove drops every
 * match.
 */
#include "host/net/HttpHeaders.h"

#include <algorithm>

namespace host::net {

namespace {
// Lowers ASCII A–Z only; any other byte, non-ASCII included, must match exactly.
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
} // namespace

bool HttpHeaders::namesEqual(std::string_view a, std::string_view b)
{
    // The length check comes first, so std::equal never reads past b; "Content-Type" equals
    // "content-type", but "ETag" and "ETag " differ.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return lower(x) == lower(y);
           });
}

HttpHeaders::HttpHeaders(std::initializer_list<Field> fields) : m_fields(fields) {}

std::optional<std::string> HttpHeaders::get(std::string_view name) const
{
    for (const auto& [n, v] : m_fields)
        if (namesEqual(n, name))
            return v;
    return std::nullopt;
}

std::string HttpHeaders::value(std::string_view name) const { return get(name).value_or(std::string()); }

std::vector<std::string> HttpHeaders::values(std::string_view name) const
{
    std::vector<std::string> out;
    for (const auto& [n, v] : m_fields)
        if (namesEqual(n, name))
            out.push_back(v);
    return out;
}

bool HttpHeaders::contains(std::string_view name) const { return get(name).has_value(); }

void HttpHeaders::set(std::string name, std::string value)
{
    // With no field of that name, the new one goes at the end.
    auto first = std::find_if(m_fields.begin(), m_fields.end(), [&](const Field& f) { return namesEqual(f.first, name); });
    if (first == m_fields.end()) {
        m_fields.emplace_back(std::move(name), std::move(value));
        return;
    }
    // Copied, not moved: the remove_if predicate below still compares against name. The kept field
    // takes the new spelling.
    first->first = name;
    first->second = std::move(value);
    // Only fields after the first are searched, so the one just set survives; for [A:1, a:2, B:3]
    // with set("a","9") the result is [a:9, B:3].
    m_fields.erase(std::remove_if(first + 1, m_fields.end(), [&](const Field& f) { return namesEqual(f.first, name); }),
                   m_fields.end());
}

void HttpHeaders::add(std::string name, std::string value) { m_fields.emplace_back(std::move(name), std::move(value)); }

std::size_t HttpHeaders::remove(std::string_view name)
{
    auto before = m_fields.size();
    std::erase_if(m_fields, [&](const Field& f) { return namesEqual(f.first, name); });
    // Zero when no field had that name.
    return before - m_fields.size();
}

} // namespace host::net
