/*
 * Checks the host crypto helpers against fixed known-answer vectors and against their own
 * inverses: AES-128 and triple-DES in ECB mode with block padding, SHA-256, MD5 and HMAC-SHA-256
 * digests, Base64 and hex. The table-driven tests loop over their cases under SCOPED_TRACE, so a
 * failure names its case. The local hex helper turns each vector's text into bytes. The cipher
 * tests decrypt their own output and compare it with the input, so one vector covers both
 * directions.
 */
#include "host/crypto/Base64.h"
#include "host/crypto/BlockCipher.h"
#include "host/crypto/Digest.h"

#include <gtest/gtest.h>

using namespace host::crypto;

namespace {

// Turns a vector's hex text into bytes. A malformed vector is reported as a non-fatal failure that
// carries the text, and empty bytes are returned so the test can still reach its own checks.
Bytes hex(std::string_view text)
{
    auto bytes = fromHex(text);
    EXPECT_TRUE(bytes.has_value()) << text;
    return bytes.value_or(Bytes{});
}

} // namespace

TEST(BlockCipher, Aes128MatchesFips197Vectors)
{
    struct Case {
        const char* key;
        const char* plain;
        const char* cipherBlock;
    };
    const Case cases[] = {
        // FIPS-197 appendix C.1
        {"000102030405060708090a0b0c0d0e0f", "00112233445566778899aabbccddeeff", "69c4e0d86a7b0430d8cdb78070b4c55a"},
        // FIPS-197 appendix B
        {"2b7e151628aed2a6abf7158809cf4f3c", "3243f6a8885a308d313198a2e0370734", "3925841d02dc09fbdc118597196a0b32"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        // Each key and each plain text here is exactly 16 bytes, one AES block.
        auto cipher = aes128EcbEncrypt(hex(c.plain), hex(c.key));
        ASSERT_TRUE(cipher);
        // A whole block of plain text gains a full block of padding.
        ASSERT_EQ(cipher->size(), 32u);
        // Only the first block is compared with the vector; the second block is the encrypted
        // padding, which the vector does not cover.
        EXPECT_EQ(toHex(ByteView(*cipher).first(16)), c.cipherBlock);
        // Decryption strips the padding again, so the result must be exactly the 16-byte plain
        // text.
        auto plain = aes128EcbDecrypt(*cipher, hex(c.key));
        ASSERT_TRUE(plain);
        EXPECT_EQ(toHex(*plain), c.plain);
    }
}

TEST(BlockCipher, AesCiphertextLengthRoundsUpToNextBlock)
{
    const Bytes key(16, 0x42);
    for (std::size_t length : {0u, 1u, 15u, 16u, 17u, 31u, 32u, 100u}) {
        SCOPED_TRACE(length);
        Bytes plain(length, 'x');
        auto cipher = aes128EcbEncrypt(plain, key);
        ASSERT_TRUE(cipher);
        // Padding always adds 1 to 16 bytes, so the length is the next multiple of 16 strictly
        // above the plain length: 0 and 15 give 16, 16 and 31 give 32, 32 gives 48, 100 gives 112.
        EXPECT_EQ(cipher->size(), (length / 16 + 1) * 16);
        EXPECT_EQ(aes128EcbDecrypt(*cipher, key), plain);
    }
}

TEST(BlockCipher, AesRefusesBadKeysAndBadCiphertext)
{
    const Bytes key(16, 1);
    // Only a 16-byte key is taken; a key one byte short or one byte long is refused rather than
    // padded or cut.
    EXPECT_FALSE(aes128EcbEncrypt(bytesOf("abc"), Bytes(15, 1)));
    EXPECT_FALSE(aes128EcbEncrypt(bytesOf("abc"), Bytes(17, 1)));
    EXPECT_FALSE(aes128EcbDecrypt(Bytes{}, key));          // not a whole block
    EXPECT_FALSE(aes128EcbDecrypt(Bytes(15, 7), key));     // not a whole block
    auto cipher = aes128EcbEncrypt(bytesOf("hello"), key);
    ASSERT_TRUE(cipher);
    EXPECT_FALSE(aes128EcbDecrypt(*cipher, Bytes(16, 2))); // wrong key: the padding does not check out
}

TEST(BlockCipher, TripleDesMatchesSp80067Example)
{
    const Bytes key = hex("0123456789abcdef23456789abcdef01456789abcdef0123");
    const std::string plain = "The qufck brown fox jump";
    // The triple-DES helpers return a result with ok() and an error reason, where the AES helpers
    // are tested as a plain boolean.
    auto cipher = tripleDesEcbEncrypt(asBytes(plain), key);
    ASSERT_TRUE(cipher.ok()) << cipher.error().reason;
    ASSERT_EQ(cipher->size(), 32u); // 24 bytes of text plus a padding block
    // The 24 text bytes are three 8-byte DES blocks; only those are checked against the example,
    // not the padding block after them.
    EXPECT_EQ(toHex(ByteView(*cipher).first(24)), "a826fd8ce53b855fcce21c8112256fe668d5c05dd9b6b900");
    auto back = tripleDesEcbDecrypt(*cipher, key);
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(textOf(*back), plain);
}

TEST(BlockCipher, TripleDesRefusesShortKeyWithReason)
{
    auto result = tripleDesEcbEncrypt(asBytes("data"), Bytes(16, 3));
    ASSERT_FALSE(result.ok());
    // The refusal names the key size it needs, so a caller can report why.
    EXPECT_NE(result.error().reason.find("24-byte key"), std::string::npos);
    // Decryption checks the key length too (23 bytes here), and below, that the cipher text is
    // made of whole 8-byte blocks (7 bytes fails).
    EXPECT_FALSE(tripleDesEcbDecrypt(Bytes(8, 0), Bytes(23, 3)).ok());
    auto bad = tripleDesEcbDecrypt(Bytes(7, 0), Bytes(24, 3));
    EXPECT_FALSE(bad.ok());
}

TEST(Digest, KnownVectors)
{
    struct Case {
        const char* name;
        std::string actual;
        const char* expected;
    };
    const Bytes rfc4231Key1(20, 0x0b);
    // The digests are computed while the table is built, so the loop only compares; the expected
    // strings rely on the hex forms being lowercase.
    const Case cases[] = {
        {"sha256 abc", sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"sha256 empty", sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"md5 empty", md5Hex(""), "d41d8cd98f00b204e9800998ecf8427e"},
        {"md5 abc", md5Hex("abc"), "900150983cd24fb0d6963f7d28e17f72"},
        {"rfc4231 case 1", hmacSha256Hex(rfc4231Key1, asBytes("Hi There")),
         "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
        {"rfc4231 case 2", hmacSha256Hex("Jefe", "what do ya want for nothing?"),
         "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.actual, c.expected);
    }
    // md5 and sha256 return raw digest bytes: 16 for MD5, and for SHA-256 exactly the hex vector
    // parsed back.
    EXPECT_EQ(md5(asBytes("")).size(), 16u);
    EXPECT_EQ(sha256(asBytes("abc")), hex("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
}

TEST(Digest, HmacWithKeyLongerThanBlock)
{
    // RFC 4231 test case 6: a 131-byte key is hashed first.
    const Bytes key(131, 0xaa);
    EXPECT_EQ(hmacSha256Hex(key, asBytes("Test Using Larger Than Block-Size Key - Hash Key First")),
              "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54");
}

TEST(Base64, Rfc4648Vectors)
{
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
    };
    for (const auto& [plain, encoded] : cases) {
        SCOPED_TRACE(plain);
        // The cases cover each remainder of the length mod 3: one leftover byte gives two padding
        // signs, two leftover bytes give one, and none gives none.
        EXPECT_EQ(base64Encode(std::string_view(plain)), encoded);
        auto decoded = base64Decode(encoded);
        ASSERT_TRUE(decoded);
        EXPECT_EQ(textOf(*decoded), plain);
    }
}

TEST(Base64, EncodeIsOneLineForLongInput)
{
    auto encoded = base64Encode(Bytes(1000, 0xff));
    EXPECT_EQ(encoded.find('\n'), std::string::npos);
    // The output is 4 characters for each started 3-byte group, with no line breaks: 1000 bytes
    // make 334 groups, which is 1336 characters.
    EXPECT_EQ(encoded.size(), 4 * ((1000 + 2) / 3));
}

TEST(Base64, DecodeSkipsCharactersOutsideTheAlphabet)
{
    const std::pair<const char*, const char*> cases[] = {
        {"Zm9v\nYmFy", "foobar"},
        {" Zm9v YmE= ", "fooba"},
        {"Z*m-9\tv\r\nYg==\n", "foob"},
        {"Zm9vYmE", "fooba"},     // padding left off
        {"!!!", ""},
    };
    for (const auto& [encoded, plain] : cases) {
        SCOPED_TRACE(encoded);
        // Characters outside the alphabet (spaces, line breaks, '*', '-') are dropped before
        // decoding, and missing padding is accepted; input with nothing left decodes to empty
        // bytes rather than failing.
        auto decoded = base64Decode(encoded);
        ASSERT_TRUE(decoded);
        EXPECT_EQ(textOf(*decoded), plain);
    }
}

TEST(Base64, DecodeRejectsWhatIsNotBase64)
{
    // Refused are a lone trailing character (5 signs, or 1), a padding sign after a full group,
    // data after padding, and three padding signs.
    for (const char* bad : {"Zm9vY", "Zm9v=", "Zg==Zg==", "Zg===", "Z"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(base64Decode(bad));
    }
}

TEST(Hex, RoundTripAndStrictParse)
{
    // toHex writes lowercase; fromHex accepts either case but refuses an odd digit count or a
    // non-hex digit.
    EXPECT_EQ(toHex(Bytes{0x00, 0x0f, 0xa0, 0xff}), "000fa0ff");
    EXPECT_EQ(fromHex("000FA0ff"), (Bytes{0x00, 0x0f, 0xa0, 0xff}));
    EXPECT_FALSE(fromHex("abc"));
    EXPECT_FALSE(fromHex("zz"));
}
