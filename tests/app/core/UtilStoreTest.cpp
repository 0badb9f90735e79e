/*
 * Tests the encrypted settings store behind Util. The en-prefixed writers keep every value in one
 * JSON object, which is encrypted with AES-128 ECB and saved as a single data entry in the
 * standard UserDefaults under kRootJsonStrKey. The de-prefixed readers decrypt that entry again on
 * every call. The helpers at the top read the entry directly, decrypt it, or plant arbitrary
 * plaintext in it, so tests can inspect the stored bytes or simulate other writers and damage.
 * Each fixture owns a ScopedAppEnvironment. CreatedStoreTest also creates the empty store first,
 * as start-up does, and ConfiguredKeyTest supplies the key text through a bundle plist.
 */
#include "app/core/AESCategories.h"
#include "app/core/Util.h"
#include "host/crypto/BlockCipher.h"
#include "host/foundation/AppEnvironment.h"
#include "host/foundation/Bundle.h"
#include "host/foundation/Log.h"
#include "host/foundation/UserDefaults.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <thread>

using host::UserDefaults;
using host::crypto::Bytes;
using nlohmann::json;

namespace {

// The store's key as the stored data was always encrypted with: "qtnv7" and eleven zero bytes.
const Bytes kStoreKey = {'q', 't', 'n', 'v', '7', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

// Raw ciphertext exactly as the defaults hold it; nullopt when no data is stored under the store's
// key.
std::optional<Bytes> rawEntry() { return UserDefaults::standard().dataForKey(kRootJsonStrKey); }

// Gives nullopt both when there is no entry and when decryption fails. Otherwise it returns the
// decrypted bytes as text, whether or not they are valid JSON.
std::optional<std::string> decryptEntry(const Bytes& key = kStoreKey)
{
    auto cipher = rawEntry();
    if (!cipher)
        return std::nullopt;
    auto plain = host::crypto::aes128EcbDecrypt(*cipher, key);
    if (!plain)
        return std::nullopt;
    return host::crypto::textOf(*plain);
}

// Writes the entry as another writer of the same defaults would, bypassing Util. ASSERT_TRUE here
// returns only from this helper, so the calling test keeps running after a cipher failure.
void storeEntryPlainText(std::string_view text)
{
    auto cipher = host::crypto::aes128EcbEncrypt(host::crypto::asBytes(text), kStoreKey);
    ASSERT_TRUE(cipher);
    UserDefaults::standard().setData(kRootJsonStrKey, *cipher);
}

using testsupport::LogCapture;

// The environment member is built before each test and destroyed after it. The fresh-install test
// relies on it starting with no store entry.
class UtilStoreTest : public ::testing::Test {
protected:
    host::ScopedAppEnvironment env;
};

// After start-up has created the store.
class CreatedStoreTest : public UtilStoreTest {
protected:
    // createSettingsStoreIfAbsent returns true only when it created the entry. A false result here
    // means some earlier state leaked in, and the test is aborted.
    void SetUp() override { ASSERT_TRUE(Util::createSettingsStoreIfAbsent()); }
};

} // namespace

// An int write on a missing store only creates an empty object and drops the value: the first
// write of 5 reads back as 0, and only the second write sticks. Creating the store again
// afterwards returns false and keeps the saved 5.
TEST_F(UtilStoreTest, FreshInstallIntWriteOnlyCreatesTheStore)
{
    ASSERT_FALSE(UserDefaults::standard().hasKey(kRootJsonStrKey));
    Util::enSaveForKeyWithIntValue("count", 5);
    ASSERT_TRUE(rawEntry());
    EXPECT_EQ(json::parse(*decryptEntry()), json::object());
    EXPECT_EQ(Util::deIntValueForKey("count"), 0);
    Util::enSaveForKeyWithIntValue("count", 5);
    EXPECT_EQ(Util::deIntValueForKey("count"), 5);
    EXPECT_FALSE(Util::createSettingsStoreIfAbsent()); // already there: left alone
    EXPECT_EQ(Util::deIntValueForKey("count"), 5);
}

// Unlike the int writer, a string write on a missing store creates the store and stores the value
// in one call.
TEST_F(UtilStoreTest, OtherWritesOnAMissingStoreStartOne)
{
    Util::enSaveForKeyWithStringValue("name", "abc");
    EXPECT_EQ(Util::deStringValueForKey("name"), "abc");
}

// Each typed reader converts whatever is stored rather than failing.
TEST_F(CreatedStoreTest, ReadsByTypeFollowTheStoredValue)
{
    Util::enSaveForKeyWithStringValue("text5", "5");
    Util::enSaveForKeyWithBoolValue("yes", true);
    Util::enSaveForKeyWithBoolValue("no", false);
    Util::enSaveForKeyWithIntValue("seven", 7);
    Util::enSaveForKeyWithIntValue("big", 4294967297LL);
    Util::enSaveForKeyWithIntValue("negative", -12);
    Util::enSaveForKeyWithArray("list", json::array({1, "a"}));

    struct Case {
        const char* key;
        std::int32_t asInt;
        bool asBool;
        std::optional<std::string> asString;
        json asArray;
    };
    // The expected values encode these rules. A string reads as int 0 and false. Any nonzero int
    // reads as true. Non-arrays read as an empty array. A missing key gives every default.
    // 4294967297 is 2^32 + 1, so keeping the low 32 bits leaves 1.
    const Case cases[] = {
        {"text5", 0, false, "5", json::array()},
        {"yes", 1, true, std::nullopt, json::array()},
        {"no", 0, false, std::nullopt, json::array()},
        {"seven", 7, true, std::nullopt, json::array()},
        {"big", 1, true, std::nullopt, json::array()}, // cut to 32 bits
        {"negative", -12, true, std::nullopt, json::array()},
        {"list", 0, false, std::nullopt, json::array({1, "a"})},
        {"missing", 0, false, std::nullopt, json::array()},
    };
    std::vector<std::string_view> keys;
    std::vector<std::int32_t> ints;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(Util::deIntValueForKey(c.key), c.asInt);
        EXPECT_EQ(Util::deBoolValueForKey(c.key), c.asBool);
        EXPECT_EQ(Util::deStringValueForKey(c.key), c.asString);
        EXPECT_EQ(Util::deArrayForKey(c.key), c.asArray);
        keys.push_back(c.key);
        ints.push_back(c.asInt);
    }
    // Read together, in any order and with repeats, each key reads as it does alone.
    keys.push_back("seven");
    // Appending "seven" a second time adds a repeat. Reversing both vectors together changes the
    // order but keeps each key paired with its expected int.
    ints.push_back(7);
    std::reverse(keys.begin(), keys.end());
    std::reverse(ints.begin(), ints.end());
    EXPECT_EQ(Util::deIntValuesForKeys(keys), ints);
    // An empty key list yields an empty result rather than a failure.
    EXPECT_TRUE(Util::deIntValuesForKeys({}).empty());
}

