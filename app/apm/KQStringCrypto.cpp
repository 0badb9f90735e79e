/*
 * Wraps host crypto primitives for the monitoring component. Encryption converts the UTF-8 text to
 * GB18030 and runs 3DES with the key's first 24 bytes, then Base64-encodes the result. Decryption
 * reverses each step in the opposite order. The hash helper Base64-encodes the SHA-256 of the
 * text's bytes as given.
 */
#include "app/apm/KQStringCrypto.h"

#include "host/crypto/Base64.h"
#include "host/crypto/BlockCipher.h"
#include "host/crypto/Digest.h"
#include "host/foundation/TextEncoding.h"

std::optional<std::string> KQStringCrypto::kq_encrypt3DESwithKey(std::string_view text, std::string_view key)
{
    // Longer keys are cut to 24 bytes, so two keys that share their first 24 bytes encrypt the
    // same way.
    if (key.size() < host::crypto::kTripleDesKeySize)
        return std::nullopt;
    // A text with characters GB18030 cannot encode fails here, before any encryption.
    auto encoded = host::TextEncoding::utf8ToGb18030(text);
    if (!encoded)
        return std::nullopt;
    auto cipher = host::crypto::tripleDesEcbEncrypt(host::crypto::asBytes(*encoded),
                                                    host::crypto::asBytes(key.substr(0, host::crypto::kTripleDesKeySize)));
    if (!cipher.ok())
        return std::nullopt;
    return host::crypto::base64Encode(host::crypto::ByteView(*cipher));
}

std::optional<std::string> KQStringCrypto::kq_decrypt3DES(std::string_view base64, std::string_view key)
{
    // The key rule matches encryption, so only the same first 24 bytes can read the text back.
    if (key.size() < host::crypto::kTripleDesKeySize)
        return std::nullopt;
    auto bytes = host::crypto::base64Decode(base64);
    if (!bytes)
        return std::nullopt;
    auto plain = host::crypto::tripleDesEcbDecrypt(host::crypto::ByteView(*bytes),
                                                   host::crypto::asBytes(key.substr(0, host::crypto::kTripleDesKeySize)));
    if (!plain.ok())
        return std::nullopt;
    // A decrypted text that is not valid GB18030 gives whatever gb18030ToUtf8 returns for it,
    // which includes no result.
    return host::TextEncoding::gb18030ToUtf8(host::crypto::textOf(*plain));
}

std::string KQStringCrypto::kq_sha256_base64String(std::string_view text)
{
    auto digest = host::crypto::sha256(host::crypto::asBytes(text));
    return host::crypto::base64Encode(host::crypto::ByteView(digest));
}

std::string KQStringCrypto::kq_base64String(std::string_view text) { return host::crypto::base64Encode(text); }
