#pragma once
// URLs: parsing and resolving (libcurl's URL parser), percent-encoding and query strings.
#include "host/net/CharacterSet.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace host::net {

using QueryItem = std::pair<std::string, std::string>;
using QueryItems = std::vector<QueryItem>;

// Every byte outside allowed becomes %XX (upper-case hex); text is taken as UTF-8 bytes.
std::string percentEncode(std::string_view text, const CharacterSet& allowed = CharacterSet::unreserved());
// The bytes behind %XX escapes; with plusAsSpace "+" reads as a space (form encoding).
// Nothing for a malformed escape ("%", "%4", "%zz").
std::optional<std::string> percentDecode(std::string_view text, bool plusAsSpace = false);
// "k1=v1&k2=v2" with keys and values encoded with the unreserved set kept; order is kept.
std::string buildQuery(const QueryItems& items);
// The reverse of buildQuery, lenient: "+" is a space, a malformed escape is kept as written, an item
// without "=" has an empty value, empty items are skipped.
QueryItems parseQuery(std::string_view query);

class Url {
public:
    // An absolute URL (scheme and host); nothing when the text is not one.
    static std::optional<Url> parse(std::string_view text);

    const std::string& scheme() const { return m_scheme; }
    const std::string& user() const { return m_user; }
    const std::string& password() const { return m_password; }
    // IPv6 hosts keep their brackets ("[::1]").
    const std::string& host() const { return m_host; }
    std::optional<std::uint16_t> port() const { return m_port; }
    // The given port, or the scheme's default (80, 443), or 0.
    std::uint16_t effectivePort() const;
    // Percent-encoded as in the text; "/" when the text has none.
    const std::string& path() const { return m_path; }
    // Without the "?"; empty when there is none.
    const std::string& query() const { return m_query; }
    const std::string& fragment() const { return m_fragment; }

    QueryItems queryItems() const { return parseQuery(m_query); }
    // The same URL with items appended to its query (encoded with buildQuery).
    Url appendingQueryItems(const QueryItems& items) const;
    Url withPath(std::string path) const;
    Url withQuery(std::string query) const;

    // A reference resolved against this URL ("../b", "/c?d", "//host/x", "http://other/").
    std::optional<Url> resolve(std::string_view reference) const;

    // "scheme://host[:port]".
    std::string origin() const;
    std::string toString() const;

    bool operator==(const Url&) const = default;

private:
    std::string m_scheme;
    std::string m_user;
    std::string m_password;
    std::string m_host;
    std::optional<std::uint16_t> m_port;
    std::string m_path = "/";
    std::string m_query;
    std::string m_fragment;
};

} // namespace host::net