// The batch reader returns one int per key, 0 for each, even before the store exists.
TEST_F(UtilStoreTest, ReadingSeveralIntsAtOnceSeesTheStoredEntry)
{
    const std::vector<std::string_view> keys{"a", "b"};
    EXPECT_EQ(Util::deIntValuesForKeys(keys), (std::vector<std::int32_t>{0, 0})) << "no store yet";
    ASSERT_TRUE(Util::createSettingsStoreIfAbsent());
    Util::enSaveForKeyWithIntValue("a", 3);
    EXPECT_EQ(Util::deIntValuesForKeys(keys), (std::vector<std::int32_t>{3, 0}));
    // Changed behind the store's back, then damaged: each read follows the entry as it is now.
    storeEntryPlainText(R"({"a": 4, "b": 5})");
    EXPECT_EQ(Util::deIntValuesForKeys(keys), (std::vector<std::int32_t>{4, 5}));
    // 48 bytes is three whole blocks, so the length is acceptable, but the content does not decode
    // to a JSON object. Every key then reads 0.
    UserDefaults::standard().setData(kRootJsonStrKey, Bytes(48, 0x5c));
    EXPECT_EQ(Util::deIntValuesForKeys(keys), (std::vector<std::int32_t>{0, 0}));
}

// Writing a key replaces its value whatever the old type was. Other keys are left untouched.
TEST_F(CreatedStoreTest, WritesReplaceAnyTypeAndKeepOtherKeys)
{
    Util::enSaveForKeyWithStringValue("k", "text");
    Util::enSaveForKeyWithIntValue("other", 3);
    Util::enSaveForKeyWithIntValue("k", 9);
    EXPECT_EQ(Util::deIntValueForKey("k"), 9);
    // After an int overwrote the string, the string reader finds no string and returns nullopt.
    EXPECT_FALSE(Util::deStringValueForKey("k"));
    EXPECT_EQ(Util::deIntValueForKey("other"), 3);
    // A nil string leaves the value as it is.
    Util::enSaveForKeyWithStringValue("k", std::nullopt);
    EXPECT_EQ(Util::deIntValueForKey("k"), 9);
}

