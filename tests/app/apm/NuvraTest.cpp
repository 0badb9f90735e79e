/*
 * Builds "nuvra" header values with the code under test and reads them back the way the gateway
 * does, checking the decrypted fields, the check value and the layout of the value. `decode`
 * undoes the interleaving: it pulls 3-character pieces of an inner string and 2-character pieces
 * of a 32-character token from one scrambled string, in the order given by a 16-digit hex field.
 * It then decrypts the first inner part with the first 24 token characters. `SetUp` sets a known
 * vendor identifier on the simulated handset, and the tests compare the decrypted `identifyCode`
 * against it.
 */
#include "app/apm/KQStringCrypto.h"
#include "app/apm/Nuvra.h"
#include "host/crypto/Base64.h"
#include "host/device/Handset.h"
#include "host/foundation/AppEnvironment.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <map>
#include <set>

namespace {

// Reads a "nuvra" value back as the gateway does.
struct Decoded {
    // The 32-character token, put back in order from its 2-character pieces; its first 24
    // characters are the decryption key.
    std::string token;
    std::string cipher;
    std::string check;
    std::string deviceType;
    std::string version;
    // The `key=value` pairs split on '&'; a pair without '=' maps to an empty string, and a
    // repeated key keeps its last value.
    std::map<std::string, std::string> fields; // of the decrypted plaintext
    // The fourth '$' field; the inner string is cut to this many characters after the pieces are
    // joined.
    std::size_t innerLength = 0;
    // Set when the inner string was short and one extra 3-character piece was read.
    bool paddedPiece = false;
};

// Returns every piece between separators, empty ones included: "a$$b" gives "a", "", "b", and ""
// gives one empty piece.
std::vector<std::string> split(const std::string& text, char separator)
{
    // The last piece is taken when `find` returns npos, because `npos - start` asks `substr` for
    // the rest of the string.
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        auto at = text.find(separator, start);
        parts.push_back(text.substr(start, at - start));
        if (at == std::string::npos)
            return parts;
        start = at + 1;
    }
}

// Returns nullopt when the shape is wrong, when the characters are not used up exactly, when the
// inner string does not have four '|' parts, or when decryption fails.
std::optional<Decoded> decode(const std::string& value)
{
    auto fields = split(value, '$');
    // Expects four '$' fields: the scrambled string, the literal "32", 16 hex order digits and the
    // inner length.
    if (fields.size() != 4 || fields[1] != "32" || fields[2].size() != 16)
        return std::nullopt;
    Decoded out;
    out.innerLength = std::stoul(fields[3]);
    const auto& scrambled = fields[0];
    // Inner length 30 gives 10 pieces, which is under 16, so 11 pieces are read and `paddedPiece`
    // is set. The scrambled string is then 11·3 + 32 = 65 characters. Inner length 60 gives 20
    // pieces and 60 + 32 = 92 characters.
    std::size_t innerPieces = out.innerLength / 3;
    if (innerPieces < 16) {
        innerPieces += 1;
        out.paddedPiece = true;
    }
    std::string inner;
    std::vector<std::string> tokenPieces(16);
    std::size_t at = 0;
    // Each step reads an inner piece first, then a token piece, until both the inner pieces and
    // the 16 token pieces are used up.
    for (std::size_t i = 0; i < std::max<std::size_t>(innerPieces, 16); ++i) {
        if (i < innerPieces) {
            inner += scrambled.substr(at, 3);
            at += 3;
        }
        if (i < 16) {
            // Hex digit i tells which of the 16 token slots this piece fills, so the pieces come
            // out of order in the value.
            int index = std::stoi(fields[2].substr(i, 1), nullptr, 16);
            tokenPieces[static_cast<std::size_t>(index)] = scrambled.substr(at, 2);
            at += 2;
        }
    }
    // A leftover or missing character means the layout did not match.
    if (at != scrambled.size())
        return std::nullopt;
    for (const auto& piece : tokenPieces)
        out.token += piece;
    // Drops the padding characters read with the extra piece.
    inner = inner.substr(0, out.innerLength);
    auto parts = split(inner, '|');
    if (parts.size() != 4)
        return std::nullopt;
    out.cipher = parts[0];
    out.check = parts[1];
    out.deviceType = parts[2];
    out.version = parts[3];
    // Only the first 24 token characters are passed as the key.
    auto plain = KQStringCrypto::kq_decrypt3DES(out.cipher, out.token.substr(0, 24));
    if (!plain)
        return std::nullopt;
    for (const auto& pair : split(*plain, '&')) {
        auto eq = pair.find('=');
        out.fields[pair.substr(0, eq)] = eq == std::string::npos ? "" : pair.substr(eq + 1);
    }
    return out;
}

