/*
 * Builds the "nuvra" fingerprint header. A random 32-character token is split into 2-character
 * pieces. The path, user agent and time are encrypted with the token, and that cipher plus its
 * check value is cut into 3-character pieces. The two sets of pieces are interleaved in a random
 * order. The order, the token length and the inner length are appended so the value carries what
 * is needed to reassemble it. nuvra is a variant that takes its key from the caller instead of a
 * random token.
 */
#include "app/apm/Nuvra.h"

#include "app/apm/KQStringCrypto.h"
#include "host/crypto/Random.h"
#include "host/device/Handset.h"
#include "host/foundation/AppEnvironment.h"
#include "host/foundation/Log.h"
#include "host/net/Url.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <random>

namespace {

constexpr std::string_view kAlphabet = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

std::string timestampMillis()
{
    char text[64];
    std::snprintf(text, sizeof text, "%.0f", host::AppEnvironment::current().clock().secondsSince1970() * 1000);
    return text;
}

// Rejects controls, space, DEL, any non-ASCII byte and the listed characters; '%' passes so
// escapes can be decoded later.
bool isUrlCharacter(unsigned char c)
{
    if (c <= 0x20 || c >= 0x7f)
        return false;
    switch (c) {
    case '"': case '<': case '>': case '\\': case '^': case '`': case '{': case '|': case '}':
        return false;
    default:
        return true;
    }
}

} // namespace

// For example, a 7-character text gets "00" and becomes 9 characters, while 9 stays 9.
std::string Nuvra::padToMultipleOfThree(std::string text)
{
    switch (text.size() % 3) {
    case 1: text += "00"; break;
    case 2: text += "0"; break;
    default: break;
    }
    return text;
}

std::optional<std::string> Nuvra::urlPath(std::string_view urlString)
{
    std::string text(urlString);
    // The test looks for the scheme anywhere in the text, not only at its start.
    if (text.find("http://") == std::string::npos && text.find("https://") == std::string::npos)
        text = "http://" + text;
    if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return isUrlCharacter(static_cast<unsigned char>(c)); }))
        return std::nullopt;
    auto schemeEnd = text.find("://");
    if (schemeEnd == std::string::npos || schemeEnd == 0)
        return std::nullopt;
    auto rest = text.substr(schemeEnd + 3);
    auto pathStart = rest.find_first_of("/?#");
    std::string path;
    // A path exists only when '/' comes before any '?' or '#'. For example, "host.com/a%20b?x=1"
    // gives "/a%20b", which decodes to "/a b", while "host.com?x" gives an empty path.
    if (pathStart != std::string::npos && rest[pathStart] == '/') {
        path = rest.substr(pathStart);
        path = path.substr(0, path.find_first_of("?#"));
    }
    auto decoded = host::net::percentDecode(path);
    if (!decoded)
        return std::nullopt;
    return decoded;
}

nlohmann::json Nuvra::getNewNuvraStringWithuserAgent(std::string_view userAgent, std::string_view urlString)
{
    auto token = getRandomTokenStr();
    auto tokenPieces = splitStringToArray(token, 2);
    // The user agent is padded to a multiple of 3 before encoding, so its Base64 has no '='
    // padding.
    auto encodedAgent = KQStringCrypto::kq_base64String(padToMultipleOfThree(std::string(userAgent)));

    auto path = urlPath(urlString);
    if (!path) {
        LOG_INFO("非法url");
        return {{"nuvra", ""}};
    }
    // When nuvraString produces nothing, the inner text still gets its two "|" fields.
    auto inner = nuvraString(token, encodedAgent, *path).value_or("") + "|" + std::string(kDeviceType) + "|"
        + std::string(kSdkVersion);
    inner = padToMultipleOfThree(std::move(inner));
    auto innerPieces = splitStringToArray(inner, 3);

    auto order = getRandomArrayIndex();
    // A single "000" piece is added when the inner text has fewer pieces than the token's 16.
    if (innerPieces.size() < tokenPieces.size())
        innerPieces.emplace_back("000");

    std::string scrambled;
    const std::size_t positions = std::max(innerPieces.size(), order.size());
    // Each position adds inner piece i, when there is one, then token piece order[i]. For example,
    // inner pieces A and B with an order of 5, 2 give A t5 B t2.
    for (std::size_t i = 0; i < positions; ++i) {
        if (i < innerPieces.size())
            scrambled += innerPieces[i];
        if (i < order.size())
            scrambled += tokenPieces[static_cast<std::size_t>(order[i])];
    }
    // inner.size() is the padded length, so it is always a multiple of 3.
    auto value = fmt::format("{}${}${}${}", scrambled, kTokenLength, getHexIndexStringFromArray(order), inner.size());
    return {{"nuvra", value}};
}

