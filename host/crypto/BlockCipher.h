#pragma once
// Block ciphers in ECB mode with PKCS#7 padding and no initialisation vector, as the application's
// stored settings and request parameters are protected. ECB is what the servers and the stored data
// expect; it is not a choice for anything new.
#include "host/crypto/Bytes.h"
#include "host/foundation/ErrorOr.h"

namespace host::crypto {

inline constexpr std::size_t kAes128KeySize = 16;
inline constexpr std::size_t kTripleDesKeySize = 24;

// AES-128-ECB. The key must be exactly 16 bytes; nullopt otherwise or when the cipher fails
// (for decryption: a length that is not a whole number of blocks, or bad padding).
// The ciphertext is the plain length rounded up to the next multiple of 16 (a full extra block when
// it already is one).
std::optional<Bytes> aes128EcbEncrypt(ByteView plain, ByteView key);
std::optional<Bytes> aes128EcbDecrypt(ByteView cipher, ByteView key);

// 3DES (DES-EDE3) ECB with PKCS#7. The key is 24 bytes (three DES keys); a longer key uses its
// first 24 bytes, a shorter one is refused with an error rather than silently weakened.
ErrorOr<Bytes> tripleDesEcbEncrypt(ByteView plain, ByteView key);
ErrorOr<Bytes> tripleDesEcbDecrypt(ByteView cipher, ByteView key);

} // namespace host::crypto