// The reader returns a json value by copy. Appending 3 to the local copy must not change the
// stored [1, 2].
TEST_F(CreatedStoreTest, ArraysHandedOutAreCopies)
{
    Util::enSaveForKeyWithArray("list", json::array({1, 2}));
    json list = Util::deArrayForKey("list");
    list.push_back(3);
    EXPECT_EQ(Util::deArrayForKey("list"), json::array({1, 2}));
}

// A nil array write returns before touching the entry. The raw ciphertext compares equal, and the
// int stored under the same key survives.
TEST_F(CreatedStoreTest, NilArrayLeavesTheEntryByteForByte)
{
    Util::enSaveForKeyWithIntValue("a", 1);
    auto before = rawEntry();
    Util::enSaveForKeyWithArray("a", std::nullopt);
    EXPECT_EQ(rawEntry(), before);
    EXPECT_EQ(Util::deIntValueForKey("a"), 1);
}

// Checks the on-disk format: a data-typed entry, ciphertext in whole 16-byte blocks, and
// pretty-printed JSON inside.
TEST_F(CreatedStoreTest, StoredEntryIsBlocksOfPrettyJsonUnderTheFixedKey)
{
    Util::enSaveForKeyWithIntValue("ZQ_Loacl_Server_Index", 2);
    Util::enSaveForKeyWithStringValue("ZQ_AppId", "201000");
    Util::enSaveForKeyWithBoolValue("flag", true);
    Util::enSaveForKeyWithArray("SideKeyTestItems", json::array({"a", 1}));

    EXPECT_EQ(UserDefaults::standard().typeForKey(kRootJsonStrKey), UserDefaults::ValueType::Data);
    auto cipher = rawEntry();
    ASSERT_TRUE(cipher);
    EXPECT_EQ(cipher->size() % 16, 0u);
    auto text = decryptEntry();
    ASSERT_TRUE(text);
    // Pretty-printed: one member per line, indented.
    EXPECT_NE(text->find("\n    \"ZQ_AppId\": \"201000\""), std::string::npos) << *text;
    // Padding always adds between 1 and 16 bytes. For example, 100 bytes of text gives 112, and 96
    // bytes gives 112 as well, a whole extra block.
    EXPECT_EQ(cipher->size(), (text->size() / 16 + 1) * 16);
    EXPECT_EQ(json::parse(*text), json({{"ZQ_Loacl_Server_Index", 2},
                                        {"ZQ_AppId", "201000"},
                                        {"flag", true},
                                        {"SideKeyTestItems", {"a", 1}}}));
}

