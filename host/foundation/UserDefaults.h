#pragma once
// The persistent settings store of the application (the platform's user defaults), kept in one SQLite
// database in the container's Library/Preferences: one row per key holding a type tag and the value.
//
// Every write is its own transaction, committed with synchronous=FULL in WAL mode, so a value is on
// disk when the setter returns and survives a killed process; synchronize() therefore has nothing left
// to do. One connection serves all threads under a mutex, so concurrent writers never lose each other;
// other processes on the same file wait for each other through SQLite's busy timeout.
//
// Reads never fail: a missing or mistyped value reads as NO, 0 or nothing (see each reader for the
// conversions between numbers). A database that cannot be read is moved aside and a fresh one started,
// with an error in the log; when not even that works the store runs in memory for the session.
#include <nlohmann/json_fwd.hpp>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace host {

class AppEnvironment;

class UserDefaults {
public:
    using Bytes = std::vector<std::uint8_t>;
    using Date = std::chrono::system_clock::time_point;

    // The stored kind of a value; its name is the tag stored in the database.
    enum class ValueType { Bool, Integer, Double, Text, Data, Array, Dictionary, Date };

    // The standard store of the environment: <preferences>/<bundle identifier>.sqlite
    // (standard.sqlite when the bundle has no usable identifier).
    explicit UserDefaults(AppEnvironment& env);
    // A store on an explicit database file (tools, tests, other processes).
    explicit UserDefaults(std::filesystem::path databaseFile);
    ~UserDefaults();
    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

    // The store of the current AppEnvironment.
    static UserDefaults& standard();

    // Writers return false only when the value could not be stored (the reason is logged).
    bool setBool(std::string_view key, bool value);
    bool setInteger(std::string_view key, std::int64_t value);
    bool setDouble(std::string_view key, double value);
    bool setString(std::string_view key, std::string_view value);
    bool setData(std::string_view key, const Bytes& value);
    // Arrays and dictionaries may hold any JSON value, bytes (json binary) included.
    // A value of the wrong kind is refused.
    bool setArray(std::string_view key, const nlohmann::json& array);
    bool setDictionary(std::string_view key, const nlohmann::json& dictionary);
    bool setDate(std::string_view key, Date value);
    // Stores the value under the kind its JSON type stands for (boolean, integer, double, text,
    // bytes, array, dictionary). Null removes the key, as the platform does for nil.
    bool setObject(std::string_view key, const nlohmann::json& value);
    bool removeObjectForKey(std::string_view key);

    // Bool: a stored number is true when not zero.
    bool boolForKey(std::string_view key) const;
    // Integer: a bool reads as 0/1, a double is truncated toward zero (and clamped).
    std::int64_t integerForKey(std::string_view key) const;
    // Double: a bool reads as 0/1, an integer is converted.
    double doubleForKey(std::string_view key) const;
    std::optional<std::string> stringForKey(std::string_view key) const;
    std::optional<Bytes> dataForKey(std::string_view key) const;
    std::optional<nlohmann::json> arrayForKey(std::string_view key) const;
    std::optional<nlohmann::json> dictionaryForKey(std::string_view key) const;
    std::optional<Date> dateForKey(std::string_view key) const;
    // Any stored value as JSON: data as json binary, a date as seconds since 1970 (a double).
    std::optional<nlohmann::json> objectForKey(std::string_view key) const;
    std::optional<ValueType> typeForKey(std::string_view key) const;

    // True for every stored value, NO and 0 included.
    bool hasKey(std::string_view key) const;
    // Every write is durable when it returns: nothing is pending.
    bool synchronize() { return true; }
    std::vector<std::string> allKeys() const;

    // Tells whether anything in the store may have changed since an earlier call: a different stamp
    // after any write through this object or any commit by another connection to the same database
    // (another process, another store object). Cheap (no read of the values), so a reader can keep
    // what it decoded from a value for as long as the stamp stays the same.
    struct ChangeStamp {
        std::uint64_t storeObject = 0; // which store object (a new one may be on another database)
        std::uint64_t ownWrites = 0;
        std::int64_t databaseVersion = -1;
        bool operator==(const ChangeStamp&) const = default;
    };
    ChangeStamp changeStamp() const;

    const std::filesystem::path& databasePath() const { return m_path; }
    // False when the database could not be opened and the store runs in memory.
    bool isPersistent() const;

    static std::string_view typeName(ValueType type);

    struct Stored; // a row as read from the database

private:
    void open();
    bool tryOpen(const std::string& location, int& errorCode, std::string& errorText);
    void closeDatabase();
    void moveAside();
    bool write(std::string_view key, const Stored& value);
    std::optional<Stored> read(std::string_view key) const;

    std::filesystem::path m_path;
    mutable std::mutex m_mutex;
    sqlite3* m_db = nullptr;
    bool m_persistent = false;
    sqlite3_stmt* m_upsert = nullptr;
    sqlite3_stmt* m_select = nullptr;
    sqlite3_stmt* m_delete = nullptr;
    sqlite3_stmt* m_keys = nullptr;
    sqlite3_stmt* m_dataVersion = nullptr;
    // Counts writes, removals and re-opened databases (guarded by m_mutex).
    std::uint64_t m_ownWrites = 0;
    const std::uint64_t m_storeObject;
};

} // namespace host