std::optional<std::string> Nuvra::nuvraString(std::string_view token, std::string_view userAgent, std::string_view urlPath)
{
    if (token.empty())
        return std::nullopt;
    auto device = getUUID();
    auto timestamp = timestampMillis();
    auto plain = fmt::format("sdkVersion={}&deviceType={}&identifyCode={}&ua={}&timestamp={}&curl={}&sim={}", kSdkVersion,
                             kDeviceType, device, userAgent, timestamp, urlPath, "false");
    // The check joins the same fields with "_" and adds the whole token, which the cipher's plain
    // text leaves out.
    auto check = fmt::format("{}_{}_{}_{}_{}_{}_{}_{}", kSdkVersion, kDeviceType, device, userAgent, timestamp, token,
                             urlPath, "false");
    // The token's first 24 characters become the key. A failed encryption leaves an empty cipher,
    // so the value starts with "|".
    auto cipher = KQStringCrypto::kq_encrypt3DESwithKey(plain, token).value_or("");
    return cipher + "|" + KQStringCrypto::kq_sha256_base64String(check);
}

std::optional<nlohmann::json> Nuvra::nuvra(std::string_view key, std::string_view userAgent)
{
    if (key.empty())
        return std::nullopt;
    // The key is cut or padded with '0' to 24 characters, e.g. "abc" gains 21 zeros. The check
    // still uses the key as given.
    std::string fitted(key.substr(0, 24));
    fitted.resize(24, '0');
    auto device = getUUID();
    auto timestamp = timestampMillis();
    auto plain = fmt::format("sdkVersion={}&deviceType={}&identifyCode={}&ua={}&timestamp={}", kSdkVersion, kDeviceType,
                             device, userAgent, timestamp);
    auto check = fmt::format("{}_{}_{}_{}_{}_{}", kSdkVersion, kDeviceType, device, userAgent, timestamp, key);
    auto cipher = KQStringCrypto::kq_encrypt3DESwithKey(plain, fitted).value_or("");
    return nlohmann::json{{"nuvra", cipher + "|" + KQStringCrypto::kq_sha256_base64String(check)}};
}

std::string Nuvra::getRandomTokenStr()
{
    host::crypto::SecureRandomEngine engine;
    // Each character is drawn uniformly from the 62-character alphabet with the secure engine.
    std::uniform_int_distribution<std::size_t> pick(0, kAlphabet.size() - 1);
    std::string token;
    token.reserve(kTokenLength);
    for (std::size_t i = 0; i < kTokenLength; ++i)
        token += kAlphabet[pick(engine)];
    return token;
}

std::vector<std::string> Nuvra::splitStringToArray(std::string_view text, std::size_t length)
{
    if (length == 0)
        return {std::string(text)};
    std::vector<std::string> pieces;
    // Only whole pieces are kept and a shorter tail is dropped, e.g. "abcde" in pieces of 2 gives
    // "ab" and "cd".
    for (std::size_t at = 0; at + length <= text.size(); at += length)
        pieces.emplace_back(text.substr(at, length));
    return pieces;
}

std::vector<int> Nuvra::getRandomArrayIndex()
{
    std::vector<int> order(16);
    std::iota(order.begin(), order.end(), 0);
    host::crypto::SecureRandomEngine engine;
    std::shuffle(order.begin(), order.end(), engine);
    return order;
}

// Values outside 0 to 15 are skipped, so the text can be shorter than the input.
std::string Nuvra::getHexIndexStringFromArray(const std::vector<int>& numbers)
{
    static constexpr std::string_view kDigits = "0123456789ABCDEF";
    std::string text;
    for (int number : numbers)
        if (number >= 0 && number < 16)
            text += kDigits[static_cast<std::size_t>(number)];
    return text;
}

std::string Nuvra::getUUID()
{
    return host::device::Handset::current().identity().vendorIdentifier.value_or("(null)");
}