// Neither reads nor writes keep a private copy of the values.
TEST_F(CreatedStoreTest, EveryCallReadsTheStoredEntry)
{
    Util::enSaveForKeyWithIntValue("n", 1);
    EXPECT_EQ(Util::deIntValueForKey("n"), 1);
    // Changed behind the store's back (another writer of the same defaults).
    storeEntryPlainText(R"({"n": 2, "s": "x"})");
    EXPECT_EQ(Util::deIntValueForKey("n"), 2);
    Util::enSaveForKeyWithBoolValue("b", true);
    // The bool write is merged into the externally planted object, so "n" and "s" survive next to
    // "b".
    EXPECT_EQ(json::parse(*decryptEntry()), json({{"n", 2}, {"s", "x"}, {"b", true}}));
    // A reopened defaults database sees the same values.
    env.env().resetSingleton<UserDefaults>();
    EXPECT_EQ(Util::deIntValueForKey("n"), 2);
    EXPECT_TRUE(Util::deBoolValueForKey("b"));
}

// The decoded dictionary is kept between reads; a commit by another connection to the same database
// (another process) is still seen by the next read, and so is a store object opened anew.
TEST_F(CreatedStoreTest, AWriteByAnotherConnectionIsSeenByTheNextRead)
{
    Util::enSaveForKeyWithIntValue("n", 1);
    EXPECT_EQ(Util::deIntValueForKey("n"), 1);
    EXPECT_EQ(Util::deIntValueForKey("n"), 1);
    // A second UserDefaults on the same database path stands in for another process writing the
    // entry.
    UserDefaults other(UserDefaults::standard().databasePath());
    // Writing 2 and then 3 catches a reader that cached the first external value. Both the single
    // and the batch reader are checked.
    for (int value : {2, 3}) {
        SCOPED_TRACE(value);
        auto cipher = host::crypto::aes128EcbEncrypt(host::crypto::asBytes("{\"n\": " + std::to_string(value) + "}"), kStoreKey);
        ASSERT_TRUE(cipher);
        ASSERT_TRUE(other.setData(kRootJsonStrKey, *cipher));
        EXPECT_EQ(Util::deIntValueForKey("n"), value);
        EXPECT_EQ(Util::deIntValuesForKeys({"n"}), std::vector<std::int32_t>{value});
    }
    // Once the entry is removed, the int reader falls back to 0.
    ASSERT_TRUE(other.removeObjectForKey(kRootJsonStrKey));
    EXPECT_EQ(Util::deIntValueForKey("n"), 0);
}

