#include "app/core/AESCategories.h"

#include "host/crypto/BlockCipher.h"
#include "host/foundation/Log.h"
#include "host/foundation/TextEncoding.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {
// The key buffer the helpers were designed around: room for an AES-256 key; only 16 bytes are used.
constexpr std::size_t kKeyTextLimit = 32;
} // namespace

std::optional<std::array<std::uint8_t, 16>> aesKeyFromText(std::string_view keyText)
{
    if (keyText.size() > kKeyTextLimit)
        return std::nullopt;
    std::array<std::uint8_t, 16> key{};
    std::memcpy(key.data(), keyText.data(), std::min(keyText.size(), key.size()));
    return key;
}

std::optional<host::crypto::Bytes> aes256EncryptData(host::crypto::ByteView plain, std::string_view keyText)
{
    std::optional<host::crypto::Bytes> cipher;
    if (auto key = aesKeyFromText(keyText))
        cipher = host::crypto::aes128EcbEncrypt(plain, *key);
    if (!cipher)
        LOG_INFO("保存未成功");
    return cipher;
}

std::optional<host::crypto::Bytes> aes256DecryptData(host::crypto::ByteView cipher, std::string_view keyText)
{
    auto key = aesKeyFromText(keyText);
    if (!key)
        return std::nullopt;
    return host::crypto::aes128EcbDecrypt(cipher, *key);
}

std::optional<std::string> aes256EncryptString(std::string_view text, std::string_view keyText)
{
    auto cipher = aes256EncryptData(host::crypto::asBytes(text), keyText);
    if (!cipher || cipher->empty())
        return std::nullopt;
    return host::crypto::toHex(*cipher);
}

std::optional<std::string> aes256DecryptString(std::string_view hex, std::string_view keyText)
{
    // Each pair goes through strtol, so a pair that is not clean hexadecimal still gives a byte
    // (its leading hexadecimal part, or 0), as the stored texts have always been read.
    host::crypto::Bytes bytes;
    bytes.reserve(hex.size() / 2);
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        const char pair[3] = {hex[i], hex[i + 1], '\0'};
        bytes.push_back(static_cast<std::uint8_t>(std::strtol(pair, nullptr, 16)));
    }
    auto plain = aes256DecryptData(bytes, keyText);
    if (!plain || plain->empty())
        return std::nullopt;
    std::string text = host::crypto::textOf(*plain);
    if (!host::TextEncoding::isValidUtf8(text))
        return std::nullopt;
    return text;
}
