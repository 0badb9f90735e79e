// Util: result names, coverage facts and general helpers.
#include "app/core/AppleCoverageModel.h"
#include "app/core/JsonModel.h"
#include "app/core/LocalizedText.h"
#include "app/core/Util.h"
#include "app/core/KelvoHardwareInfo.h"
#include "host/crypto/Random.h"
#include "host/device/Handset.h"
#include "host/foundation/AppEnvironment.h"
#include "host/foundation/Bundle.h"
#include "host/foundation/DateFormat.h"
#include "host/foundation/DispatchQueue.h"
#include "host/foundation/Log.h"
#include "host/foundation/Regex.h"
#include "host/foundation/UserDefaults.h"
#include "host/foundation/Uuid.h"
#include "host/foundation/Value.h"
#include "host/graphics/AttributedString.h"
#include "host/graphics/Color.h"
#include "host/graphics/Image.h"
#include "host/graphics/ImageCodec.h"
#include "host/net/HttpClient.h"
#include "host/ui/Label.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <mutex>

namespace {

using nlohmann::json;
using TimePoint = std::chrono::system_clock::time_point;

// Key of the primary stored coverage lookup; the order, color and capacity facts read from it.
constexpr std::string_view kCoverageInfoKey = "SorvinSurportInfo";
// Key of a second stored lookup, consulted only by realCapacityMisMatchBySorvin and hasSorvinInfo
// as a fallback to the primary one.
constexpr std::string_view kCoverageInfoAgainKey = "SorvinSurportInfoAgain";
// Stored activation-lock state: only the exact text "OFF" counts as no account; a missing or any
// other value counts as one being present.
constexpr std::string_view kActivationLockKey = "activationLock";
// Flag cleared to false by hasLogoutICloundWithSorvin once the activation lock reads "OFF".
constexpr std::string_view kManualICloudKey = "HAS_ICLOUD_MANUAL";
// Holds the raw "Date" header of the last successful time request, so later offline calls can
// reuse that time.
constexpr std::string_view kNetworkDateKey = "NEWCURRENTDATE";
// Where the network time is asked for: any web site's home page answers with a "Date" header.
constexpr std::string_view kNetworkTimeUrlSetting = "NetworkTimeURL";
constexpr std::string_view kDefaultNetworkTimeUrl = "https://www.example.com/";

// The stored coverage lookup when it is usable (a dictionary is stored).
std::optional<json> usableLookup(std::string_view key = kCoverageInfoKey)
{
    // A missing key and a stored JSON null both count as unusable, so callers see nullopt in
    // either case.
    auto dict = Util::dicForKey(key);
    if (Util::isEmptyDictionary(dict))
        return std::nullopt;
    return dict;
}

// The lookup's order number when the lookup is usable and maps onto the coverage model.
std::optional<std::string> lookupOrder()
{
    auto lookup = usableLookup();
    if (!lookup)
        return std::nullopt;
    // A lookup that does not map onto the coverage model yields nullopt, not an error, so callers
    // fall back as if nothing were stored.
    auto model = JsonModel::fromJson<AppleCoverageModel>(*lookup);
    if (!model.ok())
        return std::nullopt;
    return (*model)->order();
}

// The phone's storage size as the coverage lookup states it ("128G"); "" when "/var" cannot be
// queried, which then mismatches nothing.
std::string storageCapacityText() { return KelvoHardwareInfo::storageCapacity(); }

// The lookup's capacity when it is not empty and does not begin with the phone's storage size.
std::optional<std::string> mismatchingCapacity(std::string_view key)
{
    auto lookup = usableLookup(key);
    if (!lookup)
        return std::nullopt;
    // A missing "capacity" field and the literal texts "(null)" or "<null>" are all treated as no
    // capacity.
    auto capacity = host::value::stringOf(*lookup, "capacity");
    if (Util::isEmpty(capacity))
        return std::nullopt;
    const std::string device = storageCapacityText();
    // This is a prefix test, so a lookup value of "128GB" still matches a device text of "128G".
    if (capacity->rfind(device, 0) == 0)
        return std::nullopt;
    return capacity;
}

std::optional<std::string> storedYear(std::string_view key)
{
    // Only the first four characters are read as a year; any text shorter than that, or any other
    // year, gives "other".
    auto date = Util::deStringValueForKey(key);
    if (Util::isEmpty(date))
        return std::nullopt;
    const std::string year = date->substr(0, 4);
    if (date->size() >= 4 && (year == "1978" || year == "1979"))
        return year;
    return std::string("other");
}

// An empty suffix always matches.
bool endsWith(std::string_view text, std::string_view suffix)
{
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// Keeps empty pieces and always returns at least one: "" gives {""} and "1,,2" gives {"1","","2"}.
std::vector<std::string> split(std::string_view text, char separator)
{
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (true) {
        std::size_t at = text.find(separator, start);
        pieces.emplace_back(text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
        if (at == std::string_view::npos)
            return pieces;
        start = at + 1;
    }
}

// A text's integer value as the platform reads it: leading blanks, an optional sign, then digits;
// 0 when no digits follow; clamped to 32 bits.
std::int32_t intValueOf(std::string_view text)
{
    // Example: "  -42abc" skips the blanks, reads the sign, stops at 'a' and gives -42.
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        // The running value is capped at INT_MAX+1 so that multiplying by 10 never overflows long
        // long, even for very long digit runs.
        value = value * 10 + (text[i] - '0');
        if (value > static_cast<long long>(INT_MAX) + 1)
            value = static_cast<long long>(INT_MAX) + 1;
    }
    // The cap of INT_MAX+1 lets "-2147483648" reach INT_MIN exactly; "99999999999" clamps to
    // INT_MAX.
    value = negative ? -value : value;
    return static_cast<std::int32_t>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

void replaceAll(std::string& text, std::string_view from, std::string_view to)
{
    std::size_t at = 0;
    while ((at = text.find(from, at)) != std::string::npos) {
        text.replace(at, from.size(), to);
        // Searching resumes after the inserted text, so a replacement that contains `from` is not
        // replaced again.
        at += to.size();
    }
}

// Keeps only the low 32 bits of the 64-bit random value.
std::uint32_t random32() { return static_cast<std::uint32_t>(host::crypto::randomUInt64()); }

// The "Date" header text shifted as the business's servers count time: the day name and the zone
// are dropped, the rest read in the device's zone, then 8 hours and the zone's offset added.
std::optional<TimePoint> convertResponseDate(std::string_view header)
{
    // The core must be non-empty once the leading five characters (day name, comma, space) and the
    // trailing four (space and zone) are cut off.
    if (header.size() <= 9)
        return std::nullopt;
    const std::string_view core = header.substr(5, header.size() - 9);
    constexpr std::string_view kPattern = "dd MMM yyyy HH:mm:ss";
    // An empty zone makes this formatter use the device's zone; both parse the same wall text so
    // their difference is the zone offset.
    host::DateFormat local(kPattern, {}, "en_US");
    host::DateFormat utc(kPattern, "UTC", "en_US");
    auto inZone = local.parse(core);
    auto inUtc = utc.parse(core);
    if (!inZone || !inUtc)
        return std::nullopt;
    const auto zoneOffset = *inUtc - *inZone; // how far the device's zone is ahead of GMT
    return *inZone + std::chrono::seconds(28800) + zoneOffset;
}

TimePoint wallNow() { return host::AppEnvironment::current().clock().wallNow(); }

} // namespace

// ---- Result names ----

std::string Util::getTestResultName(std::int32_t code)
{
    // Each known code is first turned into its source text, then localized once at the end; codes
    // not listed return "" without any localization.
    std::string_view source;
    switch (code) {
    case 1: source = localizableText("正常"); break;
    case 2: case 5: case 6: case 7: case 8: case 9: case 12: case 13: case 14: case 15:
        source = localizableText("异常");
        break;
    case 3: case 4: case 23: source = localizableText("无法检测"); break;
    case 11: source = localizableText("模糊/抖动/有斑"); break;
    case 17: source = localizableText("有斑"); break;
    case 20: source = localizableText("高(80-100)"); break;
    case 21: source = localizableText("中(70-85)"); break;
    case 22: source = localizableText("低(<70)"); break;
    default: return std::string();
    }
    return localizedText(source);
}

// The stored integer under the key picks the name; a missing key takes whatever deIntValueForKey
// returns for it.
std::string Util::getTestResultNameByJsonKey(std::string_view key) { return getTestResultName(deIntValueForKey(key)); }

std::int32_t Util::testResultForTestItem(std::string_view key) { return deIntValueForKey(key); }

host::ui::Color Util::getAppIconColor(std::string_view key)
{
    // The warm red marks the same abnormal codes as getTestResultName; codes 11 and 17 share the
    // green of code 1; every other code, including 3, 4, 20 to 23, is grey.
    switch (deIntValueForKey(key)) {
    case 2: case 5: case 6: case 7: case 8: case 9: case 12: case 13: case 14: case 15:
        return host::ui::Color::fromRgb255(253, 114, 76);
    case 1: case 11: case 17:
        return host::ui::Color::fromRgb255(45, 190, 96);
    default:
        return host::ui::Color::fromRgb255(174, 174, 174);
    }
}

// ---- Coverage and activation-lock facts ----

std::optional<std::string> Util::getApiColor()
{
    // Returns the lookup's "color" text, or nullopt when there is no usable lookup or the field is
    // empty or a null marker.
    auto lookup = usableLookup();
    if (!lookup)
        return std::nullopt;
    auto color = host::value::stringOf(*lookup, "color");
    if (isEmpty(color))
        return std::nullopt;
    return color;
}

std::optional<std::string> Util::getFirstCharOfModelNumber()
{
    // The lookup's order number is preferred; the device's own model number is used only when the
    // order is missing or empty.
    std::optional<std::string> source = lookupOrder();
    if (isEmpty(source))
        source = deviceModelNumber();
    if (!source || source->empty())
        return std::nullopt;
    // Capitalised (first letter upper case, the rest lower), then cut to its first character.
    const unsigned char first = static_cast<unsigned char>((*source)[0]);
    // ASCII letters are upper-cased; a multi-byte UTF-8 character is kept whole, its length read
    // from the lead byte, with continuation bytes treated as length one.
    if (first < 0x80)
        return std::string(1, static_cast<char>(std::toupper(first)));
    // Example: a lead byte of 0xE4 gives 3 bytes; substr clamps if the text is shorter than that.
    std::size_t length = (first >= 0xF0) ? 4 : (first >= 0xE0) ? 3 : (first >= 0xC0) ? 2 : 1;
    return source->substr(0, length);
}

std::optional<std::string> Util::getApiRegionCode()
{
    auto order = lookupOrder();
    if (!order || order->find('/') == std::string::npos)
        return std::nullopt;
    auto parts = split(*order, '/');
    // Exactly one '/' is required; "A/B/C" gives nullopt.
    if (parts.size() != 2)
        return std::nullopt;
    const std::string& first = parts[0];
    const std::string& second = parts[1];
    // Example: "ABX/AB" gives "X/A", "ABX/C" gives "X"; the single letters B, D, F and J are
    // checked before the two-letter rules.
    if (endsWith(first, "X"))
        return second.rfind("A", 0) == 0 ? std::string("X/A") : std::string("X");
    for (std::string_view letter : {"B", "D", "F", "J"})
        if (endsWith(first, letter))
            return std::string(letter);
    if (endsWith(first, "TH"))
        return std::string("TH");
    if (first.size() < 2)
        return first;
    // Example: "MQ2CH" does not end in X, B, D, F, J or TH, so its last two letters "CH" are
    // returned.
    return first.substr(first.size() - 2);
}

std::optional<std::string> Util::getApiCoverageDate() { return storedYear("KEY_COVERAGE_DATE"); }

std::optional<std::string> Util::getApiPurcharseDate() { return storedYear("KEY_PURCHARSE_DATE"); }

bool Util::isCapacityMisMatchBySorvin()
{
    // Only the primary lookup is checked here, unlike realCapacityMisMatchBySorvin.
    auto capacity = mismatchingCapacity(kCoverageInfoKey);
    if (!capacity)
        return false;
    LOG_ERROR("容量误判api:{} \ndevice:{}", *capacity, storageCapacityText());
    return true;
}

std::optional<std::string> Util::realCapacityMisMatchBySorvin()
{
    // The primary lookup's mismatching capacity wins; the second lookup is tried only when the
    // first gives nothing.
    if (auto capacity = mismatchingCapacity(kCoverageInfoKey))
        return capacity;
    return mismatchingCapacity(kCoverageInfoAgainKey);
}

// True when either stored lookup is a usable dictionary.
bool Util::hasSorvinInfo() { return usableLookup(kCoverageInfoKey) || usableLookup(kCoverageInfoAgainKey); }

std::string Util::convertSrvColorWith(std::string_view color)
{
    const std::string identifier = platformIdentifierString();
    // Example: "iPhone12,1" keeps "iPhone12", strips the prefix to "12", and 12 >= 11 returns the
    // color unchanged; "iPhone10,3" and any non-iPhone identifier go on to the folding table.
    if (identifier.rfind("iPhone", 0) == 0) {
        std::string major = identifier.substr(0, identifier.find(','));
        replaceAll(major, "iPhone", "");
        if (intValueOf(major) >= 11)
            return std::string(color);
    }
    // Colors are folded into three families (white, black, pink); a color not listed is returned
    // as given.
    static const std::pair<std::string_view, std::string_view> kFolded[] = {
        {"银色", "白色"}, {"白色", "白色"}, {"深空灰色", "黑色"}, {"深空灰", "黑色"}, {"黑色", "黑色"},
        {"灰色", "黑色"}, {"玫瑰金色", "粉色"}, {"玫瑰金", "粉色"}, {"粉红色", "粉色"}, {"粉色", "粉色"},
    };
    for (const auto& [from, to] : kFolded)
        if (color == from)
            return std::string(to);
    return std::string(color);
}

// True for any value other than "OFF", including when nothing is stored.
bool Util::hasDetectICloundAccount() { return stringValueForKey(kActivationLockKey) != "OFF"; }

bool Util::hasLogoutICloundWithSorvin()
{
    // Only when the lock reads "OFF" is the manual flag reset and true returned; otherwise nothing
    // is written.
    if (stringValueForKey(kActivationLockKey) != "OFF")
        return false;
    saveForKeyWithBoolValue(kManualICloudKey, false);
    return true;
}

bool Util::hasCloundAccountWithManual() { return boolValueForKey(kManualICloudKey); }

// ---- Checks and JSON ----

bool Util::isEmpty(std::optional<std::string_view> text)
{
    // The texts "(null)" and "<null>" count as empty, as well as a missing or zero-length text.
    return !text || text->empty() || *text == "(null)" || *text == "<null>";
}

// Only a missing value or a JSON null counts as empty; an empty object or array does not.
bool Util::isEmptyDictionary(const std::optional<json>& object) { return !object || object->is_null(); }

bool Util::isValidIMEI(std::optional<std::string_view> text)
{
    if (isEmpty(text))
        return false;
    // Any length from 11 to 18 ASCII letters or digits passes; letters are accepted, so this is a
    // format check only.
    if (text->size() < 11 || text->size() > 18)
        return false;
    return std::all_of(text->begin(), text->end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    });
}

bool Util::isObject(const json& number, const json& list)
{
    // Booleans are accepted as the wanted value and compared through their numeric value.
    if (!number.is_number() && !number.is_boolean())
        return false;
    if (!list.is_array())
        return false;
    const double wanted = host::value::doubleOf(number);
    return std::any_of(list.begin(), list.end(), [&](const json& element) {
        // Example: 1 against [1.0, "1"] matches through 1.0; the string element is skipped.
        return host::value::isNumber(element) && host::value::doubleOf(element) == wanted;
    });
}

std::string Util::arrayToJsonString(const std::vector<const JsonModel*>& models)
{
    std::string text = "[";
    bool first = true;
    for (const JsonModel* model : models) {
        // Null entries are skipped without leaving a stray comma; an empty or all-null list gives
        // "[]".
        if (!model)
            continue;
        if (!first)
            text += ",";
        text += model->toJsonString();
        first = false;
    }
    return text + "]";
}

std::string Util::dictionaryToJson(const json& dictionary)
{
    // Indented by two spaces, non-ASCII characters kept as they are, and invalid UTF-8 replaced
    // instead of throwing.
    return dictionary.dump(2, ' ', false, json::error_handler_t::replace);
}

std::optional<json> Util::dictionaryWithJsonString(std::optional<std::string_view> text)
{
    if (!text)
        return std::nullopt;
    // Parsing with exceptions off marks bad input as discarded; an empty text fails this way,
    // while "null" parses to a JSON null that is returned.
    auto parsed = json::parse(text->begin(), text->end(), nullptr, false);
    if (parsed.is_discarded())
        return std::nullopt;
    return parsed;
}

std::vector<std::int32_t> Util::convertStringToDictionary(std::string_view text)
{
    std::vector<std::int32_t> values;
    for (const auto& piece : split(text, ','))
        values.push_back(intValueOf(piece));
    return values;
}

std::vector<std::int32_t> Util::getSubtractStringToDictionary(std::string_view text, std::string_view sub)
{
    const auto removed = split(sub, ',');
    std::vector<std::int32_t> values;
    for (const auto& piece : split(text, ','))
        if (std::find(removed.begin(), removed.end(), piece) == removed.end())
            values.push_back(intValueOf(piece));
    return values;
}

std::string Util::intArray2NSString(const std::vector<std::int64_t>& numbers)
{
    std::string text;
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        if (i)
            text += ",";
        // Each number is truncated to 32 bits before printing.
        text += std::to_string(static_cast<std::int32_t>(numbers[i]));
    }
    return text;
}