std::string agentOf(const Decoded& decoded)
{
    // "ua" holds the user agent in base64; "<bad>" marks a value that does not decode.
    auto bytes = host::crypto::base64Decode(decoded.fields.at("ua"));
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string("<bad>");
}

class NuvraTest : public ::testing::Test {
protected:
    host::ScopedAppEnvironment env;

    // Gives the handset a fixed vendor identifier, so `identifyCode` can be compared exactly.
    void SetUp() override
    {
        auto applied = host::device::Handset::current().apply(
            nlohmann::json{{"identity", {{"vendorIdentifier", "6D5C2B1A-0000-4000-8000-00000000ABCD"}}}});
        ASSERT_TRUE(applied.ok());
    }

    // Fails the test without stopping it when decoding fails, and returns an empty `Decoded` so
    // the later expectations still run.
    Decoded make(const std::string& agent, const std::string& url)
    {
        auto header = Nuvra::getNewNuvraStringWithuserAgent(agent, url);
        auto value = header["nuvra"].get<std::string>();
        auto decoded = decode(value);
        EXPECT_TRUE(decoded.has_value()) << value;
        return decoded.value_or(Decoded{});
    }
};

TEST_F(NuvraTest, AValueReadsBackToItsParts)
{
    const std::string agent = "Veltra/3.2.0 (iPhone; iOS 16.0)";
    const std::string url = "https://gateway.veltra.example/opt-app-service/inspection/a%20b?imei=1&x=2";
    auto first = Nuvra::getNewNuvraStringWithuserAgent(agent, url)["nuvra"].get<std::string>();
    // Moves the clock on so that the second value gets a different timestamp and a fresh token.
    env.advance(host::Seconds(0.5));
    auto second = Nuvra::getNewNuvraStringWithuserAgent(agent, url)["nuvra"].get<std::string>();
    EXPECT_NE(first, second);

    for (const auto& value : {first, second}) {
        SCOPED_TRACE(value);
        auto decoded = decode(value);
        ASSERT_TRUE(decoded.has_value());
        EXPECT_EQ(decoded->deviceType, "iOS");
        EXPECT_EQ(decoded->version.rfind("1.7.1i", 0), 0u);
        EXPECT_EQ(decoded->fields["sdkVersion"], "1.7.1i");
        EXPECT_EQ(decoded->fields["deviceType"], "iOS");
        EXPECT_EQ(decoded->fields["identifyCode"], "6D5C2B1A-0000-4000-8000-00000000ABCD");
        EXPECT_EQ(agentOf(*decoded).rfind(agent, 0), 0u);
        // The curl field keeps only the path, percent-decoded, and drops the host and the query.
        EXPECT_EQ(decoded->fields["curl"], "/opt-app-service/inspection/a b");
        EXPECT_EQ(decoded->fields["sim"], "false");
        // The check value is recomputed from what was decrypted and the token.
        auto check = KQStringCrypto::kq_sha256_base64String(
            "1.7.1i_iOS_" + decoded->fields["identifyCode"] + "_" + decoded->fields["ua"] + "_"
            + decoded->fields["timestamp"] + "_" + decoded->token + "_" + decoded->fields["curl"] + "_false");
        // The check is the base64 SHA-256 of the fields joined by '_', with the token placed
        // between the timestamp and curl.
        EXPECT_EQ(decoded->check, check);
        // Field shapes.
        auto parts = split(value, '$');
        // The order field is 16 distinct uppercase hex digits, which makes it a permutation of
        // 0–F.
        std::set<char> digits(parts[2].begin(), parts[2].end());
        EXPECT_EQ(digits.size(), 16u);
        for (char c : parts[2])
            EXPECT_TRUE(std::isxdigit(static_cast<unsigned char>(c)) && !std::islower(static_cast<unsigned char>(c)));
        EXPECT_EQ(decoded->innerLength % 3, 0u);
        // With inner length 30 and a padded piece: 65 − 32 − 3 = 30.
        EXPECT_EQ(decoded->innerLength, parts[0].size() - 32 - (decoded->paddedPiece ? 3 : 0));
        EXPECT_EQ(decoded->token.size(), 32u);
    }
    EXPECT_NE(decode(first)->token, decode(second)->token);
    EXPECT_NE(decode(first)->fields["timestamp"], decode(second)->fields["timestamp"]);
}

TEST_F(NuvraTest, UserAgentIsPaddedToWholeBase64Groups)
{
    // The agent is padded with '0' up to a multiple of 3 characters, so its base64 needs no '=':
    // 10 characters get two zeros, 11 get one and 12 get none.
    for (auto [agent, padded] : std::vector<std::pair<std::string, std::string>>{
             {"abcdefghij", "abcdefghij00"}, {"abcdefghijk", "abcdefghijk0"}, {"abcdefghijkl", "abcdefghijkl"}}) {
        SCOPED_TRACE(agent);
        auto decoded = make(agent, "/v1/list");
        EXPECT_EQ(agentOf(decoded), padded);
        EXPECT_EQ(decoded.fields["ua"].find('='), std::string::npos);
    }
}

