/*
 * Runs AES-128 and 3DES in ECB mode through one OpenSSL EVP helper that sets up a context, feeds
 * the whole input in one update and ends with the padding step. The public functions check the key
 * length, then pass only the key's start pointer, because the cipher decides how many key bytes it
 * reads.
 */
#include "host/crypto/BlockCipher.h"

#include <openssl/evp.h>

#include <memory>

namespace host::crypto {

namespace {

struct CtxDeleter {
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};

// One pass of an ECB cipher with PKCS#7 padding (OpenSSL's default padding is PKCS#7).
std::optional<Bytes> runEcb(const EVP_CIPHER* cipher, ByteView input, const std::uint8_t* key, bool encrypt)
{
    // The size is cast to int for OpenSSL and a block is added to the buffer, so sizes near the
    // int limit are refused up front.
    if (!cipher || input.size() > static_cast<std::size_t>(INT32_MAX) - 64)
        return std::nullopt;
    std::unique_ptr<EVP_CIPHER_CTX, CtxDeleter> ctx(EVP_CIPHER_CTX_new());
    if (!ctx)
        return std::nullopt;
    if (EVP_CipherInit_ex(ctx.get(), cipher, nullptr, key, nullptr, encrypt ? 1 : 0) != 1)
        return std::nullopt;
    const int block = EVP_CIPHER_get_block_size(cipher);
    // Encryption can add a whole padding block, hence one block of room beyond the input.
    Bytes out(input.size() + static_cast<std::size_t>(block));
    int written = 0;
    if (EVP_CipherUpdate(ctx.get(), out.data(), &written, input.data(), static_cast<int>(input.size())) != 1)
        return std::nullopt;
    int tail = 0;
    // The final step writes the PKCS#7 padding, or when decrypting checks and strips it; a wrong
    // length or bad padding fails here.
    if (EVP_CipherFinal_ex(ctx.get(), out.data() + written, &tail) != 1)
        return std::nullopt;
    out.resize(static_cast<std::size_t>(written + tail));
    return out;
}

ErrorOr<Bytes> runTripleDes(ByteView input, ByteView key, bool encrypt)
{
    if (key.size() < kTripleDesKeySize)
        return Error{-1, "3DES needs a 24-byte key, got " + std::to_string(key.size()) + " bytes"};
    auto result = runEcb(EVP_des_ede3_ecb(), input, key.data(), encrypt);
    if (!result)
        return Error{-1, encrypt ? "3DES encryption failed" : "3DES decryption failed (bad length or padding)"};
    return std::move(*result);
}

} // namespace

std::optional<Bytes> aes128EcbEncrypt(ByteView plain, ByteView key)
{
    if (key.size() != kAes128KeySize)
        return std::nullopt;
    return runEcb(EVP_aes_128_ecb(), plain, key.data(), true);
}

std::optional<Bytes> aes128EcbDecrypt(ByteView cipher, ByteView key)
{
    if (key.size() != kAes128KeySize)
        return std::nullopt;
    return runEcb(EVP_aes_128_ecb(), cipher, key.data(), false);
}

ErrorOr<Bytes> tripleDesEcbEncrypt(ByteView plain, ByteView key) { return runTripleDes(plain, key, true); }

ErrorOr<Bytes> tripleDesEcbDecrypt(ByteView cipher, ByteView key) { return runTripleDes(cipher, key, false); }

} // namespace host::crypto
