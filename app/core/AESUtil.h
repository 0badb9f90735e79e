#pragma once
// Protects values that requests carry in the clear (the employee number of the employee-information
// request): AES-128-ECB with PKCS#7 under the request-parameter key, Base64 on the outside.
#include <optional>
#include <string>
#include <string_view>

class AESUtil {
public:
    AESUtil() = delete;

    // One-line standard Base64 of the encrypted UTF-8 bytes; nothing for a nil text or when the
    // cipher fails.
    static std::optional<std::string> aesEncrypt(std::optional<std::string_view> text);
    // Base64 (characters outside the alphabet are skipped), decrypted, as UTF-8 text; nothing for a
    // nil text, Base64 that does not decode, a cipher failure or bytes that are not UTF-8.
    static std::optional<std::string> aesDecrypt(std::optional<std::string_view> base64);

    // The key text: the bundle setting "RequestParamKeyText", or the value the servers were set up with.
    static std::string keyText();
};
