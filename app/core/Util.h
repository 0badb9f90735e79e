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

    // ---------------------------------------------------------------------------------------------
    // Device capabilities and hardware facts (UtilDevice.cpp)
    //
    // What the phone under inspection is and can do, read from the handset afresh on every call;
    // nothing is cached. Callers use them from the main thread.
    // ---------------------------------------------------------------------------------------------

    static bool microphoneAvailable();
    static bool cameraAvailable();
    static bool frontCameraAvailable();
    static bool gyroscopeAvailable();
    static bool accelerometerAvailable();
    static bool magnetometerAvailable();
    // System version of at least 7 and a step counter.
    static bool stepCountingAvailable();
    // Switches proximity monitoring on and answers whether it took (whether the phone has the sensor);
    // the monitoring switch is then put back as it was.
    static bool proximityAvailable();
    static bool canMakePhoneCalls();
    static bool vibratorAvailable();
    static bool isHeadphonePlugin();
    static bool isWiFiOpened();
    static bool isIPhone();
    static bool isIPad();
    static bool isIPadPro();
    // 0 Face ID, 1 Touch ID, 2 none.
    static unsigned supportLocalAuthType();
    static bool touchIdAvailable();
    static bool faceIdAvailable();
    static bool isTouchIdSet();

    static std::string getOsVersion();
    // The "hw.machine" value, e.g. "iPhone12,1".
    static std::string platformIdentifierString();
    // The marketing name of the identifier; an unlisted identifier as it is, "Unknown" when empty.
    static std::string platformString();
    static std::string platformStringForIdentifier(std::string_view identifier);
    // Private device-information values; nil when the query is unavailable or has no value.
    static std::optional<std::string> deviceModelNumber();
    // Upper case with every "#" replaced by "0x".
    static std::optional<std::string> deviceColor();
    static std::optional<std::string> deviceEnclosureColor();
    // A colour word from the enclosure colour; empty when unlisted.
    static std::string getDeviceColor();
    // The region code, "N_CH" or "3_EXHIBITION" by the model number, or nil.
    static std::optional<std::string> deviceRegionCode();
    static bool deviceIsSmuggled();
    // "%qi MB" of the free space of "/var"; "0 MB" when it cannot be queried.
    static std::string freeDiskSpaceInGBytes();
    // The size of "/var" rounded up to a sales size ("128G"); nil when "/var" cannot be queried.
    static std::optional<std::string> totalDiskSpaceInGBytes();
    // "256M", "512M", "1G" ... "6G", "8G", "12G", "16G" by whole MiB; nil above 16 GiB.
    static std::optional<std::string> formatRamSizeInG(std::uint64_t bytes);
    // The least power of two from 4 whose n x 1.1 GiB reaches the byte count, as "%quG".
    static std::string formatRomSizeInG(std::uint64_t bytes);
    static std::optional<std::string> getWIFISSIDName();
    static std::optional<std::string> ssid();
    // The IPv4 address of en0; empty when there is none.
    static std::string getWIFIIPAddress();
    static bool isSIMInstalled();
    // The product (model) name kept with the inspection (encrypted "product_name").
    static std::optional<std::string> getProductInfo();
    // "IMEI/SN:" with the encrypted IMEI masked, or alone when it has fewer than 6 characters.
    static std::string getImeiInfo();
    // "内存:<RAM> | 容量:<storage>"; a missing size shows as "(null)".
    static std::string getMemoryInfo();
    // {"systemVersion", "channel", "imei"} for log lines.
    static nlohmann::json deviceInfo();
};
