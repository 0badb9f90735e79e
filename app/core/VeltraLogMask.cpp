/*
 * Masks identifying values in URLs and JSON bodies before they reach the log. Key matching drives
 * both paths: whole lower-cased names, plus any name containing a password or passphrase word.
 * maskUrl and maskQueryItemsOf handle query items, and maskJson walks objects and arrays, handing
 * a sensitive key's value to maskSensitive. maskBody and the forLog functions parse the text, mask
 * it, dump it compact and escape it for the log; forLogDumped skips the parse when a substring
 * scan finds no candidate name. Every masked value goes through maskValue, so all masks share one
 * shape.
 */
#include "app/core/VeltraLogMask.h"

#include "host/foundation/Log.h"
#include "host/net/Url.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>
#include <vector>

namespace {

// A key is sensitive through this list only when its whole lower-cased name is one of these, so
// "serialNo" matches through "serialno" but "deviceSerial" matches nothing.
constexpr std::array<std::string_view, 13> kSensitiveKeys = {
    "imei", "imei1", "imei2", "meid", "sn", "serial", "serialno", "serialnumber",
    "iosserialno", "employeeno", "employeeid", "jobnumber",
    // the device identifier the report carries
    "unionid",
};

std::string lower(std::string_view text)
{
    std::string out(text);
    // The cast to unsigned char keeps std::tolower defined for bytes above 127, such as those of
    // UTF-8 keys.
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// Secrets (the station networks' passphrases): no part of them is shown, not even the ends that
// identify a device number.
bool isSecretKey(std::string_view key)
{
    auto name = lower(key);
    // A substring test, so "wifiPassword" or "PASSPHRASE_2" counts as secret.
    return name.find("password") != std::string::npos || name.find("passphrase") != std::string::npos;
}

} // namespace

bool VeltraLogMask::isSensitiveKey(std::string_view key)
{
    // Secret names count as sensitive too, so a caller of isSensitiveKey needs no second test.
    if (isSecretKey(key))
        return true;
    auto name = lower(key);
    return std::find(kSensitiveKeys.begin(), kSensitiveKeys.end(), name) != kSensitiveKeys.end();
}

std::string VeltraLogMask::maskValue(std::string_view value)
{
    // Keeping three plus two characters of a five-character value would show all of it, so short
    // values become only "****"; "123456789012345" becomes "123****45".
    if (value.size() <= 5)
        return "****";
    return std::string(value.substr(0, 3)) + "****" + std::string(value.substr(value.size() - 2));
}

std::string VeltraLogMask::maskUrl(std::string_view url)
{
    // A chat webhook's path ends in its access token, a secret: it is masked like a sensitive value.
    constexpr std::string_view kHook = "/hook/";
    auto hook = url.find(kHook);
    // A "/hook/" counts only before the query or fragment; when neither exists find_first_of gives
    // npos, so any position qualifies.
    if (hook != std::string_view::npos && hook < url.find_first_of("?#")) {
        auto tokenStart = hook + kHook.size();
        auto tokenEnd = std::min(url.find_first_of("/?#", tokenStart), url.size());
        return std::string(url.substr(0, tokenStart)) + maskValue(url.substr(tokenStart, tokenEnd - tokenStart))
            + maskQueryItemsOf(url.substr(tokenEnd));
    }
    return maskQueryItemsOf(url);
}

std::string VeltraLogMask::maskIdentityUrl(std::string_view url)
{
    std::vector<std::pair<std::size_t, std::size_t>> markers; // where each marker starts and ends
    // Only the first occurrence of each marker is found.
    for (std::string_view marker : {std::string_view("serial:"), std::string_view("imei:")})
        if (auto at = url.find(marker); at != std::string_view::npos)
            markers.emplace_back(at, at + marker.size());
    // Sorted by start, so each value runs up to the next marker whichever marker comes first; text
    // before the first marker is copied as it is, and with no marker the whole URL is.
    std::sort(markers.begin(), markers.end());
    std::string out(url.substr(0, markers.empty() ? url.size() : markers.front().first));
    for (std::size_t i = 0; i < markers.size(); ++i) {
        // For "serial:ABCDEFGimei:123456789" the serial value is "ABCDEFG", giving "ABC****FG",
        // and the IMEI value runs to the end, giving "123****89".
        const auto valueEnd = i + 1 < markers.size() ? std::max(markers[i + 1].first, markers[i].second) : url.size();
        out += url.substr(markers[i].first, markers[i].second - markers[i].first);
        out += maskValue(url.substr(markers[i].second, valueEnd - markers[i].second));
    }
    return out;
}

std::string VeltraLogMask::maskQueryItemsOf(std::string_view url)
{
    auto question = url.find('?');
    if (question == std::string_view::npos)
        return std::string(url);
    auto fragment = url.find('#', question);
    // The query is the text between "?" and "#", or the end; the fragment is appended unchanged
    // afterwards.
    std::string_view query = url.substr(question + 1, fragment == std::string_view::npos ? std::string_view::npos : fragment - question - 1);
    std::string out(url.substr(0, question + 1));
    std::size_t start = 0;
    bool first = true;
    // Using <= lets an empty last item through, so "?a=1&" and a bare "?" keep their form, since
    // one "&" is written between each pair of items.
    while (start <= query.size()) {
        auto end = query.find('&', start);
        std::string_view item = query.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (!first)
            out += '&';
        first = false;
        auto equals = item.find('=');
        if (equals != std::string_view::npos) {
            // The key is percent-decoded only for the comparison, so "%69mei" is recognised; when
            // decoding fails the raw text is compared, and the key is written back as it was sent.
            auto key = host::net::percentDecode(item.substr(0, equals), true).value_or(std::string(item.substr(0, equals)));
            if (isSensitiveKey(key)) {
                auto value = host::net::percentDecode(item.substr(equals + 1), true).value_or(std::string(item.substr(equals + 1)));
                // The value is decoded before masking so the kept characters are real ones, then
                // encoded again with "*" allowed so the stars stay literal: "imei=861234567890123"
                // becomes "imei=861****23".
                out += std::string(item.substr(0, equals + 1)) + host::net::percentEncode(maskValue(value),
                    host::net::CharacterSet::unreserved().adding("*"));
            } else {
                out += item;
            }
        } else {
            // An item without "=" has no value and is copied unchanged.
            out += item;
        }
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
    if (fragment != std::string_view::npos)
        out += url.substr(fragment);
    return out;
}

namespace {

// A sensitive key's texts and numbers masked, also inside a list (the report sends "imei" as a list of
// one number).
nlohmann::json maskSensitive(const nlohmann::json& value)
{
    // A number is masked from its JSON text, so 861234567890123 becomes the string "861****23" and
    // its number type is lost.
    if (value.is_string() || value.is_number())
        return VeltraLogMask::maskValue(value.is_string() ? value.get<std::string>() : value.dump());
    if (value.is_array()) {
        nlohmann::json out = nlohmann::json::array();
        for (const auto& element : value)
            out.push_back(maskSensitive(element));
        return out;
    }
    // Objects under a sensitive key are searched for sensitive keys of their own; booleans and
    // null are kept.
    return VeltraLogMask::maskJson(value);
}

} // namespace

nlohmann::json VeltraLogMask::maskJson(const nlohmann::json& value)
{
    if (value.is_object()) {
        nlohmann::json out = nlohmann::json::object();
        // The secret test comes first because isSensitiveKey also accepts secret names; in the
        // other order a password would keep five of its characters. Any secret value, whatever its
        // type, becomes the text "****".
        for (auto it = value.begin(); it != value.end(); ++it)
            out[it.key()] = isSecretKey(it.key()) ? nlohmann::json("****")
                            : isSensitiveKey(it.key()) ? maskSensitive(*it)
                                                       : maskJson(*it);
        return out;
    }
    if (value.is_array()) {
        nlohmann::json out = nlohmann::json::array();
        for (const auto& element : value)
            out.push_back(maskJson(element));
        return out;
    }
    // Strings, numbers, booleans and null outside a sensitive key pass through unchanged.
    return value;
}

std::string VeltraLogMask::maskBody(std::string_view text)
{
    // Parsing without exceptions: text that is not JSON is returned as it came.
    auto parsed = nlohmann::json::parse(text, nullptr, false);
    if (parsed.is_discarded())
        return std::string(text);
    // Compact dump; invalid UTF-8 inside strings is replaced rather than throwing.
    return maskJson(parsed).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string VeltraLogMask::forLog(std::string_view text)
{
    // Only a body that fits the log is parsed: a cut text is shown cut anyway.
    if (text.size() > kParseLimit)
        return host::escapeForLog(text);
    return host::escapeForLog(maskBody(text));
}

bool VeltraLogMask::mayHoldSensitiveKey(std::string_view text)
{
    // Every sensitive or secret key name contains one of these (lower case); a text without any of
    // them, whatever the case of its letters, has no key whose value would be masked.
    static constexpr std::array<std::string_view, 9> kParts = {"imei", "meid", "sn", "serial", "employee",
                                                               "jobnumber", "unionid", "password", "passphrase"};
    // Each character is lowered where it is read, so texts up to the parse limit are never copied.
    auto lowerAt = [&](std::size_t i) { return static_cast<char>(std::tolower(static_cast<unsigned char>(text[i]))); };
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = lowerAt(i);
        // Every part begins with one of these letters, so most characters skip the inner loop.
        if (c != 'i' && c != 'm' && c != 's' && c != 'e' && c != 'j' && c != 'u' && c != 'p')
            continue;
        for (std::string_view part : kParts) {
            // The length check keeps i + k inside the text.
            if (part.front() != c || part.size() > text.size() - i)
                continue;
            std::size_t k = 1;
            while (k < part.size() && lowerAt(i + k) == part[k])
                ++k;
            if (k == part.size())
                return true;
        }
    }
    return false;
}

std::string VeltraLogMask::forLogDumped(std::string_view text)
{
    // Parsed back and dumped again, such a text comes out as it went in: only a masked value would
    // change it.
    if (text.size() <= kParseLimit && !mayHoldSensitiveKey(text))
        return host::escapeForLog(text);
    // Longer texts, and texts that may hold a key, go through forLog, which parses only up to
    // kParseLimit.
    return forLog(text);
}

std::string VeltraLogMask::forLogValue(const nlohmann::json& value)
{
    return host::escapeForLog(maskJson(value).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

std::string VeltraLogMask::forLogWithMembersMasked(const nlohmann::json& reply, std::string_view raw,
                                                   std::string_view objectPath,
                                                   std::initializer_list<std::string_view> members)
{
    // A reply that is not an object is logged from its raw text instead.
    if (!reply.is_object())
        return forLog(raw);
    nlohmann::json copy = reply;
    nlohmann::json* object = &copy;
    std::size_t start = 0;
    // Walks objectPath one dot-separated name at a time. A missing name or a non-object on the way
    // leaves object null, and only maskJson's masking applies. For "data.code", start goes 0, 5,
    // then 10, and the loop ends.
    while (object && !objectPath.empty() && start <= objectPath.size()) {
        auto dot = std::min(objectPath.find('.', start), objectPath.size());
        auto it = object->is_object() ? object->find(std::string(objectPath.substr(start, dot - start))) : object->end();
        object = it != object->end() ? &*it : nullptr;
        start = dot + 1;
    }
    if (object && object->is_object()) {
        for (auto key : members) {
            auto it = object->find(std::string(key));
            // Only string members are masked; members of other types keep their value.
            if (it != object->end() && it->is_string())
                *it = maskValue(it->get<std::string>());
        }
    }
    // The copy also goes through maskJson, so the usual sensitive keys are masked besides the
    // named members.
    return forLogValue(copy);
}
