#pragma once
// The application's utility facility: class operations only, never instantiated. Each section below
// is implemented in a file of its own (UtilStore.cpp for the settings, ...).
#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The user-defaults key of the encrypted settings store.
inline constexpr std::string_view kRootJsonStrKey = "rootJsonStr";

class Util {
public:
    Util() = delete;

    // ---------------------------------------------------------------------------------------------
    // Encrypted settings store (UtilStore.cpp)
    //
    // One dictionary of settings and results, kept as AES-encrypted pretty-printed JSON under
    // "rootJsonStr" in the standard user defaults. Every call re-reads the stored entry; every write
    // re-encrypts and rewrites it at once, so nothing is lost when the process is killed. The calls
    // are serialised within the process, so writes from different threads never lose each other.
    // An entry that does not decrypt to a JSON object reads as an empty store (a warning is logged
    // once for it) and the next write replaces it with a fresh store.
    // ---------------------------------------------------------------------------------------------

    // Start-up: writes a store holding an empty object when "rootJsonStr" is absent.
    // True when it created one.
    static bool createSettingsStoreIfAbsent();

    // When "rootJsonStr" is absent this only creates the empty store: the value is not stored.
    static void enSaveForKeyWithIntValue(std::string_view key, std::int64_t value);
    // The stored number cut to 32 bits (a stored boolean gives 0 or 1); 0 when absent or not a number.
    static std::int32_t deIntValueForKey(std::string_view key);
    static void enSaveForKeyWithBoolValue(std::string_view key, bool value);
    // True when the stored number is not zero; NO when absent or not a number.
    static bool deBoolValueForKey(std::string_view key);
    // A nil value leaves the dictionary as it is (the store is still rewritten).
    static void enSaveForKeyWithStringValue(std::string_view key, std::optional<std::string_view> value);
    static std::optional<std::string> deStringValueForKey(std::string_view key);
    // A nil array returns at once without touching the store.
    static void enSaveForKeyWithArray(std::string_view key, const std::optional<nlohmann::json>& array);
    // A copy of the stored array; an empty array when absent or not an array.
    static nlohmann::json deArrayForKey(std::string_view key);

    // ---------------------------------------------------------------------------------------------
    // Plain settings (UtilStore.cpp)
    //
    // Single values in the standard user defaults, read with type checks; every write is durable at
    // once.
    // ---------------------------------------------------------------------------------------------

    static void saveForKeyWithIntValue(std::string_view key, std::int64_t value);
    // A stored number cut to 32 bits; 0 otherwise.
    static std::int32_t intValueForKey(std::string_view key);
    static void saveForKeyWithBoolValue(std::string_view key, bool value);
    static bool boolValueForKey(std::string_view key);
    // A nil string removes the key.
    static void saveForKeyWithStringValue(std::string_view key, std::optional<std::string_view> value);
    static std::optional<std::string> stringValueForKey(std::string_view key);
    // A nil array or the null object stores nothing; anything but an array is not stored either.
    static void saveForKeyWithArray(std::string_view key, const std::optional<nlohmann::json>& array);
    static std::optional<nlohmann::json> arrayForKey(std::string_view key);
    // Any property-list value (dictionary, array, text, number, bytes); nil or null removes the key.
    static void saveForKeyWithObject(std::string_view key, const std::optional<nlohmann::json>& object);
    static std::optional<nlohmann::json> dicForKey(std::string_view key);
    // True for any stored value, NO and 0 included.
    static bool hasKeyInUserDefaults(std::string_view key);
    static void removeValueForKey(std::string_view key);
};
