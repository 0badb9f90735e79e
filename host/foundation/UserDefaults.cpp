/*
 * Stores typed settings as rows of a SQLite table holding key, type tag and value. It uses one
 * connection with five statements prepared once, all guarded by m_mutex. open() tries the file,
 * moves a damaged one aside and retries, and otherwise falls back to an in-memory database;
 * tryOpen() configures and checks a connection, and closeDatabase() undoes it. Typed setters build
 * a Stored for write(), and typed getters go through read() and convert between the number kinds;
 * arrays and dictionaries travel as CBOR blobs. changeStamp() combines a per-object id, a count of
 * local writes and SQLite's data_version.
 */
#include "host/foundation/UserDefaults.h"

#include "host/foundation/AppEnvironment.h"
#include "host/foundation/Bundle.h"
#include "host/foundation/Log.h"
#include "host/foundation/Value.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <sqlite3.h>

#include <limits>
#include <variant>

namespace host {

// A stored value: the type tag and the column value as SQLite holds it.
struct UserDefaults::Stored {
    // Bool, Integer and Date share the int64 alternative. Data, Array and Dictionary share Bytes,
    // which holds CBOR for the two containers.
    ValueType type = ValueType::Integer;
    std::variant<std::int64_t, double, std::string, Bytes> value;
};

namespace {

constexpr int kBusyTimeoutMs = 5000;

// Indexed in ValueType's order. Reordering either the enum or this table changes which tag a type
// writes and breaks the tags already stored in databases.
constexpr std::string_view kTypeNames[] = {"bool", "integer", "double", "text", "data", "array", "dictionary", "date"};

std::optional<UserDefaults::ValueType> typeFromName(std::string_view name)
{
    // A linear search by name whose position is cast back to the enum, so an unknown tag yields
    // nullopt.
    for (std::size_t i = 0; i < std::size(kTypeNames); ++i)
        if (kTypeNames[i] == name)
            return static_cast<UserDefaults::ValueType>(i);
    return std::nullopt;
}

// Bundle identifiers become file names: keep them to the characters an identifier may hold.
std::string databaseNameFor(const std::string& bundleIdentifier)
{
    // A leading dot is refused along with the empty name. For example, "org.sample.app" gives
    // org.sample.app.sqlite, while "../x" or "a b" gives standard.sqlite.
    bool usable = !bundleIdentifier.empty() && bundleIdentifier.front() != '.';
    for (char c : bundleIdentifier) {
        bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                       c == '-' || c == '_';
        usable = usable && allowed;
    }
    return (usable ? bundleIdentifier : std::string("standard")) + ".sqlite";
}

std::int64_t nanosecondsOf(UserDefaults::Date date)
{
    // Dates are stored as int64 nanoseconds from the system clock's epoch, a range of about 292
    // years either side of it.
    return std::chrono::duration_cast<std::chrono::nanoseconds>(date.time_since_epoch()).count();
}

UserDefaults::Date dateOf(std::int64_t nanoseconds)
{
    return UserDefaults::Date(
        std::chrono::duration_cast<UserDefaults::Date::duration>(std::chrono::nanoseconds(nanoseconds)));
}

std::optional<nlohmann::json> decodeContainer(const UserDefaults::Bytes& blob)
{
    // With strict set and exceptions off, malformed input or trailing bytes give a discarded value
    // instead of throwing.
    auto j = nlohmann::json::from_cbor(blob, true, false);
    if (j.is_discarded())
        return std::nullopt;
    return j;
}

// Resets a cached statement when the scope ends, whatever path leaves it.
struct StatementScope {
    sqlite3_stmt* stmt;
    ~StatementScope()
    {
        // Resetting lets the cached statement be stepped again. Clearing the bindings keeps one
        // call's key or value from carrying into the next.
        if (stmt) {
            sqlite3_reset(stmt);
            sqlite3_clear_bindings(stmt);
        }
    }
};

// A default-constructed key has no characters at all; SQLite would take its null pointer for NULL.
void bindKey(sqlite3_stmt* stmt, std::string_view key)
{
    // SQLITE_TRANSIENT makes SQLite copy the key, since the view need not outlive the call. The
    // explicit size lets a view that is not NUL-terminated be bound.
    sqlite3_bind_text(stmt, 1, key.data() ? key.data() : "", static_cast<int>(key.size()), SQLITE_TRANSIENT);
}

bool isCorruption(int code)
{
    // Extended result codes, enabled in tryOpen(), carry the primary code in the low byte, so
    // SQLITE_CORRUPT_VTAB, for example, still counts as corruption.
    int primary = code & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

} // namespace

// The index is unchecked, so type must be one of the eight enumerators.
std::string_view UserDefaults::typeName(ValueType type) { return kTypeNames[static_cast<std::size_t>(type)]; }

namespace {
std::uint64_t nextStoreObject()
{
    // Atomic, so store objects built on different threads still get distinct ids. Ids start at 1,
    // which leaves 0 to the ChangeStamp default.
    static std::atomic<std::uint64_t> counter{0};
    return ++counter;
}
} // namespace

UserDefaults::UserDefaults(AppEnvironment& env)
    : m_path(env.container().preferences() / databaseNameFor(env.singleton<Bundle>().bundleIdentifier())),
      m_storeObject(nextStoreObject())
{
    // The object is usable after construction even when the file fails, because open() falls back
    // to memory.
    open();
}

UserDefaults::UserDefaults(std::filesystem::path databaseFile)
    : m_path(std::move(databaseFile)), m_storeObject(nextStoreObject())
{
    open();
}

UserDefaults::~UserDefaults()
{
    // Locked so that no call on another thread steps a statement while it is being finalized.
    std::lock_guard lock(m_mutex);
    closeDatabase();
}

UserDefaults& UserDefaults::standard() { return AppEnvironment::current().singleton<UserDefaults>(); }

bool UserDefaults::isPersistent() const
{
    std::lock_guard lock(m_mutex);
    return m_persistent;
}

void UserDefaults::closeDatabase()
{
    // Finalizing a null statement does nothing, so this also runs after a partial open. Each
    // pointer is nulled so that read() and write() see the store as closed.
    for (sqlite3_stmt** stmt : {&m_upsert, &m_select, &m_delete, &m_keys, &m_dataVersion}) {
        sqlite3_finalize(*stmt);
        *stmt = nullptr;
    }
    // Another database, or none: whatever a reader decoded before is stale.
    ++m_ownWrites;
    if (m_db)
        sqlite3_close_v2(m_db);
    m_db = nullptr;
}

bool UserDefaults::tryOpen(const std::string& location, int& errorCode, std::string& errorText)
{
    // The message is captured before closeDatabase() frees the connection. sqlite3_open_v2 may
    // return a handle even on failure, so m_db decides which message is available.
    auto fail = [&](int code) {
        errorCode = code;
        errorText = m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(code);
        closeDatabase();
        return false;
    };
    // With NOMUTEX, SQLite does no locking of its own on this connection; m_mutex serializes every
    // use of it.
    int rc = sqlite3_open_v2(location.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                             nullptr);
    if (rc != SQLITE_OK)
        return fail(rc);
    // Extended codes let isCorruption() see the corruption subtypes. The busy timeout makes a
    // locked database retry for up to 5 s before failing.
    sqlite3_extended_result_codes(m_db, 1);
    sqlite3_busy_timeout(m_db, kBusyTimeoutMs);
    // WAL lets other processes read while one writes; FULL makes each commit reach the disk before the
    // setter returns (NORMAL could lose the last commits on power loss).
    const char* setup = "PRAGMA journal_mode=WAL;"
                        "PRAGMA synchronous=FULL;"
                        "CREATE TABLE IF NOT EXISTS defaults ("
                        " key TEXT PRIMARY KEY NOT NULL,"
                        " type TEXT NOT NULL,"
                        " value);";
    // sqlite3_exec runs the statements in order and stops at the first error.
    if ((rc = sqlite3_exec(m_db, setup, nullptr, nullptr, nullptr)) != SQLITE_OK)
        return fail(rc);
    // A damaged file may open and even answer simple queries; check it once before trusting it.
    sqlite3_stmt* check = nullptr;
    if ((rc = sqlite3_prepare_v2(m_db, "PRAGMA quick_check", -1, &check, nullptr)) != SQLITE_OK)
        return fail(rc);
    rc = sqlite3_step(check);
    // quick_check answers "ok" in its first row when it finds nothing; any other first row names a
    // problem. A missing row leaves verdict empty, which also fails the check below.
    std::string verdict = rc == SQLITE_ROW && sqlite3_column_text(check, 0)
                              ? reinterpret_cast<const char*>(sqlite3_column_text(check, 0))
                              : "";
    sqlite3_finalize(check);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        return fail(rc);
    if (verdict != "ok") {
        // Reported as SQLITE_CORRUPT so that open() takes the move-aside path.
        errorCode = SQLITE_CORRUPT;
        errorText = "integrity check: " + verdict;
        closeDatabase();
        return false;
    }
    struct {
        sqlite3_stmt** stmt;
        const char* sql;
    } statements[] = {
        {&m_upsert, "INSERT INTO defaults (key, type, value) VALUES (?1, ?2, ?3) "
                    "ON CONFLICT(key) DO UPDATE SET type = excluded.type, value = excluded.value"},
        {&m_select, "SELECT type, value FROM defaults WHERE key = ?1"},
        {&m_delete, "DELETE FROM defaults WHERE key = ?1"},
        {&m_keys, "SELECT key FROM defaults ORDER BY key"},
        {&m_dataVersion, "PRAGMA data_version"},
    };
    for (auto& s : statements) {
        // PERSISTENT tells SQLite these statements live as long as the connection. Every call
        // reuses them, and only closeDatabase() finalizes them.
        rc = sqlite3_prepare_v3(m_db, s.sql, -1, SQLITE_PREPARE_PERSISTENT, s.stmt, nullptr);
        if (rc != SQLITE_OK)
            return fail(rc);
    }
    return true;
}

void UserDefaults::moveAside()
{
    // Keep the damaged file for inspection under a name that no earlier one took.
    std::error_code ec;
    std::filesystem::path target;
    // Example: with x.sqlite.corrupt and x.sqlite.corrupt.1 already present, the file becomes
    // x.sqlite.corrupt.2.
    for (int n = 0;; ++n) {
        target = m_path;
        target += n == 0 ? ".corrupt" : ".corrupt." + std::to_string(n);
        if (!std::filesystem::exists(target, ec))
            break;
    }
    // Failures are logged, not thrown. If the rename fails, the retry in open() may meet the same
    // damaged file and fall back to memory.
    std::filesystem::rename(m_path, target, ec);
    if (ec)
        LOG_ERROR("UserDefaults: cannot move {} aside: {}", m_path.string(), ec.message());
    // The WAL and shared-memory files follow the database under the same suffixes, so the fresh
    // database starts without them.
    for (const char* suffix : {"-wal", "-shm"}) {
        auto side = m_path;
        side += suffix;
        auto sideTarget = target;
        sideTarget += suffix;
        if (std::filesystem::exists(side, ec))
            std::filesystem::rename(side, sideTarget, ec);
    }
    LOG_ERROR("UserDefaults: the settings database {} was unreadable; moved it to {} and started a fresh one",
                  m_path.string(), target.string());
}

void UserDefaults::open()
{
    std::lock_guard lock(m_mutex);
    std::error_code ec;
    // Errors here are ignored; a missing directory shows up as the open failure below.
    std::filesystem::create_directories(m_path.parent_path(), ec);
    int code = SQLITE_OK;
    std::string text;
    // Up to three attempts in order: the file, the file again after a corrupt one was moved aside,
    // then memory. A failure that is not corruption skips the second attempt.
    if (tryOpen(m_path.string(), code, text)) {
        m_persistent = true;
        return;
    }
    if (isCorruption(code)) {
        LOG_ERROR("UserDefaults: cannot read {}: {}", m_path.string(), text);
        moveAside();
        if (tryOpen(m_path.string(), code, text)) {
            m_persistent = true;
            return;
        }
    }
    LOG_ERROR("UserDefaults: cannot open {} ({}); settings are kept in memory for this session only",
                  m_path.string(), text);
    // If this also fails, every statement stays null, so each reader returns its empty value and
    // each writer returns false.
    if (!tryOpen(":memory:", code, text))
        LOG_ERROR("UserDefaults: even an in-memory store failed: {}", text);
    m_persistent = false;
}

bool UserDefaults::write(std::string_view key, const Stored& stored)
{
    std::lock_guard lock(m_mutex);
    // Counted before the null check and before the outcome is known, so even a failed write
    // changes the stamp.
    ++m_ownWrites;
    if (!m_upsert)
        return false;
    // Declared before binding, so every return path resets the statement.
    StatementScope scope{m_upsert};
    bindKey(m_upsert, key);
    auto name = typeName(stored.type);
    // SQLITE_STATIC suffices because the tag points into kTypeNames, which lives for the whole
    // program.
    sqlite3_bind_text(m_upsert, 2, name.data(), static_cast<int>(name.size()), SQLITE_STATIC);
    std::visit(
        [&](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            // Picks one bind per alternative: int64 for Bool, Integer and Date, a double, UTF-8
            // text, or a blob.
            if constexpr (std::is_same_v<T, std::int64_t>)
                sqlite3_bind_int64(m_upsert, 3, v);
            else if constexpr (std::is_same_v<T, double>)
                sqlite3_bind_double(m_upsert, 3, v);
            else if constexpr (std::is_same_v<T, std::string>)
                sqlite3_bind_text64(m_upsert, 3, v.data(), v.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
            else if (v.empty()) // a null pointer would bind NULL instead of an empty blob
                sqlite3_bind_zeroblob(m_upsert, 3, 0);
            else
                sqlite3_bind_blob64(m_upsert, 3, v.data(), v.size(), SQLITE_TRANSIENT);
        },
        stored.value);
    // One step of the upsert runs as its own autocommit transaction. ON CONFLICT replaces both the
    // tag and the value, so changing a key's type needs no delete first.
    int rc = sqlite3_step(m_upsert);
    if (rc != SQLITE_DONE) {
        LOG_ERROR("UserDefaults: cannot store \"{}\": {}", key, sqlite3_errmsg(m_db));
        return false;
    }
    return true;
}

std::optional<UserDefaults::Stored> UserDefaults::read(std::string_view key) const
{
    std::lock_guard lock(m_mutex);
    if (!m_select)
        return std::nullopt;
    StatementScope scope{m_select};
    bindKey(m_select, key);
    int rc = sqlite3_step(m_select);
    if (rc != SQLITE_ROW) {
        if (rc != SQLITE_DONE)
            LOG_ERROR("UserDefaults: cannot read \"{}\": {}", key, sqlite3_errmsg(m_db));
        return std::nullopt;
    }
    // Column 0 holds the tag. A null or unknown tag, such as one in a row added by other software,
    // reads as no value.
    const auto* tag = reinterpret_cast<const char*>(sqlite3_column_text(m_select, 0));
    auto type = typeFromName(tag ? tag : "");
    if (!type)
        return std::nullopt; // written by something else: not a value of ours
    Stored stored;
    stored.type = *type;
    switch (*type) {
    case ValueType::Bool:
    case ValueType::Integer:
    case ValueType::Date:
        // sqlite3_column_int64 converts whatever the column holds, so a value of another storage
        // class reads as its numeric conversion instead of failing.
        stored.value = static_cast<std::int64_t>(sqlite3_column_int64(m_select, 1));
        break;
    case ValueType::Double:
        stored.value = sqlite3_column_double(m_select, 1);
        break;
    case ValueType::Text: {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_select, 1));
        // column_bytes is read after column_text, so it reports the UTF-8 length; passing the size
        // keeps any embedded NUL bytes.
        stored.value = std::string(text ? text : "", static_cast<std::size_t>(sqlite3_column_bytes(m_select, 1)));
        break;
    }
    case ValueType::Data:
    case ValueType::Array:
    case ValueType::Dictionary: {
        const auto* blob = static_cast<const std::uint8_t*>(sqlite3_column_blob(m_select, 1));
        const auto size = static_cast<std::size_t>(sqlite3_column_bytes(m_select, 1));
        // A zero-length blob comes back as a null pointer, which becomes an empty Bytes.
        stored.value = blob ? Bytes(blob, blob + size) : Bytes{};
        break;
    }
    }
    return stored;
}

bool UserDefaults::setBool(std::string_view key, bool value)
{
    // Stored as 0 or 1, so boolForKey and the number readers can all read it.
    return write(key, Stored{ValueType::Bool, std::int64_t(value ? 1 : 0)});
}

bool UserDefaults::setInteger(std::string_view key, std::int64_t value)
{
    return write(key, Stored{ValueType::Integer, value});
}

bool UserDefaults::setDouble(std::string_view key, double value)
{
    return write(key, Stored{ValueType::Double, value});
}

bool UserDefaults::setString(std::string_view key, std::string_view value)
{
    return write(key, Stored{ValueType::Text, std::string(value)});
}

bool UserDefaults::setData(std::string_view key, const Bytes& value)
{
    return write(key, Stored{ValueType::Data, value});
}

bool UserDefaults::setArray(std::string_view key, const nlohmann::json& array)
{
    if (!array.is_array()) {
        LOG_ERROR("UserDefaults: \"{}\" refused: not an array", key);
        return false;
    }
    // CBOR keeps bytes (json binary) as bytes, which JSON text could not.
    return write(key, Stored{ValueType::Array, nlohmann::json::to_cbor(array)});
}

bool UserDefaults::setDictionary(std::string_view key, const nlohmann::json& dictionary)
{
    if (!dictionary.is_object()) {
        LOG_ERROR("UserDefaults: \"{}\" refused: not a dictionary", key);
        return false;
    }
    return write(key, Stored{ValueType::Dictionary, nlohmann::json::to_cbor(dictionary)});
}

bool UserDefaults::setDate(std::string_view key, Date value)
{
    // Stored as nanoseconds since the epoch; see nanosecondsOf.
    return write(key, Stored{ValueType::Date, nanosecondsOf(value)});
}

bool UserDefaults::setObject(std::string_view key, const nlohmann::json& value)
{
    using T = nlohmann::json::value_t;
    // Each JSON kind goes to one typed setter: 3 to setInteger, 3.5 to setDouble and "x" to
    // setString, while null removes the key.
    switch (value.type()) {
    case T::null:
    case T::discarded:
        return removeObjectForKey(key);
    case T::boolean:
        return setBool(key, value.get<bool>());
    case T::number_integer:
        return setInteger(key, value.get<std::int64_t>());
    case T::number_unsigned: {
        // Example: 2^63 is one past INT64_MAX, so it is stored as the double
        // 9.223372036854775808e18, while 5u is stored as the integer 5.
        auto u = value.get<std::uint64_t>();
        // Integers past the signed range keep their magnitude as a double rather than wrap.
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return setDouble(key, static_cast<double>(u));
        return setInteger(key, static_cast<std::int64_t>(u));
    }
    case T::number_float:
        return setDouble(key, value.get<double>());
    case T::string:
        return setString(key, value.get_ref<const std::string&>());
    case T::binary:
        return setData(key, Bytes(value.get_binary().begin(), value.get_binary().end()));
    case T::array:
        return setArray(key, value);
    case T::object:
        return setDictionary(key, value);
    }
    // Reached only for a value_t outside the listed cases.
    return false;
}

bool UserDefaults::removeObjectForKey(std::string_view key)
{
    std::lock_guard lock(m_mutex);
    // Counted like a write, even when the key was absent and nothing was deleted.
    ++m_ownWrites;
    if (!m_delete)
        return false;
    StatementScope scope{m_delete};
    bindKey(m_delete, key);
    if (sqlite3_step(m_delete) != SQLITE_DONE) {
        LOG_ERROR("UserDefaults: cannot remove \"{}\": {}", key, sqlite3_errmsg(m_db));
        return false;
    }
    return true;
}

UserDefaults::ChangeStamp UserDefaults::changeStamp() const
{
    std::lock_guard lock(m_mutex);
    // storeObject and ownWrites catch changes made through this object. data_version changes when
    // another connection commits to the same file, but not for this connection's own commits,
    // which is why ownWrites is needed.
    ChangeStamp stamp;
    stamp.storeObject = m_storeObject;
    stamp.ownWrites = m_ownWrites;
    if (m_dataVersion) {
        StatementScope scope{m_dataVersion};
        // If the step fails, databaseVersion keeps -1, which compares unequal to any earlier real
        // version.
        if (sqlite3_step(m_dataVersion) == SQLITE_ROW)
            stamp.databaseVersion = sqlite3_column_int64(m_dataVersion, 0);
    }
    return stamp;
}

bool UserDefaults::boolForKey(std::string_view key) const
{
    auto stored = read(key);
    if (!stored)
        return false;
    switch (stored->type) {
    case ValueType::Bool:
    case ValueType::Integer:
        // Any non-zero integer reads as true, 2 for example. Text, data, containers and dates read
        // as false.
        return std::get<std::int64_t>(stored->value) != 0;
    case ValueType::Double:
        return std::get<double>(stored->value) != 0.0;
    default:
        return false;
    }
}

std::int64_t UserDefaults::integerForKey(std::string_view key) const
{
    auto stored = read(key);
    if (!stored)
        return 0;
    switch (stored->type) {
    case ValueType::Bool:
        return std::get<std::int64_t>(stored->value) != 0 ? 1 : 0;
    case ValueType::Integer:
        return std::get<std::int64_t>(stored->value);
    case ValueType::Double:
        return value::truncateToInt64(std::get<double>(stored->value));
    default:
        return 0;
    }
}

double UserDefaults::doubleForKey(std::string_view key) const
{
    auto stored = read(key);
    if (!stored)
        return 0.0;
    switch (stored->type) {
    case ValueType::Bool:
        return std::get<std::int64_t>(stored->value) != 0 ? 1.0 : 0.0;
    case ValueType::Integer:
        // Integers beyond 2^53 can lose precision in this conversion.
        return static_cast<double>(std::get<std::int64_t>(stored->value));
    case ValueType::Double:
        return std::get<double>(stored->value);
    default:
        return 0.0;
    }
}

std::optional<std::string> UserDefaults::stringForKey(std::string_view key) const
{
    auto stored = read(key);
    if (!stored || stored->type != ValueType::Text)
        return std::nullopt;
    // Moves the string out of the temporary Stored instead of copying it.
    return std::get<std::string>(std::move(stored->value));
}

std::optional<UserDefaults::Bytes> UserDefaults::dataForKey(std::string_view key) const
{
    auto stored = read(key);
    if (!stored || stored->type != ValueType::Data)
        return std::nullopt;
    return std::get<Bytes>(std::move(stored->value));
}

std::optional<nlohmann::json> UserDefaults::arrayForKey(std::string_view key) const
{
    auto stored = read(key);
    if (!stored || stored->type != ValueType::Array)
        return std::nullopt;
    // A blob that fails to decode, or that decodes to the wrong kind, reads as absent.
    auto j = decodeContainer(std::get<Bytes>(stored->value));
    if (!j || !j->is_array())
        return std::nullopt;
    return j;
}

std::optional<nlohmann::json> UserDefaults::dictionaryForKey(std::string_view key) const
{
    auto stored = read(key);
    if (!stored || stored->type != ValueType::Dictionary)
        return std::nullopt;
    auto j = decodeContainer(std::get<Bytes>(stored->value));
    if (!j || !j->is_object())
        return std::nullopt;
    return j;
}

std::optional<UserDefaults::Date> UserDefaults::dateForKey(std::string_view key) const
{
    auto stored = read(key);
    if (!stored || stored->type != ValueType::Date)
        return std::nullopt;
    return dateOf(std::get<std::int64_t>(stored->value));
}

std::optional<nlohmann::json> UserDefaults::objectForKey(std::string_view key) const
{
    auto stored = read(key);
    if (!stored)
        return std::nullopt;
    switch (stored->type) {
    case ValueType::Bool:
        return nlohmann::json(std::get<std::int64_t>(stored->value) != 0);
    case ValueType::Integer:
        return nlohmann::json(std::get<std::int64_t>(stored->value));
    case ValueType::Double:
        return nlohmann::json(std::get<double>(stored->value));
    case ValueType::Text:
        return nlohmann::json(std::get<std::string>(std::move(stored->value)));
    case ValueType::Data:
        return nlohmann::json::binary(std::get<Bytes>(std::move(stored->value)));
    case ValueType::Array:
    case ValueType::Dictionary: {
        auto j = decodeContainer(std::get<Bytes>(stored->value));
        // The decoded kind must match the tag, so an Array tag over an object blob yields nullopt.
        bool right = j && (stored->type == ValueType::Array ? j->is_array() : j->is_object());
        return right ? j : std::nullopt;
    }
    case ValueType::Date:
        // Nanoseconds divided by 1e9: 1.5e18 ns gives 1.5e9 seconds. At present-day values, the
        // double loses precision below a microsecond.
        return nlohmann::json(static_cast<double>(std::get<std::int64_t>(stored->value)) / 1e9);
    }
    return std::nullopt;
}

std::optional<UserDefaults::ValueType> UserDefaults::typeForKey(std::string_view key) const
{
    auto stored = read(key);
    if (!stored)
        return std::nullopt;
    return stored->type;
}

// Runs a full read, so a row with an unknown tag counts as absent.
bool UserDefaults::hasKey(std::string_view key) const { return read(key).has_value(); }

std::vector<std::string> UserDefaults::allKeys() const
{
    std::lock_guard lock(m_mutex);
    std::vector<std::string> keys;
    if (!m_keys)
        return keys;
    StatementScope scope{m_keys};
    int rc;
    // Rows arrive in key order from ORDER BY. If a step fails partway, the keys read so far are
    // returned after the error is logged.
    while ((rc = sqlite3_step(m_keys)) == SQLITE_ROW) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_keys, 0));
        keys.emplace_back(text ? text : "", static_cast<std::size_t>(sqlite3_column_bytes(m_keys, 0)));
    }
    if (rc != SQLITE_DONE)
        LOG_ERROR("UserDefaults: cannot list keys: {}", sqlite3_errmsg(m_db));
    return keys;
}

} // namespace host
