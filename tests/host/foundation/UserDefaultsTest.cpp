#include "host/foundation/AppEnvironment.h"
#include "host/foundation/UserDefaults.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include <csignal>
#include <fstream>
#include <functional>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

using host::UserDefaults;
using nlohmann::json;
using Type = UserDefaults::ValueType;

namespace {

class UserDefaultsTest : public ::testing::Test {
protected:
    host::ScopedAppEnvironment env;
    // Every test database sits in the preferences directory of the fixture's own environment.
    std::filesystem::path dbPath() const { return env.container().preferences() / "test.sqlite"; }
};

// Runs one statement on a separate read-only connection and returns the first column of the first
// row as text; it returns an empty string when the statement gives no row.
std::string pragma(const std::filesystem::path& db, const char* sql)
{
    sqlite3* handle = nullptr;
    sqlite3_open_v2(db.c_str(), &handle, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* stmt = nullptr;
    std::string result;
    if (sqlite3_prepare_v2(handle, sql, -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
        result = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    sqlite3_finalize(stmt);
    sqlite3_close(handle);
    return result;
}

} // namespace

TEST_F(UserDefaultsTest, StandardStoreLivesInPreferencesUnderTheBundleIdentifier)
{
    auto& defaults = UserDefaults::standard();
    EXPECT_EQ(&defaults, &UserDefaults::standard());
    // The standard store is one shared instance whose file sits in preferences and is named after
    // the bundle identifier.
    EXPECT_EQ(defaults.databasePath(), env.container().preferences() / "com.zenko.veltra.sqlite");
    EXPECT_TRUE(defaults.isPersistent());
    ASSERT_TRUE(defaults.setBool("flag", true));
    // A write comes first so the file exists before its journal mode is read, and the mode must be
    // WAL.
    EXPECT_EQ(pragma(defaults.databasePath(), "PRAGMA journal_mode"), "wal");
    EXPECT_TRUE(defaults.synchronize());
}

TEST_F(UserDefaultsTest, EveryTypeRoundTrips)
{
    UserDefaults d(dbPath());
    // The date carries nanoseconds, and the object form read at the end must keep them as seconds
    // since the epoch: 1688169600.123456789.
    const auto date = std::chrono::system_clock::time_point(std::chrono::nanoseconds(1'688'169'600'123'456'789));
    const UserDefaults::Bytes bytes{0x00, 0xff, 0x10, 0x00};
    // The array and the dictionary hold binary values, nested objects and null, so the store must
    // keep json binary and null through its encoding.
    const json array = json::array({1, "two", 3.5, true, json::binary({0x01, 0x00, 0x02}), json::object({{"k", "v"}})});
    const json dict = {{"name", "x"}, {"list", {1, 2}}, {"raw", json::binary({0xde, 0xad})}, {"nested", {{"a", nullptr}}}};

    struct Case {
        const char* key;
        std::function<bool()> write;
        Type type;
        std::function<void()> check;
    };
    const Case cases[] = {
        {"b", [&] { return d.setBool("b", true); }, Type::Bool, [&] { EXPECT_TRUE(d.boolForKey("b")); }},
        {"i", [&] { return d.setInteger("i", -9'000'000'000'123); }, Type::Integer,
         [&] { EXPECT_EQ(d.integerForKey("i"), -9'000'000'000'123); }},
        {"f", [&] { return d.setDouble("f", 2.75); }, Type::Double, [&] { EXPECT_EQ(d.doubleForKey("f"), 2.75); }},
        {"s", [&] { return d.setString("s", std::string("中文\0tail", 11)); }, Type::Text,
         [&] { EXPECT_EQ(d.stringForKey("s"), std::string("中文\0tail", 11)); }},
        {"d", [&] { return d.setData("d", bytes); }, Type::Data, [&] { EXPECT_EQ(d.dataForKey("d"), bytes); }},
        {"empty", [&] { return d.setData("empty", {}); }, Type::Data,
         [&] { EXPECT_EQ(d.dataForKey("empty"), UserDefaults::Bytes{}); }},
        {"a", [&] { return d.setArray("a", array); }, Type::Array, [&] { EXPECT_EQ(d.arrayForKey("a"), array); }},
        {"o", [&] { return d.setDictionary("o", dict); }, Type::Dictionary,
         [&] { EXPECT_EQ(d.dictionaryForKey("o"), dict); }},
        {"t", [&] { return d.setDate("t", date); }, Type::Date, [&] { EXPECT_EQ(d.dateForKey("t"), date); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        ASSERT_TRUE(c.write());
        EXPECT_EQ(d.typeForKey(c.key), c.type);
        EXPECT_TRUE(d.hasKey(c.key));
        c.check();
    }
    // allKeys returns the keys sorted, not in the order they were written.
    EXPECT_EQ(d.allKeys(), (std::vector<std::string>{"a", "b", "d", "empty", "f", "i", "o", "s", "t"}));
    // In object form, data is json binary and a date is a double of seconds.
    EXPECT_EQ(d.objectForKey("d"), json::binary(bytes));
    EXPECT_EQ(d.objectForKey("t")->get<double>(), 1'688'169'600.123456789);
}

TEST_F(UserDefaultsTest, ReadRules)
{
    UserDefaults d(dbPath());
    d.setBool("yes", true);
    d.setBool("no", false);
    d.setInteger("seven", 7);
    d.setInteger("zero", 0);
    d.setDouble("pi", 3.99);
    d.setDouble("negative", -2.5);
    d.setDouble("huge", 1e300);
    d.setString("text", "5");
    d.setData("data", {1});
    d.setArray("array", json::array({1}));

    struct Case {
        const char* key;
        bool asBool;
        std::int64_t asInteger;
        double asDouble;
    };
    // The numeric readers coerce across types. A bool reads as 1 or 0, and a double read as an
    // integer truncates toward zero (3.99→3, -2.5→-2). 1e300 saturates at INT64_MAX. Text, data,
    // arrays and missing keys read as false or zero.
    const Case cases[] = {
        {"yes", true, 1, 1.0},
        {"no", false, 0, 0.0},
        {"seven", true, 7, 7.0},
        {"zero", false, 0, 0.0},
        {"pi", true, 3, 3.99},          // a double read as integer truncates
        {"negative", true, -2, -2.5},   // toward zero
        {"huge", true, INT64_MAX, 1e300},
        {"text", false, 0, 0.0},        // texts are not parsed as numbers
        {"data", false, 0, 0.0},
        {"array", false, 0, 0.0},
        {"missing", false, 0, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(d.boolForKey(c.key), c.asBool);
        EXPECT_EQ(d.integerForKey(c.key), c.asInteger);
        EXPECT_EQ(d.doubleForKey(c.key), c.asDouble);
    }
    // Mistyped reads of the other kinds give nothing.
    EXPECT_FALSE(d.stringForKey("seven"));
    EXPECT_FALSE(d.dataForKey("text"));
    EXPECT_FALSE(d.arrayForKey("data"));
    EXPECT_FALSE(d.dictionaryForKey("array"));
    EXPECT_FALSE(d.dateForKey("seven"));
    EXPECT_FALSE(d.objectForKey("missing"));
    // A stored NO is still a stored value.
    EXPECT_TRUE(d.hasKey("no"));
    EXPECT_TRUE(d.hasKey("zero"));
    EXPECT_FALSE(d.hasKey("missing"));
}

TEST_F(UserDefaultsTest, SetObjectPicksTheKindFromTheJsonType)
{
    UserDefaults d(dbPath());
    const std::pair<json, Type> cases[] = {
        {true, Type::Bool},
        {42, Type::Integer},
        {json(std::uint64_t{18'000'000'000'000'000'000u}), Type::Double},
        {1.5, Type::Double},
        {"text", Type::Text},
        {json::binary({1, 2}), Type::Data},
        {json::array({1}), Type::Array},
        {json::object({{"a", 1}}), Type::Dictionary},
    };
    for (const auto& [value, type] : cases) {
        SCOPED_TRACE(value.dump());
        ASSERT_TRUE(d.setObject("key", value));
        EXPECT_EQ(d.typeForKey("key"), type);
        if (type != Type::Double || value.is_number_float()) {
            EXPECT_EQ(d.objectForKey("key"), value);
        }
    }
    // Storing null removes the key. An object passed to setArray, or an array passed to
    // setDictionary, is refused and stores nothing.
    ASSERT_TRUE(d.setObject("key", nullptr)); // nil removes
    EXPECT_FALSE(d.hasKey("key"));
    EXPECT_FALSE(d.setArray("key", json::object()));
    EXPECT_FALSE(d.setDictionary("key", json::array()));
    EXPECT_FALSE(d.hasKey("key"));
}

TEST_F(UserDefaultsTest, RemoveAndOverwriteWithAnotherType)
{
    UserDefaults d(dbPath());
    d.setString("k", "v");
    // An overwrite with another type replaces the value, so the string reader now finds nothing.
    d.setInteger("k", 3);
    EXPECT_FALSE(d.stringForKey("k"));
    EXPECT_EQ(d.integerForKey("k"), 3);
    EXPECT_TRUE(d.removeObjectForKey("k"));
    EXPECT_FALSE(d.hasKey("k"));
    // Removing a key that was never stored still reports success.
    EXPECT_TRUE(d.removeObjectForKey("never-stored"));
}

TEST_F(UserDefaultsTest, KeysAreDataNotSql)
{
    UserDefaults d(dbPath());
    // The key is bound as data: the table survives, the value reads back, and exactly two keys
    // exist.
    const std::string key = "x'); DROP TABLE defaults; --";
    ASSERT_TRUE(d.setString(key, "still here"));
    d.setInteger("other", 1);
    EXPECT_EQ(d.stringForKey(key), "still here");
    EXPECT_EQ(d.allKeys().size(), 2u);
    // An empty string_view key is stored and found again through "".
    ASSERT_TRUE(d.setInteger(std::string_view{}, 5)); // the empty key is a key like any other
    EXPECT_EQ(d.integerForKey(""), 5);
}

TEST_F(UserDefaultsTest, ValuesSurviveReopening)
{
    {
        UserDefaults d(dbPath());
        d.setInteger("count", 12);
        d.setArray("list", json::array({"a", json::binary({9})}));
        d.setBool("off", false);
    }
    UserDefaults d(dbPath());
    EXPECT_EQ(d.integerForKey("count"), 12);
    EXPECT_EQ(d.arrayForKey("list"), json::array({"a", json::binary({9})}));
    EXPECT_TRUE(d.hasKey("off"));
}

TEST_F(UserDefaultsTest, KilledWriterKeepsEveryCompletedWrite)
{
    const auto path = dbPath();
    int acks[2];
    // The child acknowledges each completed setString by writing its index to the pipe. The parent
    // kills it with SIGKILL once it has read index 60 or later.
    ASSERT_EQ(pipe(acks), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child opens its own connection: SQLite connections never cross a fork.
        close(acks[0]);
        UserDefaults d(path);
        const std::string padding(300, 'p');
        for (int i = 0; i < 100000; ++i) {
            if (!d.setString("key" + std::to_string(i), padding + std::to_string(i)))
                _exit(2);
            if (write(acks[1], &i, sizeof i) != sizeof i)
                _exit(3);
        }
        _exit(0);
    }
    // Closing the parent's write end lets the reads after waitpid reach end-of-file once the dead
    // child's end is gone, instead of blocking.
    close(acks[1]);
    int last = -1;
    int value = 0;
    while (last < 60 && read(acks[0], &value, sizeof value) == sizeof value)
        last = value;
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    // Acknowledgements written before the kill still count as completed writes.
    while (read(acks[0], &value, sizeof value) == sizeof value)
        last = value;
    close(acks[0]);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended before it was killed";
    ASSERT_GE(last, 60);

    UserDefaults d(path);
    ASSERT_TRUE(d.isPersistent());
    // Every acknowledged key, 0 through last, must hold its exact value after reopening.
    for (int i = 0; i <= last; ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(d.stringForKey("key" + std::to_string(i)), std::string(300, 'p') + std::to_string(i));
    }
    // At most the write in flight at the kill went through without its acknowledgement.
    auto keys = d.allKeys();
    // The count is last+1, or last+2 when the final write committed before its acknowledgement was
    // sent.
    EXPECT_TRUE(keys.size() == std::size_t(last + 1) || keys.size() == std::size_t(last + 2)) << keys.size();
    // quick_check must report "ok", so the kill left the file consistent.
    EXPECT_EQ(pragma(path, "PRAGMA quick_check"), "ok");
}

TEST_F(UserDefaultsTest, ConcurrentWritersLoseNothing)
{
    UserDefaults shared(dbPath());
    UserDefaults second(dbPath()); // another connection on the same file, as another process would hold
    constexpr int kThreads = 6;
    constexpr int kWrites = 40;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            // Threads 2 and 5 write through the second connection and the other four through
            // shared, giving 6×40 = 240 distinct keys.
            UserDefaults& d = t % 3 == 2 ? second : shared;
            for (int i = 0; i < kWrites; ++i)
                EXPECT_TRUE(d.setInteger("t" + std::to_string(t) + "-" + std::to_string(i), t * 1000 + i));
        });
    }
    for (auto& thread : threads)
        thread.join();
    UserDefaults reopened(dbPath());
    // A third connection must see all 240 keys with their exact values.
    EXPECT_EQ(reopened.allKeys().size(), std::size_t(kThreads * kWrites));
    for (int t = 0; t < kThreads; ++t)
        for (int i = 0; i < kWrites; ++i)
            ASSERT_EQ(reopened.integerForKey("t" + std::to_string(t) + "-" + std::to_string(i)), t * 1000 + i);
}

TEST_F(UserDefaultsTest, CorruptDatabaseIsMovedAsideAndAFreshOneStarted)
{
    const auto path = dbPath();
    std::filesystem::create_directories(path.parent_path());
    const std::pair<const char*, std::string> cases[] = {
        {"garbage", std::string(8192, '\x5a')},
        {"truncated header", std::string("SQLite format 3\0", 16) + std::string(100, '\x01')},
    };
    for (const auto& [name, content] : cases) {
        SCOPED_TRACE(name);
        // The directory is wiped for each case, so a .corrupt file left by the previous case
        // cannot satisfy the checks.
        std::filesystem::remove_all(path.parent_path());
        std::filesystem::create_directories(path.parent_path());
        {
            std::ofstream out(path, std::ios::binary);
            out << content;
        }
        UserDefaults d(path);
        EXPECT_TRUE(d.isPersistent());
        EXPECT_TRUE(d.allKeys().empty());
        ASSERT_TRUE(d.setInteger("after", 1));
        EXPECT_EQ(d.integerForKey("after"), 1);
        auto aside = path;
        aside += ".corrupt";
        ASSERT_TRUE(std::filesystem::exists(aside));
        // The file moved aside keeps the original bytes, so its size equals the content written.
        EXPECT_EQ(std::filesystem::file_size(aside), content.size());
    }
}

TEST_F(UserDefaultsTest, UnopenableLocationFallsBackToMemory)
{
    // A directory where the database file should be: nothing to move aside, nothing to open.
    const auto path = dbPath();
    std::filesystem::create_directories(path);
    UserDefaults d(path);
    // No file can be opened there, so the store is not persistent, yet reads and writes still work
    // in memory.
    EXPECT_FALSE(d.isPersistent());
    EXPECT_TRUE(d.setString("k", "v"));
    EXPECT_EQ(d.stringForKey("k"), "v");
}
