/*
 * Computes SHA-256, MD5 and HMAC through single OpenSSL calls, returning raw bytes or hex, and
 * compares digests with CRYPTO_memcmp.
 */
#include "host/crypto/Digest.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <stdexcept>

namespace host::crypto {

namespace {

Bytes digest(const EVP_MD* md, ByteView data)
{
    // Sized for the largest digest OpenSSL knows, then cut to the real length: 32 bytes for
    // SHA-256, 16 for MD5.
    Bytes out(EVP_MAX_MD_SIZE);
    unsigned int length = 0;
    // A failure throws rather than returning bytes that could pass for a digest.
    if (EVP_Digest(data.data(), data.size(), out.data(), &length, md, nullptr) != 1)
        throw std::runtime_error("message digest failed");
    out.resize(length);
    return out;
}

} // namespace

Bytes sha256(ByteView data) { return digest(EVP_sha256(), data); }

std::string sha256Hex(ByteView data) { return toHex(sha256(data)); }

Bytes md5(ByteView data) { return digest(EVP_md5(), data); }

std::string md5Hex(ByteView data) { return toHex(md5(data)); }

static Bytes hmac(const EVP_MD* md, ByteView key, ByteView data)
{
    Bytes out(EVP_MAX_MD_SIZE);
    unsigned int length = 0;
    // An empty key is legal for HMAC, but OpenSSL wants a non-null pointer for it.
    static const std::uint8_t kEmpty = 0;
    const std::uint8_t* keyData = key.empty() ? &kEmpty : key.data();
    // HMAC returns null on failure; the length it reports is 20 for SHA-1 and 32 for SHA-256.
    if (!HMAC(md, keyData, static_cast<int>(key.size()), data.data(), data.size(), out.data(), &length))
        throw std::runtime_error("HMAC failed");
    out.resize(length);
    return out;
}

Bytes hmacSha256(ByteView key, ByteView data) { return hmac(EVP_sha256(), key, data); }

Bytes hmacSha1(ByteView key, ByteView data) { return hmac(EVP_sha1(), key, data); }

std::string hmacSha256Hex(ByteView key, ByteView data) { return toHex(hmacSha256(key, data)); }

} // namespace host::crypto

namespace host::crypto {

bool digestsEqual(ByteView a, ByteView b)
{
    if (a.size() != b.size())
        return false;
    // Two empty views are equal without calling CRYPTO_memcmp, whose pointers could then be null.
    return a.empty() || CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

} // namespace host::crypto
