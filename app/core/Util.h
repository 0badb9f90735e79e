#pragma once
// The application's utility facility: class operations only, never instantiated. Each section below
// is implemented in a file of its own (UtilStore.cpp for the settings, ...).
#include <nlohmann/json_fwd.hpp>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class JsonModel;
namespace host::ui {
struct Color;
class Image;
struct Size;
class Label;
class AttributedString;
enum class TextAlignment;
} // namespace host::ui

// The user-defaults key of the encrypted settings store.
inline constexpr std::string_view kRootJsonStrKey = "rootJsonStr";

class Util {
public:
    Util() = delete;

    // ---------------------------------------------------------------------------------------------
    // Encrypted settings store (UtilStore.cpp)
    //
    // One dictionary of settings and results, kept as AES-encrypted pretty-printed JSON under
    // "rootJsonStr" in the standard user defaults. Every call sees the stored entry as it is now (the
    // decoded dictionary is kept while the settings database reports no change, by this process or
    // another, and the entry is read again after any); every write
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
    // deIntValueForKey for each key, all from one read of the store (a consistent snapshot, and one
    // decrypt instead of one per key for callers that read many results at once).
    static std::vector<std::int32_t> deIntValuesForKeys(const std::vector<std::string_view>& keys);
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
    // A dictionary kept encrypted (credentials); nil or anything but a dictionary removes the key.
    static void enSaveForKeyWithDictionary(std::string_view key, const std::optional<nlohmann::json>& dictionary);
    // The stored dictionary; nil when absent or not a dictionary.
    static std::optional<nlohmann::json> deDictionaryForKey(std::string_view key);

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
    // Result names, coverage facts and general helpers (UtilHelpers.cpp)
    //
    // Stateless helpers. The only state they read is in user defaults and the encrypted settings
    // store, afresh on every call. The coverage facts read the stored coverage lookup (plain
    // "SorvinSurportInfo", a second one under "SorvinSurportInfoAgain"); a lookup is usable when a
    // dictionary is stored, an empty one included.
    // ---------------------------------------------------------------------------------------------

    // The result code's name in the chosen language; empty for a code without a name.
    static std::string getTestResultName(std::int32_t code);
    static std::string getTestResultNameByJsonKey(std::string_view key);
    // The encrypted integer under the item key.
    static std::int32_t testResultForTestItem(std::string_view key);
    // The colour of the key's stored code: red for the abnormal codes, green for 1, 11 and 17, grey
    // for the others.
    static host::ui::Color getAppIconColor(std::string_view key);

    // The lookup's "color"; nothing when it is not usable or the colour is empty.
    static std::optional<std::string> getApiColor();
    // The first character, upper-cased, of the lookup's order number, else of the device's model
    // number; nothing when neither is known.
    static std::optional<std::string> getFirstCharOfModelNumber();
    // The sales region from the lookup's order number ("CH", "X/A", "J", "TH", ...); nothing when it
    // cannot be derived.
    static std::optional<std::string> getApiRegionCode();
    // The year of the stored coverage end and purchase dates: "1978" or "1979" as they stand, "other"
    // for any other year; nothing when no date is stored.
    static std::optional<std::string> getApiCoverageDate();
    static std::optional<std::string> getApiPurcharseDate();
    // True when the lookup's capacity does not begin with the phone's storage size (logged).
    static bool isCapacityMisMatchBySorvin();
    // The capacity of the first lookup that mismatches the phone's storage size; nothing otherwise.
    static std::optional<std::string> realCapacityMisMatchBySorvin();
    static bool hasSorvinInfo();
    // Folds the lookup's colour names into the few the report knows (phones before the 11 series).
    static std::string convertSrvColorWith(std::string_view color);
    // Activation-lock state sent by the station (plain "activationLock").
    static bool hasDetectICloundAccount();
    // True when the station reported the activation lock "OFF"; then also clears "HAS_ICLOUD_MANUAL".
    static bool hasLogoutICloundWithSorvin();
    static bool hasCloundAccountWithManual();

