/*
 * Wraps libcurl's URL API: parse gives the text to a CURLU handle and copies its parts into a Url,
 * toString rebuilds the text from those parts, and resolve sets the base and then the reference on
 * one handle before parsing the merged result again. Free helpers percent-encode and
 * percent-decode bytes and build or split a query of key and value pairs, with parseQuery decoding
 * '+' as a space.
 */
#include "host/net/Url.h"

#include "host/foundation/TextEncoding.h"

#include <curl/curl.h>

#include <memory>

namespace host::net {

namespace {

constexpr char kHex[] = "0123456789ABCDEF";

struct CurlUrlDeleter {
    void operator()(CURLU* h) const { curl_url_cleanup(h); }
};
using CurlUrlPtr = std::unique_ptr<CURLU, CurlUrlDeleter>;

// nullopt when libcurl reports the part missing or fails; libcurl's string is freed after copying.
std::optional<std::string> getPart(CURLU* h, CURLUPart part)
{
    char* value = nullptr;
    if (curl_url_get(h, part, &value, 0) != CURLUE_OK || !value)
        return std::nullopt;
    std::string out(value);
    curl_free(value);
    return out;
}

// Reads the whole URL back and parses it again, so a resolved URL passes the same checks as parse.
std::optional<Url> fromHandle(CURLU* h)
{
    auto text = getPart(h, CURLUPART_URL);
    if (!text)
        return std::nullopt;
    return Url::parse(*text);
}

} // namespace

// Each byte outside allowed becomes '%' and two uppercase hex digits, e.g. 0xE9: 0xE9 >> 4 = 14
// gives 'E' and 0xE9 & 0x0F = 9 gives '9', so "%E9".
std::string percentEncode(std::string_view text, const CharacterSet& allowed)
{
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        auto c = static_cast<unsigned char>(ch);
        if (allowed.contains(c)) {
            out.push_back(ch);
        } else {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 0x0F]);
        }
    }
    return out;
}

std::optional<std::string> percentDecode(std::string_view text, bool plusAsSpace)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '%') {
            // Two characters must follow '%': "a%4" has size 3, at i = 1 the test 3 >= 3 fails it;
            // "%41" at i = 0 gives 2 >= 3 false and decodes to 'A'.
            if (i + 2 >= text.size())
                return std::nullopt;
            int hi = TextEncoding::hexDigitValue(text[i + 1]);
            int lo = TextEncoding::hexDigitValue(text[i + 2]);
            if (hi < 0 || lo < 0)
                return std::nullopt;
            // "%2B" gives 2 * 16 + 11 = 43, a '+', which stays '+' even when plusAsSpace is set.
            out.push_back(static_cast<char>(hi * 16 + lo));
            i += 2;
        } else if (c == '+' && plusAsSpace) {
            out.push_back(' ');
        } else {
            out.push_back(c);
        }
    }
    return out;
}

std::string buildQuery(const QueryItems& items)
{
    std::string out;
    for (const auto& [key, value] : items) {
        // Pairs are joined by '&'; an empty value still writes '=' after its key.
        if (!out.empty())
            out.push_back('&');
        out += percentEncode(key);
        out.push_back('=');
        out += percentEncode(value);
    }
    return out;
}

QueryItems parseQuery(std::string_view query)
{
    QueryItems items;
    // A malformed escape keeps the raw text rather than dropping the item.
    auto decode = [](std::string_view part) {
        auto decoded = percentDecode(part, true);
        return decoded ? *decoded : std::string(part);
    };
    std::size_t start = 0;
    // The <= reads the item after the last '&'. "a=1&&b" gives ("a","1") and ("b",""), the empty
    // item between the two '&' skipped; an empty query gives no items.
    while (start <= query.size()) {
        auto end = query.find('&', start);
        if (end == std::string_view::npos)
            end = query.size();
        auto item = query.substr(start, end - start);
        if (!item.empty()) {
            auto eq = item.find('=');
            if (eq == std::string_view::npos)
                items.emplace_back(decode(item), std::string());
            else
                items.emplace_back(decode(item.substr(0, eq)), decode(item.substr(eq + 1)));
        }
        start = end + 1;
    }
    return items;
}

