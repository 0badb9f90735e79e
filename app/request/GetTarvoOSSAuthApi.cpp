/*
 * Builds the station token request URL. The serial number goes in as a query item, followed by
 * appKey, a fresh 32-character nonce, the configured timestamp and an HMAC-SHA256 signature. The
 * production key pair is used only when the server state is Production. A missing setting is
 * logged and an empty string is used in its place.
 */
#include "app/request/GetTarvoOSSAuthApi.h"

#include "app/request/VeltraServerConfig.h"
#include "host/crypto/Base64.h"
#include "host/crypto/Digest.h"
#include "host/crypto/Random.h"
#include "host/foundation/Bundle.h"
#include "host/foundation/Log.h"
#include "host/net/Url.h"

#include <nlohmann/json.hpp>

#include <cstdio>

namespace {

std::string setting(std::string_view key)
{
    auto value = host::Bundle::main().settingString(key, "");
    // The empty value is still returned, so the URL is built even without the setting.
    if (value.empty())
        LOG_WARN("the setting {} is missing; the station token request cannot be signed", key);
    return value;
}

bool isProduction() { return VeltraServerConfig::sharedInstance().serverState() == VeltraServerState::Production; }

std::string formatMilliseconds(double value)
{
    char text[64];
    // "%.0f" prints the value as a whole number without an exponent, so 1.5e12 becomes
    // "1500000000000".
    std::snprintf(text, sizeof text, "%.0f", value);
    return text;
}

} // namespace

std::string GetTarvoOSSAuthApi::requestUrl()
{
    // The URL ends in "&" so the auth items can be appended directly.
    return appendAuthInfoToUrl(getTarvoModuleBaseUrl() + "creative-mirror-service/gateway/oss/app/token" +
                               "?serialNo=" + host::net::percentEncode(m_serialNo) + "&");
}

std::string GetTarvoOSSAuthApi::appendAuthInfoToUrl(const std::string& url) const
{
    // The timestamp and nonce are read once and used in both the URL and the signature. A second
    // nonce() call would give a different value and the two would disagree.
    auto timestamp = Timestamp();
    auto once = nonce();
    return url + "appKey=" + AppKey() + "&nonce=" + once + "&timestamp=" + formatMilliseconds(timestamp) +
           "&sign=" + signWithTime(timestamp, once);
}

std::string GetTarvoOSSAuthApi::signWithTime(double timestamp, const std::string& nonce) const
{
    // The signed content is key, nonce, serial number and timestamp, in that order and without
    // separators.
    std::string content = AppKey() + nonce + m_serialNo + formatMilliseconds(timestamp);
    // Base64 may contain '+', '/' and '=', which are escaped here so they survive in the query.
    return URLEncodedString(hmacSHA256WithSecret(AppSecret(), content));
}

std::string GetTarvoOSSAuthApi::AppKey()
{
    return setting(isProduction() ? "TarvoAppKeyProduction" : "TarvoAppKey");
}

std::string GetTarvoOSSAuthApi::AppSecret()
{
    return setting(isProduction() ? "TarvoAppSecretProduction" : "TarvoAppSecret");
}

double GetTarvoOSSAuthApi::Timestamp()
{
    auto value = host::Bundle::main().setting("TarvoTokenTimestamp");
    // The setting is accepted as a number or a numeric string; anything else gives 0.
    if (value && value->is_number())
        return value->get<double>();
    if (value && value->is_string())
        return std::strtod(value->get_ref<const std::string&>().c_str(), nullptr);
    LOG_WARN("the setting TarvoTokenTimestamp is missing");
    return 0;
}

std::string GetTarvoOSSAuthApi::nonce()
{
    static constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::string out;
    out.reserve(32);
    for (int i = 0; i < 32; ++i) {
        auto draw = static_cast<std::uint32_t>(host::crypto::randomUInt64());
        // Each character is drawn independently, as a 32-bit value modulo the 62 symbols.
        out.push_back(kAlphabet[draw % kAlphabet.size()]);
    }
    return out;
}

std::string GetTarvoOSSAuthApi::hmacSHA256WithSecret(const std::string& secret, const std::string& content)
{
    return host::crypto::base64Encode(host::crypto::hmacSha256(host::crypto::asBytes(secret), host::crypto::asBytes(content)));
}

std::string GetTarvoOSSAuthApi::URLEncodedString(const std::string& text)
{
    // Built once; the reserved characters are taken out of the query set so they are escaped even
    // though queries normally allow them.
    static const auto allowed = host::net::CharacterSet::urlQueryAllowed().removing("!*'();:@&=+$,/?%#[]");
    return host::net::percentEncode(text, allowed);
}
