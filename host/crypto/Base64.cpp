/*
 * Converts bytes to and from standard Base64 with OpenSSL's block routines; decoding first filters
 * and checks the text itself, so OpenSSL only ever sees whole, padded four-character groups.
 */
#include "host/crypto/Base64.h"

#include <openssl/evp.h>

namespace host::crypto {

namespace {

bool inAlphabet(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

} // namespace

std::string base64Encode(ByteView data)
{
    if (data.empty())
        return {};
    // Four characters per started group of three bytes, plus one for the NUL that EVP_EncodeBlock
    // writes: 5 bytes give 8 + 1 = 9, and the resize below drops the NUL.
    std::string out(4 * ((data.size() + 2) / 3) + 1, '\0');
    int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), data.data(),
                                  static_cast<int>(data.size()));
    out.resize(static_cast<std::size_t>(written));
    return out;
}

std::optional<Bytes> base64Decode(std::string_view text)
{
    std::string clean;
    clean.reserve(text.size());
    std::size_t padding = 0;
    for (char c : text) {
        if (c == '=') {
            ++padding;
        } else if (inAlphabet(c)) {
            if (padding > 0)
                return std::nullopt; // data after the padding
            clean.push_back(c);
        }
    }
    // Padding only completes the last quantum; the quantum itself decides how many bytes it holds.
    const std::size_t rest = clean.size() % 4;
    // Refused: one leftover character, padding after a whole group, or more '=' than the last
    // group lacks; "QQ=" and "QQ==" pass, "QQ===" fails.
    if (rest == 1 || (padding > 0 && (rest == 0 || padding > 4 - rest)))
        return std::nullopt;
    std::size_t trimmed = 0;
    if (rest != 0) {
        // Unpadded input is padded here: "QQ" becomes "QQ==", decodes as 3 bytes, and trimmed = 2
        // leaves 1.
        trimmed = 4 - rest;
        clean.append(trimmed, '=');
    }
    if (clean.empty())
        return Bytes{};
    Bytes out(clean.size() / 4 * 3);
    int written = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(clean.data()),
                                  static_cast<int>(clean.size()));
    if (written < 0)
        return std::nullopt;
    // EVP_DecodeBlock counts the padded quantum as three bytes.
    out.resize(static_cast<std::size_t>(written) - trimmed);
    return out;
}

} // namespace host::crypto