std::optional<Url> Url::parse(std::string_view text)
{
    CurlUrlPtr h(curl_url());
    if (!h)
        return std::nullopt;
    std::string copy(text);
    // CURLU_NON_SUPPORT_SCHEME lets schemes libcurl itself does not handle parse as well.
    if (curl_url_set(h.get(), CURLUPART_URL, copy.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK)
        return std::nullopt;
    Url url;
    auto scheme = getPart(h.get(), CURLUPART_SCHEME);
    auto host = getPart(h.get(), CURLUPART_HOST);
    // A URL without a scheme or with an empty host is refused.
    if (!scheme || !host || host->empty())
        return std::nullopt;
    url.m_scheme = *scheme;
    url.m_host = *host;
    url.m_user = getPart(h.get(), CURLUPART_USER).value_or("");
    url.m_password = getPart(h.get(), CURLUPART_PASSWORD).value_or("");
    // m_port is set only when libcurl reports a port in the text; non-numeric text fails the
    // parse.
    if (auto port = getPart(h.get(), CURLUPART_PORT)) {
        try {
            url.m_port = static_cast<std::uint16_t>(std::stoul(*port));
        } catch (...) {
            return std::nullopt;
        }
    }
    // A missing or empty path becomes "/".
    url.m_path = getPart(h.get(), CURLUPART_PATH).value_or("/");
    if (url.m_path.empty())
        url.m_path = "/";
    url.m_query = getPart(h.get(), CURLUPART_QUERY).value_or("");
    url.m_fragment = getPart(h.get(), CURLUPART_FRAGMENT).value_or("");
    return url;
}

// An explicit port wins; otherwise 80 for http, 443 for https, 0 for any other scheme.
std::uint16_t Url::effectivePort() const
{
    if (m_port)
        return *m_port;
    if (m_scheme == "http")
        return 80;
    if (m_scheme == "https")
        return 443;
    return 0;
}

Url Url::appendingQueryItems(const QueryItems& items) const
{
    Url out = *this;
    auto extra = buildQuery(items);
    if (extra.empty())
        return out;
    // '&' only between two non-empty parts: query "a=1" plus extra "b=2" gives "a=1&b=2"; items
    // that build nothing leave the URL unchanged.
    if (!out.m_query.empty())
        out.m_query.push_back('&');
    out.m_query += extra;
    return out;
}

Url Url::withPath(std::string path) const
{
    Url out = *this;
    // Ensures a leading slash: "x" becomes "/x", "" becomes "/".
    out.m_path = path.empty() || path.front() != '/' ? "/" + path : std::move(path);
    return out;
}

Url Url::withQuery(std::string query) const
{
    Url out = *this;
    // Stored as given, without encoding; toString adds the '?'.
    out.m_query = std::move(query);
    return out;
}

std::optional<Url> Url::resolve(std::string_view reference) const
{
    CurlUrlPtr h(curl_url());
    if (!h)
        return std::nullopt;
    // The reference is set on the handle already holding the base, so libcurl resolves it against
    // the base.
    auto base = toString();
    if (curl_url_set(h.get(), CURLUPART_URL, base.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK)
        return std::nullopt;
    std::string ref(reference);
    if (curl_url_set(h.get(), CURLUPART_URL, ref.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK)
        return std::nullopt;
    return fromHandle(h.get());
}

// The port appears only when it was explicit; no default port is added.
std::string Url::origin() const
{
    std::string out = m_scheme + "://" + m_host;
    if (m_port)
        out += ":" + std::to_string(*m_port);
    return out;
}

std::string Url::toString() const
{
    std::string out = m_scheme + "://";
    // A password is written only together with a user; an empty query or fragment is left out with
    // its separator.
    if (!m_user.empty()) {
        out += m_user;
        if (!m_password.empty())
            out += ":" + m_password;
        out += "@";
    }
    out += m_host;
    if (m_port)
        out += ":" + std::to_string(*m_port);
    out += m_path;
    if (!m_query.empty())
        out += "?" + m_query;
    if (!m_fragment.empty())
        out += "#" + m_fragment;
    return out;
}

} // namespace host::net
