#pragma once
// The monitoring component's string helpers: 3DES (ECB, PKCS#7, no IV) of a GB18030 text with a key
// text's first 24 bytes, SHA-256 and Base64 of UTF-8 text. Base64 is the standard alphabet, padded,
// without line breaks. A key shorter than 24 bytes is refused (nothing is produced).
#include <optional>
#include <string>
#include <string_view>

class KQStringCrypto {
public:
    // Nothing for a short key, a text GB18030 cannot hold, or a cipher failure.
    static std::optional<std::string> kq_encrypt3DESwithKey(std::string_view text, std::string_view key);
    // The reverse; unknown Base64 characters are ignored. Nothing when it cannot be read back.
    static std::optional<std::string> kq_decrypt3DES(std::string_view base64, std::string_view key);
    static std::string kq_sha256_base64String(std::string_view text);
    static std::string kq_base64String(std::string_view text);
};