// Covers every way the entry can fail to yield a JSON object. Some fail to decrypt, some are cut
// short or are not an object, one is not valid UTF-8, and one is stored with the wrong type. Cases
// run one after another in one environment, each damage overwriting the previous case's fresh
// entry.
TEST_F(UtilStoreTest, UnreadableEntryReadsEmptyAndTheNextWriteStartsFresh)
{
    const std::string secret = "secret-value-that-must-not-be-logged";
    struct Case {
        const char* name;
        std::function<void()> damage;
    };
    const Case cases[] = {
        {"random bytes", [] { UserDefaults::standard().setData(kRootJsonStrKey, Bytes(48, 0x5c)); }},
        {"not whole blocks", [] { UserDefaults::standard().setData(kRootJsonStrKey, Bytes(21, 0x01)); }},
        {"empty data", [] { UserDefaults::standard().setData(kRootJsonStrKey, Bytes{}); }},
        {"truncated JSON", [&] { storeEntryPlainText("{\"k\": \"" + secret); }},
        {"JSON array", [&] { storeEntryPlainText("[\"" + secret + "\"]"); }},
        {"not UTF-8", [] { storeEntryPlainText("{\"k\": \"\xff\xfe\"}"); }},
        {"stored as text", [] { UserDefaults::standard().setString(kRootJsonStrKey, "{}"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.damage();
        // The capture starts after the damage, so only messages from the reads below are counted.
        LogCapture log;
        // Three rounds of three typed reads make nine failed reads, and together they must log
        // exactly one warning. The warning must not echo the planted secret.
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(Util::deIntValueForKey("k"), 0);
            EXPECT_FALSE(Util::deStringValueForKey("k"));
            EXPECT_EQ(Util::deArrayForKey("k"), json::array());
        }
        EXPECT_EQ(log.count("settings store"), 1u) << log.text();
        EXPECT_EQ(log.text().find(secret), std::string::npos);
        EXPECT_NE(log.text().find("[WARN]"), std::string::npos) << log.text();

        // The next write ignores the unreadable content and starts an empty object. Only "fresh"
        // ends up stored.
        Util::enSaveForKeyWithIntValue("fresh", 4);
        auto text = decryptEntry();
        ASSERT_TRUE(text);
        EXPECT_EQ(json::parse(*text), json({{"fresh", 4}}));
        EXPECT_EQ(Util::deIntValueForKey("fresh"), 4);
    }
}

// 4 threads times 15 writes give 60 distinct keys. Each write reads, modifies and re-encrypts the
// whole entry, so any unserialised overlap would lose keys and leave fewer than 60.
TEST_F(CreatedStoreTest, ConcurrentWritersLoseNothing)
{
    constexpr int kThreads = 4;
    constexpr int kWrites = 15;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kWrites; ++i)
                Util::enSaveForKeyWithIntValue("t" + std::to_string(t) + "-" + std::to_string(i), i + 1);
        });
    }
    for (auto& thread : threads)
        thread.join();
    auto stored = json::parse(*decryptEntry());
    EXPECT_EQ(stored.size(), std::size_t(kThreads * kWrites));
    for (int t = 0; t < kThreads; ++t)
        for (int i = 0; i < kWrites; ++i)
            EXPECT_EQ(Util::deIntValueForKey("t" + std::to_string(t) + "-" + std::to_string(i)), i + 1);
}