// ---- Texts and identifiers ----

std::string Util::generateRandomGUID()
{
    std::string text;
    // Dropping the four dashes of the standard UUID text leaves 32 lower-case hexadecimal
    // characters.
    for (char c : host::Uuid::generateString())
        if (c != '-')
            text.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    return text;
}

std::string Util::generateNumberWithRandomAndUnique()
{
    std::string digits = "12345";
    std::string result;
    while (!digits.empty()) {
        // Each pick removes the digit, so the result is the five digits 1 to 5 each once in random
        // order, for example "31524".
        const std::size_t at = random32() % digits.size();
        result.push_back(digits[at]);
        digits.erase(at, 1);
    }
    return result;
}

void Util::setLetterSpace(host::ui::Label& label, std::string_view content, double space,
                          host::ui::TextAlignment alignment, double fontSize)
{
    host::ui::ParagraphStyle paragraph;
    // Character wrapping breaks a long line at any character rather than at word boundaries.
    paragraph.lineBreakMode = host::ui::LineBreakMode::CharWrapping;
    paragraph.alignment = alignment;
    host::ui::TextAttributes attributes;
    attributes.font = host::ui::Font::system(fontSize);
    // The kern value adds this much extra space between every pair of characters.
    attributes.kern = space;
    attributes.paragraphStyle = paragraph;
    label.setAttributedText(host::ui::AttributedString(std::string(content), attributes));
}

