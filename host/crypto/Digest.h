#pragma once
// Message digests and HMAC. Raw forms return the digest bytes; Hex forms lower-case hexadecimal.
#include "host/crypto/Bytes.h"

namespace host::crypto {

Bytes sha256(ByteView data);
std::string sha256Hex(ByteView data);
inline std::string sha256Hex(std::string_view text) { return sha256Hex(asBytes(text)); }

// Equal-length digests compared without an early exit (CRYPTO_memcmp), so the time taken says
// nothing about where two secrets differ; false for different lengths.
bool digestsEqual(ByteView a, ByteView b);

// MD5 is kept for the servers' signatures and file checks that ask for it, never for secrets.
Bytes md5(ByteView data);
std::string md5Hex(ByteView data);
inline std::string md5Hex(std::string_view text) { return md5Hex(asBytes(text)); }

Bytes hmacSha256(ByteView key, ByteView data);
std::string hmacSha256Hex(ByteView key, ByteView data);
inline std::string hmacSha256Hex(std::string_view key, std::string_view data)
{
    return hmacSha256Hex(asBytes(key), asBytes(data));
}
// HMAC-SHA1 only where a peer's signature scheme requires it (object storage request signing).
Bytes hmacSha1(ByteView key, ByteView data);

} // namespace host::crypto