    // True for nothing, "", "(null)" and "<null>".
    static bool isEmpty(std::optional<std::string_view> text);
    // True only for nothing and null: an empty dictionary is not empty here.
    static bool isEmptyDictionary(const std::optional<nlohmann::json>& object);
    // The format of an IMEI or serial number, checked wherever the phone's identity is taken (entry,
    // device name, identity URL, station): 11 to 18 ASCII letters and digits.
    static bool isValidIMEI(std::optional<std::string_view> text);
    // True when some element of the array equals the number.
    static bool isObject(const nlohmann::json& number, const nlohmann::json& list);
    // "[" + each model's compact JSON text joined by "," + "]" (null elements are left out).
    template <class Model>
    static std::string arrayToJsonString(const std::vector<std::shared_ptr<Model>>& models)
    {
        std::vector<const JsonModel*> raw;
        raw.reserve(models.size());
        for (const auto& model : models)
            raw.push_back(model.get());
        return arrayToJsonString(raw);
    }
    static std::string arrayToJsonString(const std::vector<const JsonModel*>& models);
    // Pretty-printed JSON text.
    static std::string dictionaryToJson(const nlohmann::json& dictionary);
    // The parsed JSON value; nothing for no text or text that is not JSON.
    static std::optional<nlohmann::json> dictionaryWithJsonString(std::optional<std::string_view> text);
    // The integer values of the text's comma-separated pieces (0 for a piece that is not a number).
    static std::vector<std::int32_t> convertStringToDictionary(std::string_view text);
    // The integer values of the pieces of text that are not pieces of sub, in text's order.
    static std::vector<std::int32_t> getSubtractStringToDictionary(std::string_view text, std::string_view sub);
    // "1,2,3"; empty for no numbers.
    static std::string intArray2NSString(const std::vector<std::int64_t>& numbers);

    // A new UUID as 32 lower-case hexadecimal digits.
    static std::string generateRandomGUID();
    // The digits 1 to 5 in a random order.
    static std::string generateNumberWithRandomAndUnique();
    // Gives the label the text in the system font of that size with the letter spacing, character
    // wrapping and the alignment.
    static void setLetterSpace(host::ui::Label& label, std::string_view content, double space,
                               host::ui::TextAlignment alignment, double fontSize);
    // Text without "<body>", "<div>" and "<p>" as it stands, without attributes; other text through
    // the HTML reader, then in the system font of size 17 throughout. (UtilHtml.cpp)
    static host::ui::AttributedString htmlToAttributeString(std::string_view text);
    // Removes escaped HTML marks ("&lt;p&gt;" ...) from a text.
    static std::optional<std::string> filterHtmlMarkOfString(std::optional<std::string_view> text);
    // The station's prepare-status answer: 1 once the start-up data is loaded, else 2.
    static std::int32_t getPhonePrepareStatus();

    // Milliseconds since 1970 with six fractional digits ("1690000000123.000000").
    static std::string getCurrenTimeStamp();
    // The network time: the "Date" of a web site's reply (kept as plain "NEWCURRENTDATE"), shifted
    // as the servers expect; the last one kept, or now, when the site cannot be reached.
    static std::chrono::system_clock::time_point getInternetDate();
    static std::chrono::system_clock::time_point convertWithResponseDate();
    // "yyyy-MM-dd" of the network time plus 30 days.
    static std::string getDateWithAt30Days();
    // Two "yyyy-MM-dd" days: 1 when the first is earlier, -1 when later, 0 when equal or unreadable.
    static int compareDate(std::string_view first, std::string_view second);
    // "星期天" ... "星期六" of the date in China.
    static std::string weekdayStringFromDate(std::chrono::system_clock::time_point date);
    static bool isFocusShowWithStartRemindTime(std::int64_t startRemindTime);
    static std::int64_t numberOfDaysWithFromDate(std::chrono::system_clock::time_point from,
                                                  std::chrono::system_clock::time_point to);

    // The image drawn at its size times the factor, or at the size (both at scale 1).
    static host::ui::Image scaleImage(const host::ui::Image& image, float scale);
    static host::ui::Image reSizeImage(const host::ui::Image& image, host::ui::Size size);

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