std::optional<std::string> Util::filterHtmlMarkOfString(std::optional<std::string_view> text)
{
    if (!text)
        return std::nullopt;
    std::string result(*text);
    // Closing paragraph marks are dropped first and escaped "&gt;" restored before the generic
    // pass below.
    replaceAll(result, "&lt;/p&gt;", "");
    replaceAll(result, "&amp;gt;", ">");
    std::size_t marks = 0;
    // Counting the marks first bounds the removal loop to one pass per mark.
    for (std::size_t at = result.find("&lt;"); at != std::string::npos; at = result.find("&lt;", at + 4))
        ++marks;
    for (std::size_t i = 0; i < marks; ++i) {
        const std::size_t open = result.find("&lt;");
        if (open == std::string::npos)
            break;
        const std::size_t close = result.find("&gt;", open);
        // An opening mark that is never closed is left as it stands.
        if (close == std::string::npos)
            break;
        // Example: "&lt;p&gt;Hi" loses the span from "&lt;" through "&gt;" and leaves "Hi".
        result.erase(open, close + 4 - open);
    }
    replaceAll(result, "&amp;nbsp;", "");
    replaceAll(result, "\t", "");
    replaceAll(result, "\n", "");
    return result;
}

std::int32_t Util::getPhonePrepareStatus()
{
    // 1 only when the flag is stored and true; 2 when it is missing or false.
    return hasKeyInUserDefaults("is_init_data_loaded") && boolValueForKey("is_init_data_loaded") ? 1 : 2;
}

