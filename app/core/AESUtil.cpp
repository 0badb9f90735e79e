/*
 * Turns request values into Base64 cipher text and back. The key text comes from the bundle
 * setting, or from the built-in fallback when the setting is absent. aesKeyFromText shapes it into
 * 16 key bytes for AES-128-ECB. A failure at any step gives nothing rather than partial output.
 */
#include "app/core/AESUtil.h"

#include "app/core/AESCategories.h"
#include "host/crypto/Base64.h"
#include "host/crypto/BlockCipher.h"
#include "host/foundation/Bundle.h"
#include "host/foundation/TextEncoding.h"

namespace {
// The bundle setting that keyText() reads first; the constant below is used only when the setting
// is absent.
constexpr std::string_view kRequestParamKeySetting = "RequestParamKeyText";
constexpr std::string_view kDefaultRequestParamKeyText = "QH271M63@95WB134";
} // namespace

std::string AESUtil::keyText()
{
    return host::Bundle::main().settingString(kRequestParamKeySetting, kDefaultRequestParamKeyText);
}

std::optional<std::string> AESUtil::aesEncrypt(std::optional<std::string_view> text)
{
    if (!text)
        return std::nullopt;
    // A key text longer than 32 bytes is refused here, so encryption gives nothing.
    auto key = aesKeyFromText(keyText());
    if (!key)
        return std::nullopt;
    auto cipher = host::crypto::aes128EcbEncrypt(host::crypto::asBytes(*text), *key);
    if (!cipher)
        return std::nullopt;
    return host::crypto::base64Encode(*cipher);
}

std::optional<std::string> AESUtil::aesDecrypt(std::optional<std::string_view> base64)
{
    if (!base64)
        return std::nullopt;
    auto cipher = host::crypto::base64Decode(*base64);
    // Both Base64 decoding and key shaping are tried before either result is checked; either
    // failure alone gives nothing.
    auto key = aesKeyFromText(keyText());
    if (!cipher || !key)
        return std::nullopt;
    auto plain = host::crypto::aes128EcbDecrypt(*cipher, *key);
    if (!plain)
        return std::nullopt;
    std::string text = host::crypto::textOf(*plain);
    // Decrypted bytes that are not valid UTF-8 are dropped, so callers only ever receive text.
    if (!host::TextEncoding::isValidUtf8(text))
        return std::nullopt;
    return text;
}
