// Util: the encrypted settings store and the plain settings.
#include "app/core/AESCategories.h"
#include "app/core/Util.h"
#include "host/foundation/AppEnvironment.h"
#include "host/foundation/Bundle.h"
#include "host/foundation/Log.h"
#include "host/foundation/UserDefaults.h"
#include "host/foundation/Value.h"

#include <nlohmann/json.hpp>

#include <mutex>
#include <utility>

namespace {

using nlohmann::json;
using host::crypto::Bytes;

constexpr std::string_view kStoreKeySetting = "SettingsStoreKeyText";
constexpr std::string_view kDefaultStoreKeyText = "qtnv7";
// The plain text is pretty-printed JSON, four spaces per level. Every reader parses it, none compares
// its layout, so the indentation width is free; four keeps the decrypted text easy to read.
constexpr int kJsonIndent = 4;

// The store of one environment: the lock that makes each call's read-modify-write whole, and the
// dictionary parsed from the entry last seen. While the settings database reports no change since
// that entry was read (its change stamp: writes through this process's store object and commits by
// any other connection), the dictionary is used as it is, without reading the entry again. After a
// change the entry is read; when its cipher bytes (and key text) are the ones already parsed, the
// decrypt and parse are spared too. So every call still sees any change made behind its back.
class SettingsStore {
public:
    enum class State { Missing, Unreadable, Ready };

    std::mutex mutex;

    // Brings the dictionary up to date with the stored entry. Call with the mutex held.
    State load()
    {
        auto& defaults = host::UserDefaults::standard();
        // Taken before the read: a change that lands during it makes the next call read again.
        const auto stamp = defaults.changeStamp();
        if (m_valid && m_stampValid && stamp == m_stamp && m_keyText == keyText())
            return m_state;
        m_stampValid = false;
        auto cipher = defaults.dataForKey(kRootJsonStrKey);
        if (!cipher) {
            forget();
            if (!defaults.hasKey(kRootJsonStrKey)) {
                m_foreignWarned = false;
                return State::Missing;
            }
            // Some other kind of value under the store's key: as unreadable as damaged data.
            if (!std::exchange(m_foreignWarned, true))
                return unreadable("holds another kind of value");
            m_state = State::Unreadable;
            return m_state;
        }
        m_foreignWarned = false;
        const std::string key = keyText();
        m_stamp = stamp;
        m_stampValid = true;
        if (m_valid && m_cipher == *cipher && m_keyText == key)
            return m_state;
        m_cipher = std::move(*cipher);
        m_keyText = key;
        m_valid = true;
        auto plain = aes256DecryptData(m_cipher, key);
        if (!plain)
            return unreadable("does not decrypt (" + std::to_string(m_cipher.size()) + " bytes)");
        auto parsed = json::parse(plain->begin(), plain->end(), nullptr, false);
        if (!parsed.is_object())
            return unreadable("does not hold a JSON object");
        m_dictionary = std::move(parsed);
        m_state = State::Ready;
        return m_state;
    }

    // The dictionary of the last load(); empty unless it found a readable store.
    const json& dictionary() const { return m_dictionary; }

    // Serialises, encrypts and stores dictionary as the new entry. Call with the mutex held.
    void save(json dictionary)
    {
        const std::string key = keyText();
        const std::string text = dictionary.dump(kJsonIndent, ' ', false, json::error_handler_t::replace);
        auto cipher = aes256EncryptData(host::crypto::asBytes(text), key);
        if (!cipher) {
            forget();
            return;
        }
        auto& defaults = host::UserDefaults::standard();
        if (!defaults.setData(kRootJsonStrKey, *cipher)) {
            forget();
            return;
        }
        defaults.synchronize();
        // The next load reads the entry once more (and finds these bytes): a write by another
        // connection between ours and a stamp taken now would otherwise go unseen.
        m_stampValid = false;
        m_cipher = std::move(*cipher);
        m_keyText = key;
        m_dictionary = std::move(dictionary);
        m_state = State::Ready;
        m_valid = true;
    }

    // Takes the dictionary out for a write (the cache is then out of date until save()).
    json takeDictionary(State state)
    {
        json dictionary = state == State::Ready ? std::move(m_dictionary) : json::object();
        forget();
        return dictionary;
    }

private:
    static std::string keyText()
    {
        return host::Bundle::main().settingString(kStoreKeySetting, kDefaultStoreKeyText);
    }

    void forget()
    {
        m_valid = false;
        m_stampValid = false;
        m_cipher.clear();
        m_dictionary = json::object();
        m_state = State::Missing;
    }

    State unreadable(const std::string& why)
    {
        // Remembered per entry, so the warning comes once for each damaged entry, not on every read.
        LOG_WARN("the encrypted settings store \"{}\" {}; it reads as empty and the next write replaces it",
                 kRootJsonStrKey, why);
        m_dictionary = json::object();
        m_state = State::Unreadable;
        return m_state;
    }

    bool m_valid = false;
    bool m_stampValid = false;
    host::UserDefaults::ChangeStamp m_stamp;
    Bytes m_cipher;
    std::string m_keyText;
    json m_dictionary = json::object();
    State m_state = State::Missing;
    bool m_foreignWarned = false;
};

SettingsStore& store() { return host::AppEnvironment::current().singleton<SettingsStore>(); }

// A copy of the stored value under key; null when the store or the key is missing.
json readValue(std::string_view key)
{
    auto& s = store();
    std::lock_guard lock(s.mutex);
    if (s.load() != SettingsStore::State::Ready)
        return nullptr;
    const json* found = host::value::find(s.dictionary(), key);
    return found ? *found : json();
}

// The read-modify-write of every en-operation; value nullopt rewrites the store unchanged.
void writeValue(std::string_view key, std::optional<json> value)
{
    auto& s = store();
    std::lock_guard lock(s.mutex);
    json dictionary = s.takeDictionary(s.load());
    if (value)
        dictionary[std::string(key)] = std::move(*value);
    s.save(std::move(dictionary));
}

} // namespace

