#pragma once
// The AES helpers that the application adds to its data and string types: AES-128 in ECB mode with
// PKCS#7 padding and no initialisation vector, keyed by a short key text. The encrypted settings
// store uses the data form; the string form carries the cipher text as lower-case hexadecimal.
//
// Key texts: the UTF-8 bytes of the text are copied into 16 zero bytes, so a shorter text is padded
// with zeros and a text of 17 to 32 bytes is cut to its first 16. Texts longer than 32 bytes are not
// supported and are refused (the operation gives nothing).
#include "host/crypto/Bytes.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

// The 16 key bytes for a key text; nothing for a text longer than 32 bytes.
std::optional<std::array<std::uint8_t, 16>> aesKeyFromText(std::string_view keyText);

// Data: the cipher bytes, or nothing when the cipher fails (logged as a failed save).
std::optional<host::crypto::Bytes> aes256EncryptData(host::crypto::ByteView plain, std::string_view keyText);
// Data: the plain bytes, or nothing when the cipher fails (bad length, padding or key); not logged.
std::optional<host::crypto::Bytes> aes256DecryptData(host::crypto::ByteView cipher, std::string_view keyText);

// String: all UTF-8 bytes of the text encrypted, as lower-case hexadecimal (two digits per byte).
std::optional<std::string> aes256EncryptString(std::string_view text, std::string_view keyText);
// String: hexadecimal read two characters at a time, each pair as a base-16 number (a last,
// unpaired character is ignored), decrypted; nothing when the cipher fails, gives no bytes, or the
// result is not UTF-8.
std::optional<std::string> aes256DecryptString(std::string_view hex, std::string_view keyText);