// ---- Dates ----

std::string Util::getCurrenTimeStamp()
{
    // Milliseconds since the epoch with six decimals; 1.5 seconds gives "1500.000000".
    return fmt::format("{:.6f}", host::AppEnvironment::current().clock().secondsSince1970() * 1000.0);
}

TimePoint Util::convertWithResponseDate()
{
    auto stored = stringValueForKey(kNetworkDateKey);
    // With no stored header, or one that does not parse, the device's wall clock is returned.
    if (isEmpty(stored))
        return wallNow();
    return convertResponseDate(*stored).value_or(wallNow());
}

TimePoint Util::getInternetDate()
{
    struct Outcome {
        std::mutex mutex;
        std::optional<std::string> date;
        bool failed = true;
    };
    // Result and semaphore are shared pointers so the reply callback can still write to them after
    // a timed-out caller has returned.
    auto outcome = std::make_shared<Outcome>();
    auto done = std::make_shared<host::DispatchSemaphore>(0);

    host::net::HttpRequest request("GET", host::Bundle::main().settingString(kNetworkTimeUrlSetting, kDefaultNetworkTimeUrl));
    // The request gives up after 2 seconds while the caller waits up to 3, so a reply normally
    // arrives before the wait ends.
    request.timeout = host::Seconds(2);
    request.headers.set("Cache-Control", "no-cache");
    // The reply comes on a queue of its own: the caller waits here, possibly on the main thread.
    auto queue = host::DispatchQueue::createSerial("network-time");
    host::net::HttpClient::shared().send(std::move(request), queue, [outcome, done](const host::net::HttpResponse& reply) {
        {
            std::lock_guard lock(outcome->mutex);
            // A transport error or no reply marks failure even when a "Date" header is present.
            outcome->failed = reply.error.has_value() || !reply.hasReply();
            outcome->date = reply.headers.get("Date");
        }
        done->signal();
    });
    // On timeout or failure the last stored header, or else the wall clock, is used.
    if (!done->wait(host::Seconds(3)))
        return convertWithResponseDate();
    std::lock_guard lock(outcome->mutex);
    if (outcome->failed || !outcome->date)
        return convertWithResponseDate();
    // Only the raw header is stored; it is converted again on each later use.
    saveForKeyWithStringValue(kNetworkDateKey, *outcome->date);
    return convertResponseDate(*outcome->date).value_or(wallNow());
}