// ---- Encrypted settings store ----

bool Util::createSettingsStoreIfAbsent()
{
    auto& s = store();
    std::lock_guard lock(s.mutex);
    if (host::UserDefaults::standard().hasKey(kRootJsonStrKey))
        return false;
    s.save(json::object());
    return true;
}

void Util::enSaveForKeyWithIntValue(std::string_view key, std::int64_t value)
{
    // The only writer that checks for the store first: without one it lays down the empty store and
    // drops the value (start-up creates the store before anything writes a setting).
    if (createSettingsStoreIfAbsent())
        return;
    writeValue(key, json(value));
}

std::int32_t Util::deIntValueForKey(std::string_view key)
{
    json v = readValue(key);
    return host::value::isNumber(v) ? host::value::int32Of(v) : 0;
}

std::vector<std::int32_t> Util::deIntValuesForKeys(const std::vector<std::string_view>& keys)
{
    std::vector<std::int32_t> values(keys.size(), 0);
    auto& s = store();
    std::lock_guard lock(s.mutex);
    if (s.load() != SettingsStore::State::Ready)
        return values;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const json* found = host::value::find(s.dictionary(), keys[i]);
        if (found && host::value::isNumber(*found))
            values[i] = host::value::int32Of(*found);
    }
    return values;
}

void Util::enSaveForKeyWithBoolValue(std::string_view key, bool value) { writeValue(key, json(value)); }

bool Util::deBoolValueForKey(std::string_view key) { return host::value::boolOf(readValue(key)); }

void Util::enSaveForKeyWithStringValue(std::string_view key, std::optional<std::string_view> value)
{
    writeValue(key, value ? std::optional<json>(json(std::string(*value))) : std::nullopt);
}

std::optional<std::string> Util::deStringValueForKey(std::string_view key) { return host::value::stringOf(readValue(key)); }

void Util::enSaveForKeyWithArray(std::string_view key, const std::optional<json>& array)
{
    if (!array)
        return;
    writeValue(key, *array);
}

json Util::deArrayForKey(std::string_view key) { return host::value::arrayOf(readValue(key)); }

void Util::enSaveForKeyWithDictionary(std::string_view key, const std::optional<json>& dictionary)
{
    if (dictionary && dictionary->is_object()) {
        writeValue(key, *dictionary);
        return;
    }
    auto& s = store();
    std::lock_guard lock(s.mutex);
    json stored = s.takeDictionary(s.load());
    if (stored.erase(std::string(key)) > 0)
        s.save(std::move(stored));
}

std::optional<json> Util::deDictionaryForKey(std::string_view key)
{
    json value = readValue(key);
    if (!value.is_object())
        return std::nullopt;
    return value;
}

// ---- Plain settings ----

void Util::saveForKeyWithIntValue(std::string_view key, std::int64_t value)
{
    auto& defaults = host::UserDefaults::standard();
    defaults.setInteger(key, value);
    defaults.synchronize();
}

std::int32_t Util::intValueForKey(std::string_view key)
{
    // Any stored number counts (the platform keeps booleans and integers in one number type).
    return static_cast<std::int32_t>(host::UserDefaults::standard().integerForKey(key));
}

void Util::saveForKeyWithBoolValue(std::string_view key, bool value)
{
    auto& defaults = host::UserDefaults::standard();
    defaults.setBool(key, value);
    defaults.synchronize();
}

bool Util::boolValueForKey(std::string_view key) { return host::UserDefaults::standard().boolForKey(key); }

void Util::saveForKeyWithStringValue(std::string_view key, std::optional<std::string_view> value)
{
    auto& defaults = host::UserDefaults::standard();
    if (value)
        defaults.setString(key, *value);
    else
        defaults.removeObjectForKey(key);
    defaults.synchronize();
}

std::optional<std::string> Util::stringValueForKey(std::string_view key)
{
    return host::UserDefaults::standard().stringForKey(key);
}

void Util::saveForKeyWithArray(std::string_view key, const std::optional<json>& array)
{
    if (!array || !array->is_array())
        return;
    auto& defaults = host::UserDefaults::standard();
    defaults.setArray(key, *array);
    defaults.synchronize();
}

std::optional<json> Util::arrayForKey(std::string_view key) { return host::UserDefaults::standard().arrayForKey(key); }

void Util::saveForKeyWithObject(std::string_view key, const std::optional<json>& object)
{
    auto& defaults = host::UserDefaults::standard();
    if (object)
        defaults.setObject(key, *object); // null removes the key
    else
        defaults.removeObjectForKey(key);
    defaults.synchronize();
}

std::optional<json> Util::dicForKey(std::string_view key)
{
    return host::UserDefaults::standard().dictionaryForKey(key);
}

bool Util::hasKeyInUserDefaults(std::string_view key) { return host::UserDefaults::standard().hasKey(key); }

void Util::removeValueForKey(std::string_view key)
{
    auto& defaults = host::UserDefaults::standard();
    defaults.removeObjectForKey(key);
    defaults.synchronize();
}