TEST_F(NuvraTest, PathsOfUrls)
{
    // Query and fragment are dropped; a URL with no path gives "", and a bare host without a
    // scheme still yields its path.
    for (auto [url, path] : std::vector<std::pair<std::string, std::string>>{
             {"https://h.example/a/b?x=1#f", "/a/b"}, {"/v1/list", "/v1/list"}, {"http://h.example", ""}, {"h.example/p", "/p"}}) {
        SCOPED_TRACE(url);
        EXPECT_EQ(make("ua", url).fields["curl"], path);
    }
    // A URL that cannot be parsed gives a header whose "nuvra" value is empty, not an error.
    auto bad = Nuvra::getNewNuvraStringWithuserAgent("ua", "http://bad host/x");
    EXPECT_EQ(bad, (nlohmann::json{{"nuvra", ""}}));
}

TEST_F(NuvraTest, Helpers)
{
    // A short remainder is dropped, and a size of 0 returns the whole string as one piece.
    EXPECT_EQ(Nuvra::splitStringToArray("abcdefg", 3), (std::vector<std::string>{"abc", "def"}));
    EXPECT_TRUE(Nuvra::splitStringToArray("ab", 3).empty());
    EXPECT_EQ(Nuvra::splitStringToArray("abc", 0), (std::vector<std::string>{"abc"}));
    // Indexes become uppercase hex digits, one per index.
    EXPECT_EQ(Nuvra::getHexIndexStringFromArray({0, 9, 10, 15}), "09AF");
    auto token = Nuvra::getRandomTokenStr();
    EXPECT_EQ(token.size(), 32u);
    for (char c : token)
        EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c)));
    // Sixteen distinct values from 0 to 15 are a permutation of 0..15.
    auto order = Nuvra::getRandomArrayIndex();
    std::set<int> seen(order.begin(), order.end());
    EXPECT_EQ(seen.size(), 16u);
    EXPECT_EQ(*seen.begin(), 0);
    EXPECT_EQ(*seen.rbegin(), 15);
    // An empty token makes both builders return nothing.
    EXPECT_FALSE(Nuvra::nuvraString("", "ua", "/p").has_value());
    EXPECT_FALSE(Nuvra::nuvra("", "ua").has_value());
    auto single = Nuvra::nuvra("short", "ua");
    ASSERT_TRUE(single.has_value());
    // The one-part form is "cipher|check", without the scrambling.
    auto parts = split((*single)["nuvra"].get<std::string>(), '|');
    ASSERT_EQ(parts.size(), 2u);
    // A 5-character token gives a key padded with '0' to 24 characters.
    auto plain = KQStringCrypto::kq_decrypt3DES(parts[0], "short0000000000000000000");
    ASSERT_TRUE(plain.has_value());
    EXPECT_EQ(plain->rfind("sdkVersion=1.7.1i&deviceType=iOS&identifyCode=6D5C2B1A", 0), 0u);
}

TEST_F(NuvraTest, DeviceWithoutVendorIdentifier)
{
    // With no vendor identifier the UUID reads as the literal "(null)".
    ASSERT_TRUE(host::device::Handset::current().apply(nlohmann::json{{"identity", {{"vendorIdentifier", nullptr}}}}).ok());
    EXPECT_EQ(Nuvra::getUUID(), "(null)");
}

TEST(KQStringCryptoTest, HelpersAndKeyLength)
{
    EXPECT_EQ(KQStringCrypto::kq_base64String("abc"), "YWJj");
    EXPECT_EQ(KQStringCrypto::kq_sha256_base64String("abc"), "ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0=");
    const std::string key = "0123456789abcdefghijklmnopqrstuv";
    // Non-ASCII UTF-8 text round-trips through encryption, and the base64 cipher has no line
    // breaks.
    auto cipher = KQStringCrypto::kq_encrypt3DESwithKey("检测 text", key);
    ASSERT_TRUE(cipher.has_value());
    EXPECT_EQ(cipher->find('\n'), std::string::npos);
    EXPECT_EQ(KQStringCrypto::kq_decrypt3DES(*cipher, key), std::string("检测 text"));
    // Only the first 24 bytes of the key count.
    EXPECT_EQ(KQStringCrypto::kq_decrypt3DES(*cipher, key.substr(0, 24)), std::string("检测 text"));
    // Keys shorter than 24 bytes are refused both ways; 23 bytes is already too short.
    EXPECT_FALSE(KQStringCrypto::kq_encrypt3DESwithKey("x", "short key").has_value());
    EXPECT_FALSE(KQStringCrypto::kq_decrypt3DES(*cipher, "0123456789abcdefghijklm").has_value());
}

} // namespace