std::string Util::getDateWithAt30Days()
{
    // 2592000 seconds is 30 days, added to the network time before formatting as a date.
    return host::DateFormat::formatTime(getInternetDate() + std::chrono::seconds(2592000), "yyyy-MM-dd");
}

int Util::compareDate(std::string_view first, std::string_view second)
{
    auto a = host::DateFormat::parseTime(first, "yyyy-MM-dd");
    auto b = host::DateFormat::parseTime(second, "yyyy-MM-dd");
    // Unparseable or equal dates give 0; otherwise 1 when the first is earlier, -1 when it is
    // later: "2020-01-01" versus "2020-02-01" gives 1.
    if (!a || !b || *a == *b)
        return 0;
    return *a < *b ? 1 : -1;
}

std::string Util::weekdayStringFromDate(TimePoint date)
{
    static const std::pair<std::string_view, std::string_view> kDays[] = {
        {"Sunday", "星期天"}, {"Monday", "星期一"}, {"Tuesday", "星期二"}, {"Wednesday", "星期三"},
        {"Thursday", "星期四"}, {"Friday", "星期五"}, {"Saturday", "星期六"},
    };
    // The weekday is taken in the Asia/Shanghai zone, so a point near midnight can differ from the
    // device's own day.
    const std::string name = host::DateFormat::formatTime(date, "EEEE", "Asia/Shanghai");
    for (const auto& [english, chinese] : kDays)
        if (name == english)
            return std::string(chinese);
    // Any name not in the table gives an empty text.
    return std::string();
}