// The plain savers write directly to UserDefaults without encryption. The same coercions apply
// here: 4294967297 reads as 1 and a string reads as int 0.
TEST_F(UtilStoreTest, PlainSettings)
{
    Util::saveForKeyWithIntValue("int", 4294967297LL);
    Util::saveForKeyWithBoolValue("no", false);
    Util::saveForKeyWithBoolValue("yes", true);
    Util::saveForKeyWithStringValue("text", "5");
    Util::saveForKeyWithArray("list", json::array({"x"}));
    Util::saveForKeyWithObject("dict", json({{"a", 1}}));
    Util::saveForKeyWithIntValue("zero", 0);

    struct Case {
        const char* key;
        std::int32_t asInt;
        bool asBool;
        bool hasString;
        bool hasArray;
        bool hasDict;
    };
    // Only the accessor matching the stored type returns a value. The others return nullopt.
    const Case cases[] = {
        {"int", 1, true, false, false, false},
        {"no", 0, false, false, false, false},
        {"yes", 1, true, false, false, false},
        {"text", 0, false, true, false, false},
        {"list", 0, false, false, true, false},
        {"dict", 0, false, false, false, true},
        {"zero", 0, false, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_TRUE(Util::hasKeyInUserDefaults(c.key)); // NO and 0 are stored values too
        EXPECT_EQ(Util::intValueForKey(c.key), c.asInt);
        EXPECT_EQ(Util::boolValueForKey(c.key), c.asBool);
        EXPECT_EQ(Util::stringValueForKey(c.key).has_value(), c.hasString);
        EXPECT_EQ(Util::arrayForKey(c.key).has_value(), c.hasArray);
        EXPECT_EQ(Util::dicForKey(c.key).has_value(), c.hasDict);
    }
    EXPECT_EQ(Util::stringValueForKey("text"), "5");
    EXPECT_EQ(Util::arrayForKey("list"), json::array({"x"}));
    EXPECT_EQ(Util::dicForKey("dict"), json({{"a", 1}}));
    EXPECT_FALSE(Util::hasKeyInUserDefaults("missing"));
}

// Shows how each plain saver treats nil.
TEST_F(UtilStoreTest, PlainNilsRemoveOrStoreNothing)
{
    Util::saveForKeyWithStringValue("s", "v");
    // A nil string removes the key.
    Util::saveForKeyWithStringValue("s", std::nullopt);
    EXPECT_FALSE(Util::hasKeyInUserDefaults("s"));

    // A nil optional and a JSON null both leave an absent key absent.
    Util::saveForKeyWithArray("a", std::nullopt);
    Util::saveForKeyWithArray("a", json(nullptr));
    EXPECT_FALSE(Util::hasKeyInUserDefaults("a"));
    Util::saveForKeyWithArray("a", json::array({1}));
    // A JSON null writes nothing rather than removing, so the earlier [1] remains.
    Util::saveForKeyWithArray("a", json(nullptr)); // stores nothing: the old array stays
    EXPECT_EQ(Util::arrayForKey("a"), json::array({1}));

    // The object saver takes any JSON value; a stored JSON string then reads back through the
    // string accessor.
    Util::saveForKeyWithObject("o", json("text"));
    EXPECT_EQ(Util::stringValueForKey("o"), "text");
    // A nil object removes the key.
    Util::saveForKeyWithObject("o", std::nullopt);
    EXPECT_FALSE(Util::hasKeyInUserDefaults("o"));

    Util::saveForKeyWithIntValue("i", 1);
    Util::removeValueForKey("i");
    // Removing an absent key is harmless.
    Util::removeValueForKey("i");
    EXPECT_FALSE(Util::hasKeyInUserDefaults("i"));
}

namespace {

// An environment whose bundle configures the store's key text.
class ConfiguredKeyTest : public ::testing::Test {
protected:
    // The resource directory is per process, and any leftovers are removed before use. The plist's
    // SettingsStoreKeyText must exist before the environment is built, because the environment is
    // created from that directory.
    void start(std::string_view keyText)
    {
        resources = std::filesystem::temp_directory_path() / ("util-store-" + std::to_string(getpid()));
        std::filesystem::remove_all(resources);
        ASSERT_TRUE(host::Bundle::writePlist(resources / "AppSettings.plist", {{"SettingsStoreKeyText", keyText}}));
        env = std::make_unique<host::ScopedAppEnvironment>(host::ScopedAppEnvironment::Options{{}, true, resources});
    }
    // The environment is released before its resource directory is deleted.
    ~ConfiguredKeyTest() override
    {
        env.reset();
        std::filesystem::remove_all(resources);
    }
    std::filesystem::path resources;
    std::unique_ptr<host::ScopedAppEnvironment> env;
};

} // namespace

// The store key comes from the bundle's key text, padded to 16 bytes like the default key.
TEST_F(ConfiguredKeyTest, KeyTextComesFromTheBundleSettings)
{
    start("other");
    Util::enSaveForKeyWithStringValue("k", "v");
    const Bytes otherKey = {'o', 't', 'h', 'e', 'r', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    auto text = decryptEntry(otherKey);
    ASSERT_TRUE(text);
    EXPECT_EQ(json::parse(*text), json({{"k", "v"}}));
    // Under the default key, the entry either fails to decrypt or yields text that is not JSON.
    EXPECT_FALSE(decryptEntry(kStoreKey).has_value() && json::accept(*decryptEntry(kStoreKey)));
}

// The 40-character key text is too long for the cipher, so encryption fails.
TEST_F(ConfiguredKeyTest, CipherFailureLogsTheFailedSaveAndKeepsTheEntry)
{
    start(std::string(40, 'k')); // longer than any key text the cipher takes
    LogCapture log;
    Util::enSaveForKeyWithStringValue("k", "v");
    // A failed save writes no entry at all, not even an empty store. It logs the fixed failure
    // message at INFO level.
    EXPECT_FALSE(rawEntry());
    EXPECT_NE(log.text().find("[INFO]"), std::string::npos) << log.text();
    EXPECT_NE(log.text().find("] 保存未成功\n"), std::string::npos) << log.text();
    EXPECT_FALSE(Util::deStringValueForKey("k"));
}
