/*
 * Tests the AES helpers. These cover deriving a 16-byte key from text, encrypting whole byte
 * buffers with padding, and a string form that carries ciphertext as lower-case hex. AESUtil's
 * fixed-key form, which carries ciphertext as Base64, is tested as well. Known answers tie AESUtil
 * to an external reference command. Round trips and rejected inputs fix the edge cases callers
 * depend on: empty text, non-UTF-8 plaintext, partial blocks and malformed encodings.
 */
#include "app/core/AESCategories.h"
#include "app/core/AESUtil.h"
#include "host/foundation/AppEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>

using host::crypto::Bytes;

// Text shorter than 16 bytes is padded with NULs, 17 to 32 bytes is cut to 16, and longer text
// gives no key; length is counted in UTF-8 bytes, not characters.
TEST(AESCategories, KeyTextBecomesSixteenBytes)
{
    struct Case {
        std::string text;
        std::optional<std::string> key; // as text, NULs included
    };
    const Case cases[] = {
        {"", std::string(16, '\0')},
        {"qtnv7", std::string("qtnv7") + std::string(11, '\0')},
        {"QH271M63@95WB134", "QH271M63@95WB134"},
        {"0123456789abcdefXYZ", "0123456789abcdef"},          // 17 to 32 bytes: cut to 16
        {std::string(32, 'a'), std::string(16, 'a')},
        {std::string(33, 'a'), std::nullopt},                 // beyond what the helpers take
        {"中文", std::string("中文") + std::string(10, '\0')}, // UTF-8 bytes
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The key is compared byte for byte as a string, so embedded NULs count.
        auto key = aesKeyFromText(c.text);
        ASSERT_EQ(key.has_value(), c.key.has_value());
        if (key) {
            EXPECT_EQ(std::string(key->begin(), key->end()), *c.key);
        }
    }
}

TEST(AESCategories, DataRoundTripAndLengths)
{
    // Lengths 0, 5, 16 and 33 cover empty input, a partial block, an exact block and more than two
    // blocks.
    for (std::size_t length : {0u, 5u, 16u, 33u}) {
        SCOPED_TRACE(length);
        Bytes plain(length, 'z');
        auto cipher = aes256EncryptData(plain, "qtnv7");
        ASSERT_TRUE(cipher);
        // Padding always adds at least one byte, so a full block grows by a whole block: 0 and 5
        // become 16, 16 becomes 32, 33 becomes 48.
        EXPECT_EQ(cipher->size(), (length / 16 + 1) * 16);
        EXPECT_EQ(aes256DecryptData(*cipher, "qtnv7"), plain);
        // A wrong key must not reproduce the plaintext; the result may be a failure or other
        // bytes.
        EXPECT_NE(aes256DecryptData(*cipher, "qtnv8"), plain);
    }
    // Ten bytes are not a multiple of the 16-byte block, so decryption fails outright.
    EXPECT_FALSE(aes256DecryptData(Bytes(10, 1), "qtnv7"));
}

TEST(AESCategories, StringFormEncryptsAllUtf8BytesAsLowerHex)
{
    const std::string text = "检测 ünïcode ✓";
    auto hex = aes256EncryptString(text, "qtnv7");
    ASSERT_TRUE(hex);
    // Each cipher byte becomes two hex digits, so the text is twice the padded length.
    const std::size_t cipherLength = (text.size() / 16 + 1) * 16;
    EXPECT_EQ(hex->size(), 2 * cipherLength);
    EXPECT_TRUE(std::all_of(hex->begin(), hex->end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }));
    EXPECT_EQ(aes256DecryptString(*hex, "qtnv7"), text);
    // A last, unpaired character is ignored; upper-case digits read the same.
    EXPECT_EQ(aes256DecryptString(*hex + "f", "qtnv7"), text);
    std::string upper = *hex;
    std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
    EXPECT_EQ(aes256DecryptString(upper, "qtnv7"), text);
}

TEST(AESCategories, StringDecryptFailures)
{
    // Decrypts to bytes that are not UTF-8.
    auto cipher = aes256EncryptData(Bytes{0xff, 0xfe, 0xfd}, "k");
    ASSERT_TRUE(cipher);
    // The string form fails when the decrypted bytes are not valid UTF-8, even though decryption
    // itself succeeds.
    EXPECT_FALSE(aes256DecryptString(host::crypto::toHex(*cipher), "k"));
    // Decrypts to no bytes at all.
    auto empty = aes256EncryptData(Bytes{}, "k");
    // Empty plaintext is reported as failure by the string form, although the data form
    // round-trips it.
    EXPECT_FALSE(aes256DecryptString(host::crypto::toHex(*empty), "k"));
    EXPECT_FALSE(aes256DecryptString("", "k"));
    // Characters outside the hex digits give no bytes to decrypt and fail.
    EXPECT_FALSE(aes256DecryptString("zz", "k"));
}

TEST(AESUtil, KnownAnswerAndRoundTrip)
{
    host::ScopedAppEnvironment env;
    // printf TEXT | openssl enc -aes-128-ecb -K 51483237314d36334039355742313334 -nosalt | base64
    EXPECT_EQ(AESUtil::aesEncrypt("E10086"), "sPAyJV4osdBCPw4LN2lAog==");
    EXPECT_EQ(AESUtil::aesEncrypt("工号 0042 abcdefghij"), "6/aANWbr93XRMg+R7vCVB6RZWeFe44pSQTLhbG/GM90=");
    EXPECT_EQ(AESUtil::aesDecrypt("sPAyJV4osdBCPw4LN2lAog=="), "E10086");
    EXPECT_EQ(AESUtil::aesDecrypt("sPAyJV4o\nsdBCPw4L N2lAog=="), "E10086"); // junk skipped
    for (const char* text : {"", "a", "0123456789abcdef", "ünï"}) {
        SCOPED_TRACE(text);
        auto encrypted = AESUtil::aesEncrypt(text);
        ASSERT_TRUE(encrypted);
        // The Base64 output is a single line with no wrapping.
        EXPECT_EQ(encrypted->find('\n'), std::string::npos);
        EXPECT_EQ(AESUtil::aesDecrypt(*encrypted), text);
    }
}

TEST(AESUtil, NilAndBadInput)
{
    host::ScopedAppEnvironment env;
    // A missing input gives no result rather than an empty string.
    EXPECT_FALSE(AESUtil::aesEncrypt(std::nullopt));
    EXPECT_FALSE(AESUtil::aesDecrypt(std::nullopt));
    EXPECT_FALSE(AESUtil::aesDecrypt("Zm9v"));         // 3 bytes: not a whole block
    EXPECT_FALSE(AESUtil::aesDecrypt("Zm9vY"));        // not Base64
    EXPECT_FALSE(AESUtil::aesDecrypt(""));             // no cipher text
}