bool Util::isFocusShowWithStartRemindTime(std::int64_t startRemindTime)
{
    const auto nowMs = std::chrono::duration_cast<std::chrono::milliseconds>(wallNow().time_since_epoch()).count();
    // True while the current time in milliseconds since the epoch is below startRemindTime plus
    // 604800.
    return nowMs < startRemindTime + 604800;
}

std::int64_t Util::numberOfDaysWithFromDate(TimePoint from, TimePoint to)
{
    // Whole days, truncated toward zero: 36 hours gives 1 and minus 36 hours gives -1.
    return std::chrono::duration_cast<std::chrono::duration<std::int64_t, std::ratio<86400>>>(to - from).count();
}

// ---- Images ----

host::ui::Image Util::scaleImage(const host::ui::Image& image, float scale)
{
    // Point size times scale, rounded, at least 1: 100x50 points at 0.333 gives 33x17.
    const int width = std::max(1, static_cast<int>(std::lround(image.pointWidth() * scale)));
    const int height = std::max(1, static_cast<int>(std::lround(image.pointHeight() * scale)));
    return host::ui::scaledImage(image, width, height, host::ui::Interpolation::Smooth, 1.0);
}

host::ui::Image Util::reSizeImage(const host::ui::Image& image, host::ui::Size size)
{
    // The target size is rounded and held to at least one pixel on each side; the aspect ratio is
    // not preserved.
    const int width = std::max(1, static_cast<int>(std::lround(size.width)));
    const int height = std::max(1, static_cast<int>(std::lround(size.height)));
    return host::ui::scaledImage(image, width, height, host::ui::Interpolation::Smooth, 1.0);
}
