/*
 * Reads handset profiles from JSON into HandsetProfile, always as an overlay: each reader assigns
 * only the keys that are present, and unknown keys are refused with the list of known ones. Every
 * failure is thrown as a ProfileError that carries a dotted path such as "screen.deadZones[1][2]".
 * overlayParsed catches these errors and works on a copy, so a failed overlay leaves the target
 * untouched. parse starts from a default profile and overlay from the current one. load first
 * follows a chain of "base" files and then overlays each file's own keys. parseLocation and
 * parseHeading read a single location or heading.
 */
#include "host/device/HandsetProfile.h"

#include "host/foundation/FileManager.h"
#include "host/foundation/TextEncoding.h"

#include <arpa/inet.h>

#include <cmath>
#include <limits>
#include <set>

namespace host::device {

namespace {

using OJson = nlohmann::ordered_json;

// Thrown inside the reader only; parse() and overlay() turn it into an Error.
struct ProfileError {
    // The dotted path of the offending value, built from join and the index suffixes as the
    // readers descend.
    std::string field;
    std::string message;
};

// Aborts the whole read. Only overlayParsed, parseLocation and parseHeading catch the error and
// turn it into an Error.
[[noreturn]] void fail(const std::string& field, std::string message)
{
    throw ProfileError{field, std::move(message)};
}

std::string join(const std::string& path, std::string_view key)
{
    // At the root the path is empty, so the key stands alone: join("", "screen") gives "screen",
    // and join("screen", "scale") gives "screen.scale".
    return path.empty() ? std::string(key) : path + "." + std::string(key);
}

std::string describe(const OJson& v)
{
    // A dump longer than 60 characters keeps its first 57 and gains "...", so a value of 80
    // characters shows as 60.
    std::string text = v.dump();
    if (text.size() > 60)
        text = text.substr(0, 57) + "...";
    return text;
}

const char* typeName(const OJson& v)
{
    // The default case covers the three number kinds (integer, unsigned and float), so all of them
    // are reported as "a number".
    switch (v.type()) {
    case OJson::value_t::null: return "null";
    case OJson::value_t::boolean: return "a boolean";
    case OJson::value_t::string: return "a text";
    case OJson::value_t::array: return "an array";
    case OJson::value_t::object: return "an object";
    case OJson::value_t::binary: return "binary data";
    case OJson::value_t::discarded: return "nothing";
    default: return "a number";
    }
}

[[noreturn]] void wrongType(const OJson& v, const std::string& field, std::string_view expected)
{
    // Builds messages such as: expected a number, got a text "abc". The message joins the expected
    // kind, the actual kind and the shortened value.
    fail(field, "expected " + std::string(expected) + ", got " + typeName(v) + " " + describe(v));
}

// Checks that v is an object whose keys are all known.
void expectObject(const OJson& v, const std::string& path, std::initializer_list<std::string_view> known)
{
    // The root object has an empty path, so a wrong type there is reported under "profile".
    if (!v.is_object())
        wrongType(v, path.empty() ? "profile" : path, "an object");
    // Each key is matched against the allowed names in turn. The first unknown key aborts the
    // read, and its message lists every name allowed at that level, in the order given.
    for (const auto& [key, value] : v.items()) {
        bool found = false;
        for (auto k : known)
            if (k == key)
                found = true;
        if (!found) {
            std::string list;
            for (auto k : known)
                list += (list.empty() ? "" : ", ") + std::string(k);
            fail(join(path, key), "unknown field (known here: " + list + ")");
        }
    }
}

template <class F>
void field(const OJson& obj, const std::string& path, std::string_view key, F&& read)
{
    // A missing key leaves the target as it was, which is what makes every read an overlay. The
    // reader receives the key's full path for its own messages.
    auto it = obj.find(std::string(key));
    if (it != obj.end()) {
        const std::string fieldPath = join(path, key);
        read(*it, fieldPath);
    }
}

bool readBool(const OJson& v, const std::string& path)
{
    if (!v.is_boolean())
        wrongType(v, path, "true or false");
    return v.get<bool>();
}

double readNumber(const OJson& v, const std::string& path, double min = -std::numeric_limits<double>::infinity(),
                  double max = std::numeric_limits<double>::infinity())
{
    // Every JSON number kind is accepted and read as a double. Values that are not finite are
    // refused even when both bounds are infinite.
    if (!v.is_number())
        wrongType(v, path, "a number");
    double d = v.get<double>();
    if (!std::isfinite(d) || d < min || d > max) {
        std::string range;
        // The message names only the finite bounds. readNumber(v, p, 0) on -2 says "at least 0",
        // and readNumber(v, p, 0, 1) on 1.5 says "between 0 and 1".
        if (std::isfinite(min) && std::isfinite(max))
            range = "between " + OJson(min).dump() + " and " + OJson(max).dump();
        else if (std::isfinite(min))
            range = "at least " + OJson(min).dump();
        else
            range = "at most " + OJson(max).dump();
        fail(path, "expected a number " + range + ", got " + describe(v));
    }
    return d;
}

double readPositive(const OJson& v, const std::string& path)
{
    // Applies only readNumber's finiteness check and then its own, so 0.5 passes while 0 and -3
    // fail with "greater than 0".
    double d = readNumber(v, path);
    if (d <= 0)
        fail(path, "expected a number greater than 0, got " + describe(v));
    return d;
}

std::int64_t readInt(const OJson& v, const std::string& path, std::int64_t min, std::int64_t max)
{
    // The JSON library keeps integers as signed or unsigned; a float such as 2.0 is refused as not
    // a whole number.
    if (!v.is_number_integer() && !v.is_number_unsigned())
        wrongType(v, path, "a whole number");
    // An unsigned value above max is refused before the cast, because a value beyond the int64
    // range would turn negative in the cast and could then pass the range check.
    if (v.is_number_unsigned() && v.get<std::uint64_t>() > static_cast<std::uint64_t>(max))
        fail(path, "expected a whole number between " + std::to_string(min) + " and " + std::to_string(max) +
                       ", got " + describe(v));
    // For example, a noiseSeed of 4294967295 arrives as unsigned, is not above 0xFFFFFFFF, and
    // comes back as the same int64.
    std::int64_t i = v.is_number_unsigned() ? static_cast<std::int64_t>(v.get<std::uint64_t>()) : v.get<std::int64_t>();
    if (i < min || i > max)
        fail(path, "expected a whole number between " + std::to_string(min) + " and " + std::to_string(max) +
                       ", got " + describe(v));
    return i;
}

std::uint64_t readUnsigned(const OJson& v, const std::string& path)
{
    // Negative integers fall through to the type error, whose message states "at least 0".
    if (v.is_number_unsigned())
        return v.get<std::uint64_t>();
    if (v.is_number_integer() && v.get<std::int64_t>() >= 0)
        return static_cast<std::uint64_t>(v.get<std::int64_t>());
    wrongType(v, path, "a whole number of at least 0");
}

std::string readString(const OJson& v, const std::string& path)
{
    if (!v.is_string())
        wrongType(v, path, "a text");
    return v.get<std::string>();
}

std::optional<std::string> readOptString(const OJson& v, const std::string& path)
{
    if (v.is_null())
        return std::nullopt;
    if (!v.is_string())
        wrongType(v, path, "a text or null");
    return v.get<std::string>();
}

std::vector<std::string> readStrings(const OJson& v, const std::string& path)
{
    if (!v.is_array())
        wrongType(v, path, "an array of texts");
    std::vector<std::string> out;
    // Each element path gets an index suffix, so a number at position 2 of "fonts" is reported as
    // "fonts[2]".
    for (std::size_t i = 0; i < v.size(); ++i)
        out.push_back(readString(v[i], path + "[" + std::to_string(i) + "]"));
    return out;
}

Size readSize(const OJson& v, const std::string& path)
{
    // Exactly two elements, each strictly positive: [390, 844] passes, while [390, 0] fails at
    // "[1]".
    if (!v.is_array() || v.size() != 2)
        wrongType(v, path, "[width, height]");
    return Size{readPositive(v[0], path + "[0]"), readPositive(v[1], path + "[1]")};
}

Vector3 readVector(const OJson& v, const std::string& path)
{
    if (!v.is_array() || v.size() != 3)
        wrongType(v, path, "[x, y, z]");
    return Vector3{readNumber(v[0], path + "[0]"), readNumber(v[1], path + "[1]"), readNumber(v[2], path + "[2]")};
}

Seconds readSeconds(const OJson& v, const std::string& path)
{
    // Seconds may be 0 or more and have no upper bound. Callers that need a strictly positive
    // interval check that themselves.
    return Seconds(readNumber(v, path, 0));
}

bool isIPv4(const std::string& text)
{
    // inet_pton returns 1 only for a valid address of the family, so 0 (malformed) and -1 (bad
    // family) both count as invalid.
    in_addr a{};
    return inet_pton(AF_INET, text.c_str(), &a) == 1;
}

bool isIPv6(const std::string& text)
{
    in6_addr a{};
    return inet_pton(AF_INET6, text.c_str(), &a) == 1;
}

std::string readIPv4(const OJson& v, const std::string& path)
{
    std::string s = readString(v, path);
    if (!isIPv4(s))
        fail(path, "expected an IPv4 address in dotted form, got " + describe(v));
    return s;
}

// An absolute path as the phone sees it, with no "." or ".." parts (it is mapped into the container).
std::string readPhonePath(const OJson& v, const std::string& path)
{
    // The path is iterated component by component, so "/var/../etc" fails at its ".." part while
    // "/var/..x" passes; a text without a leading slash fails first.
    std::string s = readString(v, path);
    if (s.empty() || s[0] != '/')
        fail(path, "expected an absolute path, got " + describe(v));
    for (const auto& part : std::filesystem::path(s))
        if (part == ".." || part == ".")
            fail(path, "a path may not contain \".\" or \"..\", got " + describe(v));
    return s;
}

// Scalars and plain structures as they come (device information, gestalt answers, sysctl values).
nlohmann::json toJson(const OJson& v) { return nlohmann::json::parse(v.dump()); }

std::vector<std::uint8_t> readHex(const OJson& v, const std::string& path)
{
    std::string s = readString(v, path);
    // Spaces may separate the digits anywhere, because they are removed before pairing. The count
    // is checked after that, so "abc" fails before any digit is converted.
    std::string digits;
    for (char c : s)
        if (c != ' ')
            digits += c;
    if (digits.size() % 2 != 0)
        fail(path, "expected an even number of hexadecimal digits, got " + describe(v));
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i < digits.size(); i += 2) {
        auto nibble = [&](char c) -> int {
            const int digit = TextEncoding::hexDigitValue(c);
            if (digit < 0)
                fail(path, "expected hexadecimal digits, got " + describe(v));
            return digit;
        };
        // Within each pair the first digit is the high nibble, so the digits "1f" give 1*16+15 =
        // 31. A character that is not a hex digit fails at its pair.
        out.push_back(static_cast<std::uint8_t>(nibble(digits[i]) * 16 + nibble(digits[i + 1])));
    }
    return out;
}

// Registry property values: JSON booleans, numbers, texts, arrays and objects (dictionaries) map onto
// their kinds; {"$data": "hex"}, {"$text": "bytes"}, {"$set": [...]}, {"$dict": {...}} and
// {"$unknown": null} give the kinds JSON lacks.
RegistryValue readRegistryValue(const OJson& v, const std::string& path)
{
    switch (v.type()) {
    case OJson::value_t::boolean: return RegistryValue::boolean(v.get<bool>());
    case OJson::value_t::number_integer: return RegistryValue::integer(v.get<std::int64_t>());
    case OJson::value_t::number_unsigned: {
        auto u = v.get<std::uint64_t>();
        // Unsigned values above the int64 range become reals instead of wrapping, so
        // 18446744073709551615 is stored as a double.
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return RegistryValue::real(static_cast<double>(u));
        return RegistryValue::integer(static_cast<std::int64_t>(u));
    }
    case OJson::value_t::number_float: return RegistryValue::real(v.get<double>());
    case OJson::value_t::string: return RegistryValue::string(v.get<std::string>());
    case OJson::value_t::array: {
        std::vector<RegistryValue> elements;
        for (std::size_t i = 0; i < v.size(); ++i)
            elements.push_back(readRegistryValue(v[i], path + "[" + std::to_string(i) + "]"));
        return RegistryValue::array(std::move(elements));
    }
    case OJson::value_t::object: {
        // A tag is recognised only as a one-key object whose key starts with "$". An object with a
        // "$" key plus others, or with plain keys, is read as an ordinary dictionary.
        if (v.size() == 1 && v.begin().key().starts_with("$")) {
            const std::string& tag = v.begin().key();
            const OJson& inner = v.begin().value();
            std::string innerPath = join(path, tag);
            if (tag == "$data")
                return RegistryValue::data(readHex(inner, innerPath));
            if (tag == "$text") {
                std::string bytes = readString(inner, innerPath);
                // $text copies the string's bytes without any decoding, so {"$text": "ab"} gives
                // two bytes.
                return RegistryValue::data(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
            }
            if (tag == "$set") {
                if (!inner.is_array())
                    wrongType(inner, innerPath, "an array");
                std::vector<RegistryValue> elements;
                for (std::size_t i = 0; i < inner.size(); ++i)
                    elements.push_back(readRegistryValue(inner[i], innerPath + "[" + std::to_string(i) + "]"));
                return RegistryValue::set(std::move(elements));
            }
            if (tag == "$dict") {
                if (!inner.is_object())
                    wrongType(inner, innerPath, "an object");
                // Keys and values go into two parallel vectors in document order, which
                // ordered_json preserves.
                std::vector<std::string> keys;
                std::vector<RegistryValue> values;
                for (const auto& [k, item] : inner.items()) {
                    keys.push_back(k);
                    values.push_back(readRegistryValue(item, join(innerPath, k)));
                }
                return RegistryValue::dictionary(std::move(keys), std::move(values));
            }
            if (tag == "$unknown")
                return RegistryValue::unknown();
            // Any other "$" key in a one-key object is refused rather than read as a dictionary,
            // so a misspelt tag fails loudly.
            fail(innerPath, "unknown value tag (known: $data, $text, $set, $dict, $unknown)");
        }
        std::vector<std::string> keys;
        std::vector<RegistryValue> values;
        for (const auto& [k, item] : v.items()) {
            keys.push_back(k);
            values.push_back(readRegistryValue(item, join(path, k)));
        }
        return RegistryValue::dictionary(std::move(keys), std::move(values));
    }
    // Null and the remaining value kinds (binary and discarded) end up here and are refused.
    default: fail(path, "a registry property cannot be null");
    }
}

std::shared_ptr<const RegistryEntry> readRegistryEntry(const OJson& v, const std::string& path, int depth)
{
    // The root is depth 0 and each children level adds one, so an entry at depth 65 fails instead
    // of recursing further.
    if (depth > 64)
        fail(path, "the registry is nested more than 64 levels deep");
    expectObject(v, path, {"name", "properties", "propertiesReadable", "childrenReadable", "children"});
    auto entry = std::make_shared<RegistryEntry>();
    // The name defaults to "Root" when the key is absent. It is read as an optional text, so an
    // explicit null leaves the entry without a name.
    entry->name = std::string("Root");
    field(v, path, "name", [&](const OJson& x, const std::string& p) { entry->name = readOptString(x, p); });
    field(v, path, "properties", [&](const OJson& x, const std::string& p) {
        // Usually a dictionary; any other value stands for a registry that hands out a properties
        // object of the wrong kind, which its readers must survive.
        entry->properties = readRegistryValue(x, p);
    });
    field(v, path, "propertiesReadable",
          [&](const OJson& x, const std::string& p) { entry->propertiesReadable = readBool(x, p); });
    field(v, path, "childrenReadable",
          [&](const OJson& x, const std::string& p) { entry->childrenReadable = readBool(x, p); });
    field(v, path, "children", [&](const OJson& x, const std::string& p) {
        // Children are appended in order, each one level deeper, with paths such as
        // "registry.children[0].children[2]".
        if (!x.is_array())
            wrongType(x, p, "an array of entries");
        for (std::size_t i = 0; i < x.size(); ++i)
            entry->children.push_back(readRegistryEntry(x[i], p + "[" + std::to_string(i) + "]", depth + 1));
    });
    return entry;
}

// A map of named values where null removes a name.
template <class T, class ReadValue>
void mergeNamed(std::map<std::string, T, std::less<>>& target, const OJson& v, const std::string& path, ReadValue read)
{
    // Merges into the existing map: a null value erases the name, any other value replaces or adds
    // it, and names absent from the patch keep their values.
    if (!v.is_object())
        wrongType(v, path, "an object");
    for (const auto& [key, item] : v.items()) {
        if (item.is_null())
            target.erase(key);
        else
            target[key] = read(item, join(path, key));
    }
}

nlohmann::json readScalar(const OJson& v, const std::string& path)
{
    // Only scalars may be device-information values; they are converted to the plain json type
    // through toJson.
    if (!(v.is_string() || v.is_number() || v.is_boolean()))
        wrongType(v, path, "a text, number or boolean");
    return toJson(v);
}

void readIdentity(Identity& id, const OJson& v, const std::string& path)
{
    // Every identity key is optional. imei, serialNumber, udid and vendorIdentifier are optional
    // texts, so null clears them.
    expectObject(v, path, {"modelIdentifier", "marketingName", "model", "systemName", "systemVersion", "idiom",
                           "deviceName", "imei", "serialNumber", "udid", "vendorIdentifier", "preferredLanguages",
                           "region"});
    field(v, path, "modelIdentifier", [&](auto& x, auto& p) { id.modelIdentifier = readString(x, p); });
    field(v, path, "marketingName", [&](auto& x, auto& p) { id.marketingName = readString(x, p); });
    field(v, path, "model", [&](auto& x, auto& p) { id.model = readString(x, p); });
    field(v, path, "systemName", [&](auto& x, auto& p) { id.systemName = readString(x, p); });
    field(v, path, "systemVersion", [&](auto& x, auto& p) {
        std::string s = readString(x, p);
        // A version must start and end with a digit and may not have two dots in a row: "16.5" and
        // "17.0.1" pass, while "16.", ".5", "16..5" and "16a" fail. At index 0 s[i-1] is never
        // read, because the first character is already known to be a digit.
        bool ok = !s.empty() && std::isdigit(static_cast<unsigned char>(s.front())) &&
                  std::isdigit(static_cast<unsigned char>(s.back()));
        for (std::size_t i = 0; ok && i < s.size(); ++i)
            ok = std::isdigit(static_cast<unsigned char>(s[i])) || (s[i] == '.' && s[i - 1] != '.');
        if (!ok)
            fail(p, "expected a version such as \"16.5\", got " + describe(x));
        id.systemVersion = s;
    });
    field(v, path, "idiom", [&](auto& x, auto& p) {
        std::string s = readString(x, p);
        if (s == "phone")
            id.idiom = Idiom::Phone;
        else if (s == "pad")
            id.idiom = Idiom::Pad;
        else
            fail(p, "expected \"phone\" or \"pad\", got " + describe(x));
    });
    field(v, path, "deviceName", [&](auto& x, auto& p) { id.deviceName = readString(x, p); });
    field(v, path, "imei", [&](auto& x, auto& p) { id.imei = readOptString(x, p); });
    field(v, path, "serialNumber", [&](auto& x, auto& p) { id.serialNumber = readOptString(x, p); });
    field(v, path, "udid", [&](auto& x, auto& p) { id.udid = readOptString(x, p); });
    field(v, path, "vendorIdentifier", [&](auto& x, auto& p) { id.vendorIdentifier = readOptString(x, p); });
    field(v, path, "preferredLanguages", [&](auto& x, auto& p) { id.preferredLanguages = readStrings(x, p); });
    field(v, path, "region", [&](auto& x, auto& p) {
        std::string s = readString(x, p);
        // Exactly two uppercase letters are needed: "GB" passes, while "gb" and "GBR" fail.
        if (s.size() != 2 || !std::isupper(static_cast<unsigned char>(s[0])) ||
            !std::isupper(static_cast<unsigned char>(s[1])))
            fail(p, "expected a country code such as \"GB\", got " + describe(x));
        id.region = s;
    });
}

void readDeviceInfo(DeviceInformation& info, const OJson& v, const std::string& path)
{
    expectObject(v, path, {"respondsTo", "values"});
    field(v, path, "respondsTo", [&](auto& x, auto& p) {
        // Both flags are reset first, so the list replaces the earlier answer instead of adding to
        // it. An empty list makes neither name respond.
        info.respondsToPublicName = false;
        info.respondsToPrivateName = false;
        auto names = readStrings(x, p);
        for (std::size_t i = 0; i < names.size(); ++i) {
            // Only the two selector names are accepted; any other entry fails at its own index.
            if (names[i] == "deviceInfoForKey:")
                info.respondsToPublicName = true;
            else if (names[i] == "_deviceInfoForKey:")
                info.respondsToPrivateName = true;
            else
                fail(p + "[" + std::to_string(i) + "]",
                     "expected \"deviceInfoForKey:\" or \"_deviceInfoForKey:\", got \"" + names[i] + "\"");
        }
    });
    field(v, path, "values", [&](auto& x, auto& p) { mergeNamed(info.values, x, p, readScalar); });
}

FileSystemStats readFileSystem(const OJson& v, const std::string& path)
{
    expectObject(v, path, {"blockSize", "blocks", "freeBlocks"});
    // fs starts from defaults, and mergeNamed stores the result under its mount. A file system
    // named in a patch is therefore rebuilt from the keys given, not merged with its old counts.
    FileSystemStats fs;
    field(v, path, "blockSize", [&](auto& x, auto& p) {
        fs.blockSize = readUnsigned(x, p);
        if (fs.blockSize == 0)
            fail(p, "expected a block size greater than 0");
    });
    field(v, path, "blocks", [&](auto& x, auto& p) { fs.blocks = readUnsigned(x, p); });
    field(v, path, "freeBlocks", [&](auto& x, auto& p) { fs.freeBlocks = readUnsigned(x, p); });
    // Checked once all three keys are read: blocks 100 with freeBlocks 120 fails.
    if (fs.freeBlocks > fs.blocks)
        fail(join(path, "freeBlocks"), "more free blocks than blocks");
    // The product blockSize times blocks must fit in 64 bits. Dividing the maximum by blocks tests
    // this without overflowing, and the blocks != 0 guard avoids a division by zero.
    if (fs.blocks != 0 && fs.blockSize > std::numeric_limits<std::uint64_t>::max() / fs.blocks)
        fail(join(path, "blocks"), "the file system's size does not fit in 64 bits");
    return fs;
}

void readScreen(Screen& s, const OJson& v, const std::string& path)
{
    expectObject(v, path, {"points", "scale", "nativePixels", "nativeScale", "currentMode", "brightness", "forceTouch",
                           "statusBarHeight", "safeAreaInsets", "deadZones"});
    // Whether the geometry is named is decided before reading it. The derived values are then
    // recomputed from the merged points and scale even when the patch gives only one of them.
    bool geometry = v.contains("points") || v.contains("scale");
    field(v, path, "points", [&](auto& x, auto& p) { s.points = readSize(x, p); });
    field(v, path, "scale", [&](auto& x, auto& p) { s.scale = readPositive(x, p); });
    if (geometry) {
        // Derived values follow the geometry unless given.
        s.nativePixels = Size{s.points.width * s.scale, s.points.height * s.scale};
        s.nativeScale = s.scale;
        s.currentMode = s.nativePixels;
    }
    field(v, path, "nativePixels", [&](auto& x, auto& p) {
        s.nativePixels = readSize(x, p);
        // The current mode follows the given native pixels only when the patch has no currentMode.
        // Otherwise the currentMode key read below sets it.
        if (!v.contains("currentMode"))
            s.currentMode = s.nativePixels;
    });
    field(v, path, "nativeScale", [&](auto& x, auto& p) { s.nativeScale = readPositive(x, p); });
    field(v, path, "currentMode", [&](auto& x, auto& p) { s.currentMode = readSize(x, p); });
    field(v, path, "brightness", [&](auto& x, auto& p) { s.brightness = readNumber(x, p, 0, 1); });
    field(v, path, "forceTouch", [&](auto& x, auto& p) { s.forceTouch = readBool(x, p); });
    field(v, path, "statusBarHeight", [&](auto& x, auto& p) { s.statusBarHeight = readNumber(x, p, 0, 200); });
    field(v, path, "safeAreaInsets", [&](auto& x, auto& p) {
        // The insets must be a four-element array in the order top, left, bottom, right, each from
        // 0 to 200.
        if (!x.is_array() || x.size() != 4)
            wrongType(x, p, "[top, left, bottom, right]");
        s.safeAreaTop = readNumber(x[0], p + "[0]", 0, 200);
        s.safeAreaLeft = readNumber(x[1], p + "[1]", 0, 200);
        s.safeAreaBottom = readNumber(x[2], p + "[2]", 0, 200);
        s.safeAreaRight = readNumber(x[3], p + "[3]", 0, 200);
    });
    field(v, path, "deadZones", [&](auto& x, auto& p) {
        if (!x.is_array())
            wrongType(x, p, "an array of [x, y, width, height]");
        // A given list replaces the old dead zones. x and y may go down to -10000, while width and
        // height stay from 0 to 10000.
        std::vector<std::array<double, 4>> zones;
        for (std::size_t i = 0; i < x.size(); ++i) {
            const std::string zp = p + "[" + std::to_string(i) + "]";
            if (!x[i].is_array() || x[i].size() != 4)
                wrongType(x[i], zp, "[x, y, width, height]");
            zones.push_back({readNumber(x[i][0], zp + "[0]", -10000, 10000), readNumber(x[i][1], zp + "[1]", -10000, 10000),
                             readNumber(x[i][2], zp + "[2]", 0, 10000), readNumber(x[i][3], zp + "[3]", 0, 10000)});
        }
        s.deadZones = std::move(zones);
    });
}

void readBattery(Battery& b, const OJson& v, const std::string& path)
{
    expectObject(v, path, {"state", "level", "portBroken"});
    field(v, path, "state", [&](auto& x, auto& p) {
        // The state is either one of four names or a whole number from 0 to 3. The number is cast
        // directly to BatteryState.
        if (x.is_string()) {
            static const std::map<std::string, BatteryState> names{{"unknown", BatteryState::Unknown},
                {"unplugged", BatteryState::Unplugged}, {"charging", BatteryState::Charging},
                {"full", BatteryState::Full}};
            auto it = names.find(x.template get<std::string>());
            if (it == names.end())
                fail(p, "expected \"unknown\", \"unplugged\", \"charging\" or \"full\", got " + describe(x));
            b.state = it->second;
        } else {
            b.state = static_cast<BatteryState>(readInt(x, p, 0, 3));
        }
    });
    field(v, path, "level", [&](auto& x, auto& p) { b.level = readNumber(x, p, 0, 1); });
    field(v, path, "portBroken", [&](auto& x, auto& p) { b.portBroken = readBool(x, p); });
}

void readSensors(Sensors& s, const OJson& v, const std::string& path)
{
    expectObject(v, path, {"accelerometer", "gyroscope", "magnetometer", "deviceMotion", "proximity", "stepCounting",
                           "heading", "ambientLight", "acceleration", "rotationRate", "magneticField", "noise",
                           "gyroscopeNoise", "magnetometerNoise", "noiseSeed", "proximityStuck", "accelerometerStuck",
                           "ambientLightStuck"});
    // Every sensor key is optional and read independently of the others, so the order of these
    // reads does not matter.
    field(v, path, "proximityStuck", [&](auto& x, auto& p) { s.proximityStuck = readBool(x, p); });
    field(v, path, "accelerometerStuck", [&](auto& x, auto& p) { s.accelerometerStuck = readBool(x, p); });
    field(v, path, "ambientLightStuck", [&](auto& x, auto& p) { s.ambientLightStuck = readBool(x, p); });
    field(v, path, "accelerometer", [&](auto& x, auto& p) { s.accelerometer = readBool(x, p); });
    field(v, path, "gyroscope", [&](auto& x, auto& p) { s.gyroscope = readBool(x, p); });
    field(v, path, "magnetometer", [&](auto& x, auto& p) { s.magnetometer = readBool(x, p); });
    field(v, path, "deviceMotion", [&](auto& x, auto& p) { s.deviceMotion = readBool(x, p); });
    field(v, path, "proximity", [&](auto& x, auto& p) { s.proximity = readBool(x, p); });
    field(v, path, "stepCounting", [&](auto& x, auto& p) { s.stepCounting = readBool(x, p); });
    field(v, path, "heading", [&](auto& x, auto& p) { s.heading = readBool(x, p); });
    field(v, path, "ambientLight", [&](auto& x, auto& p) { s.ambientLight = readBool(x, p); });
    field(v, path, "acceleration", [&](auto& x, auto& p) { s.acceleration = readVector(x, p); });
    field(v, path, "rotationRate", [&](auto& x, auto& p) { s.rotationRate = readVector(x, p); });
    field(v, path, "magneticField", [&](auto& x, auto& p) { s.magneticField = readVector(x, p); });
    // Noise vectors share the finiteness check of readVector and may not have any negative
    // component; [0, 0.1, 0] passes.
    auto readNoise = [](const OJson& x, const std::string& p) {
        Vector3 n = readVector(x, p);
        if (n.x < 0 || n.y < 0 || n.z < 0)
            fail(p, "noise cannot be negative");
        return n;
    };
    field(v, path, "noise", [&](auto& x, auto& p) { s.noise = readNoise(x, p); });
    field(v, path, "gyroscopeNoise", [&](auto& x, auto& p) { s.gyroscopeNoise = readNoise(x, p); });
    field(v, path, "magnetometerNoise", [&](auto& x, auto& p) { s.magnetometerNoise = readNoise(x, p); });
    // The seed must fit in 32 bits, from 0 to 0xFFFFFFFF, before it is narrowed.
    field(v, path, "noiseSeed", [&](auto& x, auto& p) { s.noiseSeed = static_cast<std::uint32_t>(readInt(x, p, 0, 0xFFFFFFFFLL)); });
}

// The location starts from l, so a partial object overlays an existing fix. Latitude is bounded to
// -90..90 and longitude to -180..180; the other values only have to be finite.
Location readLocationJson(const OJson& v, const std::string& path, Location l = {})
{
    expectObject(v, path, {"latitude", "longitude", "altitude", "horizontalAccuracy", "verticalAccuracy", "speed",
                           "course"});
    field(v, path, "latitude", [&](auto& x, auto& p) { l.latitude = readNumber(x, p, -90, 90); });
    field(v, path, "longitude", [&](auto& x, auto& p) { l.longitude = readNumber(x, p, -180, 180); });
    field(v, path, "altitude", [&](auto& x, auto& p) { l.altitude = readNumber(x, p); });
    field(v, path, "horizontalAccuracy", [&](auto& x, auto& p) { l.horizontalAccuracy = readNumber(x, p); });
    field(v, path, "verticalAccuracy", [&](auto& x, auto& p) { l.verticalAccuracy = readNumber(x, p); });
    field(v, path, "speed", [&](auto& x, auto& p) { l.speed = readNumber(x, p); });
    field(v, path, "course", [&](auto& x, auto& p) { l.course = readNumber(x, p); });
    return l;
}

Heading readHeadingJson(const OJson& v, const std::string& path, Heading h = {})
{
    // Heading values only have to be finite; no angle range is enforced.
    expectObject(v, path, {"magneticHeading", "trueHeading", "headingAccuracy"});
    field(v, path, "magneticHeading", [&](auto& x, auto& p) { h.magneticHeading = readNumber(x, p); });
    field(v, path, "trueHeading", [&](auto& x, auto& p) { h.trueHeading = readNumber(x, p); });
    field(v, path, "headingAccuracy", [&](auto& x, auto& p) { h.headingAccuracy = readNumber(x, p); });
    return h;
}

void readLocation(LocationFacts& l, const OJson& v, const std::string& path)
{
    expectObject(v, path, {"servicesEnabled", "fix", "fixDelay", "fixInterval", "fixes", "heading", "headingDelay",
                           "headings"});
    field(v, path, "servicesEnabled", [&](auto& x, auto& p) { l.servicesEnabled = readBool(x, p); });
    // Null removes the fix. An object merges into the current fix, or into a default Location when
    // there is none.
    field(v, path, "fix", [&](auto& x, auto& p) {
        if (x.is_null())
            l.fix.reset();
        else
            l.fix = readLocationJson(x, p, l.fix.value_or(Location{}));
    });
    field(v, path, "fixDelay", [&](auto& x, auto& p) { l.fixDelay = readSeconds(x, p); });
    field(v, path, "heading", [&](auto& x, auto& p) {
        if (x.is_null())
            l.heading.reset();
        else
            l.heading = readHeadingJson(x, p, l.heading.value_or(Heading{}));
    });
    field(v, path, "headingDelay", [&](auto& x, auto& p) { l.headingDelay = readSeconds(x, p); });
    // Null clears the interval. Otherwise it must be strictly positive, so 0 is refused here
    // although readSeconds alone allows it.
    field(v, path, "fixInterval", [&](auto& x, auto& p) {
        if (x.is_null()) {
            l.fixInterval.reset();
            return;
        }
        Seconds interval = readSeconds(x, p);
        if (interval.count() <= 0)
            fail(p, "an interval must be above 0");
        l.fixInterval = interval;
    });
    // Steps: {"at": seconds, "fix": {...}} or {"at": seconds, "error": code}, in time order.
    auto steps = [](const OJson& x, const std::string& p, std::initializer_list<std::string_view> keys, auto read) {
        if (!x.is_array())
            wrongType(x, p, "an array of steps");
        // last starts at 0 and equal times are allowed: "at" values 0, 1, 1, 3 pass, while 0, 2, 1
        // fails at the third step. A step without "at" counts as time 0.
        Seconds last{0};
        for (std::size_t i = 0; i < x.size(); ++i) {
            std::string sp = p + "[" + std::to_string(i) + "]";
            expectObject(x[i], sp, keys);
            Seconds at{0};
            field(x[i], sp, "at", [&](auto& y, auto& q) { at = readSeconds(y, q); });
            if (at < last)
                fail(join(sp, "at"), "steps must be in time order");
            last = at;
            // The step's own reader runs only after the time checks pass, and it receives the
            // step's time.
            read(x[i], sp, at);
        }
    };
    field(v, path, "fixes", [&](auto& x, auto& p) {
        // A given fixes list replaces the whole list, unlike the fix object above, which merges.
        l.fixes.clear();
        steps(x, p, {"at", "fix", "error"}, [&](const OJson& y, const std::string& sp, Seconds at) {
            LocationStep step{at, std::nullopt, std::nullopt};
            field(y, sp, "fix", [&](auto& z, auto& q) { step.fix = readLocationJson(z, q); });
            field(y, sp, "error", [&](auto& z, auto& q) { step.error = static_cast<int>(readInt(z, q, 0, 100000)); });
            // Exactly one of fix and error must be present; a step with both or with neither
            // fails.
            if (step.fix.has_value() == step.error.has_value())
                fail(sp, "a step has either a \"fix\" or an \"error\"");
            l.fixes.push_back(step);
        });
    });
    field(v, path, "headings", [&](auto& x, auto& p) {
        l.headings.clear();
        steps(x, p, {"at", "heading", "error", "calibration"}, [&](const OJson& y, const std::string& sp, Seconds at) {
            HeadingStep step{at, std::nullopt, std::nullopt, false};
            field(y, sp, "heading", [&](auto& z, auto& q) { step.heading = readHeadingJson(z, q); });
            field(y, sp, "error", [&](auto& z, auto& q) { step.error = static_cast<int>(readInt(z, q, 0, 100000)); });
            field(y, sp, "calibration", [&](auto& z, auto& q) { step.calibration = readBool(z, q); });
            // The kinds are counted so that exactly one is set. A calibration of false counts as
            // unset, so {"at": 1, "calibration": false} alone fails.
            int kinds = int(step.heading.has_value()) + int(step.error.has_value()) + int(step.calibration);
            if (kinds != 1)
                fail(sp, "a step has one of \"heading\", \"error\" or \"calibration\": true");
            l.headings.push_back(step);
        });
    });
}

std::vector<BluetoothStep> readBluetooth(const OJson& v, const std::string& path)
{
    expectObject(v, path, {"states"});
    // readProfile assigns the result directly, so a bluetooth object always replaces the steps,
    // and {"bluetooth": {}} leaves none.
    std::vector<BluetoothStep> steps;
    field(v, path, "states", [&](auto& x, auto& p) {
        if (!x.is_array())
            wrongType(x, p, "an array of {\"after\": seconds, \"state\": 0-5}");
        Seconds last{0};
        for (std::size_t i = 0; i < x.size(); ++i) {
            std::string sp = p + "[" + std::to_string(i) + "]";
            expectObject(x[i], sp, {"after", "state"});
            BluetoothStep step;
            field(x[i], sp, "after", [&](auto& y, auto& q) { step.after = readSeconds(y, q); });
            // state is required in every step while after defaults to 0. state is range-checked
            // before the time order is.
            if (!x[i].contains("state"))
                fail(join(sp, "state"), "missing");
            step.state = static_cast<int>(readInt(x[i]["state"], join(sp, "state"), 0, 5));
            if (step.after < last)
                fail(join(sp, "after"), "steps must be in time order");
            last = step.after;
            steps.push_back(step);
        }
    });
    return steps;
}

WifiJoinOutcome readJoinOutcome(const OJson& v, const std::string& path)
{
    WifiJoinOutcome o;
    // A bare number is shorthand for {"code": n}: code 0 connects and any other code does not. In
    // the object form connects can override this, so {"code": 3, "connects": true} connects.
    if (v.is_number()) {
        o.code = static_cast<int>(readInt(v, path, 0, 1000));
        o.connects = o.code == 0;
        return o;
    }
    expectObject(v, path, {"code", "connects"});
    field(v, path, "code", [&](auto& x, auto& p) { o.code = static_cast<int>(readInt(x, p, 0, 1000)); });
    o.connects = o.code == 0;
    field(v, path, "connects", [&](auto& x, auto& p) { o.connects = readBool(x, p); });
    return o;
}

void readWifi(Wifi& w, const OJson& v, const std::string& path)
{
    expectObject(v, path, {"enabled", "supportedInterfaces", "ssid", "bssid", "join"});
    field(v, path, "enabled", [&](auto& x, auto& p) { w.enabled = readBool(x, p); });
    field(v, path, "supportedInterfaces", [&](auto& x, auto& p) { w.supportedInterfaces = readStrings(x, p); });
    field(v, path, "ssid", [&](auto& x, auto& p) { w.ssid = readOptString(x, p); });
    field(v, path, "bssid", [&](auto& x, auto& p) { w.bssid = readOptString(x, p); });
    field(v, path, "join", [&](auto& x, auto& p) {
        // Each network's entry must be a non-empty list of outcomes. mergeNamed lets null drop a
        // network's entry.
        mergeNamed(w.join, x, p, [](const OJson& list, const std::string& lp) {
            if (!list.is_array() || list.empty())
                wrongType(list, lp, "a non-empty array of outcomes");
            std::vector<WifiJoinOutcome> outcomes;
            for (std::size_t i = 0; i < list.size(); ++i)
                outcomes.push_back(readJoinOutcome(list[i], lp + "[" + std::to_string(i) + "]"));
            return outcomes;
        });
    });
}

NetworkInterface readInterface(const OJson& v, const std::string& path)
{
    expectObject(v, path, {"name", "family", "address", "netmask", "up", "running", "loopback", "inputBytes", "outputBytes"});
    NetworkInterface i;
    // The name is required and may not be empty; every other key keeps NetworkInterface's defaults
    // when absent.
    if (!v.contains("name"))
        fail(join(path, "name"), "missing");
    i.name = readString(v["name"], join(path, "name"));
    if (i.name.empty())
        fail(join(path, "name"), "an interface needs a name");
    field(v, path, "family", [&](auto& x, auto& p) {
        std::string f = readString(x, p);
        if (f == "ipv4")
            i.family = AddressFamily::IPv4;
        else if (f == "ipv6")
            i.family = AddressFamily::IPv6;
        else if (f == "link")
            i.family = AddressFamily::Link;
        else
            fail(p, "expected \"ipv4\", \"ipv6\" or \"link\", got " + describe(x));
    });
    field(v, path, "address", [&](auto& x, auto& p) { i.address = readString(x, p); });
    // The checks use whatever family and address are in effect, given or default. Link-family
    // addresses are not checked.
    if (i.family == AddressFamily::IPv4 && !isIPv4(i.address))
        fail(join(path, "address"), "expected an IPv4 address, got \"" + i.address + "\"");
    if (i.family == AddressFamily::IPv6 && !isIPv6(i.address))
        fail(join(path, "address"), "expected an IPv6 address, got \"" + i.address + "\"");
    field(v, path, "netmask", [&](auto& x, auto& p) { i.netmask = readString(x, p); });
    // An empty netmask is allowed; any other netmask must parse as a dotted IPv4 address.
    if (!i.netmask.empty() && !isIPv4(i.netmask))
        fail(join(path, "netmask"), "expected a dotted IPv4 mask, got \"" + i.netmask + "\"");
    // loopback and running get derived defaults: a name starting with "lo" is loopback, and
    // running follows up. Explicit keys override both, so {"name": "lo0", "up": true} is loopback,
    // up and running.
    i.loopback = i.name.starts_with("lo");
    field(v, path, "up", [&](auto& x, auto& p) { i.up = readBool(x, p); });
    i.running = i.up;
    field(v, path, "running", [&](auto& x, auto& p) { i.running = readBool(x, p); });
    field(v, path, "loopback", [&](auto& x, auto& p) { i.loopback = readBool(x, p); });
    field(v, path, "inputBytes", [&](auto& x, auto& p) { i.inputBytes = static_cast<std::uint32_t>(readInt(x, p, 0, 0xFFFFFFFFLL)); });
    field(v, path, "outputBytes", [&](auto& x, auto& p) { i.outputBytes = static_cast<std::uint32_t>(readInt(x, p, 0, 0xFFFFFFFFLL)); });
    return i;
}

void readNetwork(Network& n, const OJson& v, const std::string& path)
{
    expectObject(v, path, {"interfaces", "paths", "gateway", "routingTableReadable", "reachability", "icmp"});
    field(v, path, "paths", [&](auto& x, auto& p) {
        expectObject(x, p, {"wifi", "cellular"});
        field(x, p, "wifi", [&](auto& y, auto& q) { n.paths.wifi = readBool(y, q); });
        field(x, p, "cellular", [&](auto& y, auto& q) { n.paths.cellular = readBool(y, q); });
    });
    field(v, path, "interfaces", [&](auto& x, auto& p) {
        if (!x.is_array())
            wrongType(x, p, "an array of interfaces");
        // A given interfaces array replaces all interfaces, and one bad interface fails the whole
        // read.
        n.interfaces.clear();
        for (std::size_t i = 0; i < x.size(); ++i)
            n.interfaces.push_back(readInterface(x[i], p + "[" + std::to_string(i) + "]"));
    });
    field(v, path, "gateway", [&](auto& x, auto& p) {
        if (x.is_null())
            n.gateway.reset();
        else
            n.gateway = readIPv4(x, p);
    });
    field(v, path, "routingTableReadable", [&](auto& x, auto& p) { n.routingTableReadable = readBool(x, p); });
    // Reachability is limited to the whole numbers -1 to 2.
    field(v, path, "reachability", [&](auto& x, auto& p) { n.reachability = static_cast<int>(readInt(x, p, -1, 2)); });
    field(v, path, "icmp", [&](auto& x, auto& p) {
        expectObject(x, p, {"gatewayAnswers", "answering", "hosts", "roundTrip", "loopback"});
        field(x, p, "gatewayAnswers", [&](auto& y, auto& q) { n.icmp.gatewayAnswers = readBool(y, q); });
        field(x, p, "answering", [&](auto& y, auto& q) {
            if (!y.is_array())
                wrongType(y, q, "an array of addresses");
            // answering replaces its list and accepts IPv4 or IPv6 texts, while hosts below merges
            // name by name.
            n.icmp.answering.clear();
            for (std::size_t i = 0; i < y.size(); ++i) {
                std::string qi = q + "[" + std::to_string(i) + "]";
                std::string a = readString(y[i], qi);
                if (!isIPv4(a) && !isIPv6(a))
                    fail(qi, "expected an IP address, got \"" + a + "\"");
                n.icmp.answering.push_back(a);
            }
        });
        field(x, p, "hosts", [&](auto& y, auto& q) {
            mergeNamed(n.icmp.hosts, y, q, [](const OJson& a, const std::string& ap) {
                std::string s = readString(a, ap);
                if (!isIPv4(s) && !isIPv6(s))
                    fail(ap, "expected an IP address, got \"" + s + "\"");
                return s;
            });
        });
        field(x, p, "roundTrip", [&](auto& y, auto& q) { n.icmp.roundTrip = readSeconds(y, q); });
        field(x, p, "loopback", [&](auto& y, auto& q) {
            std::string a = readString(y, q);
            if (!isIPv4(a) || !a.starts_with("127."))
                fail(q, "expected an IPv4 loopback address (127.x.x.x), got \"" + a + "\"");
            n.icmp.loopback = a;
        });
    });
}

Carrier readCarrier(const OJson& v, const std::string& path)
{
    // Each carrier is rebuilt from defaults with every key optional. The four codes and the name
    // are optional texts, so null clears them.
    expectObject(v, path, {"carrierName", "mobileCountryCode", "mobileNetworkCode", "isoCountryCode", "allowsVOIP"});
    Carrier c;
    field(v, path, "carrierName", [&](auto& x, auto& p) { c.carrierName = readOptString(x, p); });
    field(v, path, "mobileCountryCode", [&](auto& x, auto& p) { c.mobileCountryCode = readOptString(x, p); });
    field(v, path, "mobileNetworkCode", [&](auto& x, auto& p) { c.mobileNetworkCode = readOptString(x, p); });
    field(v, path, "isoCountryCode", [&](auto& x, auto& p) { c.isoCountryCode = readOptString(x, p); });
    field(v, path, "allowsVOIP", [&](auto& x, auto& p) { c.allowsVOIP = readBool(x, p); });
    return c;
}

void readCellular(Cellular& c, const OJson& v, const std::string& path)
{
    expectObject(v, path, {"dataEnabled", "radioAccessTechnology", "subscriberCarrier", "slots"});
    field(v, path, "dataEnabled", [&](auto& x, auto& p) { c.dataEnabled = readBool(x, p); });
    field(v, path, "radioAccessTechnology", [&](auto& x, auto& p) { c.radioAccessTechnology = readOptString(x, p); });
    field(v, path, "subscriberCarrier", [&](auto& x, auto& p) {
        if (x.is_null())
            c.subscriberCarrier.reset();
        else
            c.subscriberCarrier = readCarrier(x, p);
    });
    field(v, path, "slots", [&](auto& x, auto& p) {
        // Null removes the slots map. Otherwise the map is created if missing and merged by slot
        // name, and a null slot removes that slot.
        if (x.is_null()) {
            c.slots.reset();
            return;
        }
        if (!c.slots)
            c.slots.emplace();
        mergeNamed(*c.slots, x, p, readCarrier);
    });
}

void readBiometrics(Biometrics& b, const OJson& v, const std::string& path)
{
    expectObject(v, path, {"type", "contextAvailable", "canEvaluateError", "evaluationError"});
    field(v, path, "type", [&](auto& x, auto& p) {
        std::string t = readString(x, p);
        if (t == "none")
            b.type = BiometryType::None;
        else if (t == "touchID")
            b.type = BiometryType::TouchID;
        else if (t == "faceID")
            b.type = BiometryType::FaceID;
        else
            fail(p, "expected \"none\", \"touchID\" or \"faceID\", got " + describe(x));
    });
    field(v, path, "contextAvailable", [&](auto& x, auto& p) { b.contextAvailable = readBool(x, p); });
    // An error code is null or a whole number from -1000 to -1, so 0 and positive codes are
    // refused.
    auto readCode = [](const OJson& x, const std::string& p) -> std::optional<int> {
        if (x.is_null())
            return std::nullopt;
        int code = static_cast<int>(readInt(x, p, -1000, -1));
        return code;
    };
    field(v, path, "canEvaluateError", [&](auto& x, auto& p) { b.canEvaluateError = readCode(x, p); });
    field(v, path, "evaluationError", [&](auto& x, auto& p) { b.evaluationError = readCode(x, p); });
}

void readKeys(Keys& k, const OJson& v, const std::string& path)
{
    expectObject(v, path, {"outputVolume", "muted", "locked", "broken", "homeButton"});
    field(v, path, "outputVolume", [&](auto& x, auto& p) { k.outputVolume = readNumber(x, p, 0, 1); });
    field(v, path, "muted", [&](auto& x, auto& p) { k.muted = readBool(x, p); });
    field(v, path, "locked", [&](auto& x, auto& p) { k.locked = readBool(x, p); });
    field(v, path, "broken", [&](auto& x, auto& p) {
        auto names = readStrings(x, p);
        // Every entry must be one of the five key names; the valid list then replaces the previous
        // one.
        for (std::size_t i = 0; i < names.size(); ++i)
            if (names[i] != "volumeUp" && names[i] != "volumeDown" && names[i] != "mute" && names[i] != "power" &&
                names[i] != "home")
                wrongType(x[i], p + "[" + std::to_string(i) + "]", "volumeUp, volumeDown, mute, power or home");
        k.broken = std::move(names);
    });
    field(v, path, "homeButton", [&](auto& x, auto& p) { k.homeButton = readBool(x, p); });
}

void readPermission(PermissionScript& s, const OJson& v, const std::string& path, int max)
{
    expectObject(v, path, {"status", "answer"});
    // The status may start from 0 and the scripted answer from 1, both up to max. max is 3, or 4
    // for location.
    field(v, path, "status", [&](auto& x, auto& p) { s.status = static_cast<int>(readInt(x, p, 0, max)); });
    field(v, path, "answer", [&](auto& x, auto& p) { s.answer = static_cast<int>(readInt(x, p, 1, max)); });
}

void readPermissions(Permissions& s, const OJson& v, const std::string& path)
{
    expectObject(v, path, {"microphone", "camera", "location", "bluetooth", "localNetwork"});
    field(v, path, "microphone", [&](auto& x, auto& p) { readPermission(s.microphone, x, p, 3); });
    field(v, path, "camera", [&](auto& x, auto& p) { readPermission(s.camera, x, p, 3); });
    field(v, path, "location", [&](auto& x, auto& p) { readPermission(s.location, x, p, 4); });
    field(v, path, "bluetooth", [&](auto& x, auto& p) { readPermission(s.bluetooth, x, p, 3); });
    field(v, path, "localNetwork", [&](auto& x, auto& p) { readPermission(s.localNetwork, x, p, 3); });
}

} // namespace

const char* cameraKindName(CameraKind kind)
{
    // Gives the profile text for each camera kind, the reverse of the names readCameras accepts.
    switch (kind) {
    case CameraKind::WideAngle: return "wideAngle";
    case CameraKind::UltraWide: return "ultraWide";
    case CameraKind::Telephoto: return "telephoto";
    case CameraKind::Front: return "front";
    }
    return "wideAngle";
}

const char* lensFaultName(LensFault fault)
{
    // The lensFault reader compares texts against these names, so renaming one here also changes
    // the text that profiles must use.
    switch (fault) {
    case LensFault::None: return "none";
    case LensFault::Blurred: return "blurred";
    case LensFault::Spots: return "spots";
    case LensFault::Black: return "black";
    case LensFault::NoStill: return "noStill";
    case LensFault::NoInput: return "noInput";
    }
    return "none";
}

namespace {

std::vector<Camera> readCameras(const OJson& v, const std::string& path)
{
    if (!v.is_array())
        wrongType(v, path, "an array of cameras");
    std::vector<Camera> cameras;
    for (std::size_t i = 0; i < v.size(); ++i) {
        std::string cp = path + "[" + std::to_string(i) + "]";
        expectObject(v[i], cp, {"position", "formats", "torch", "torchLockFails", "kind", "typeName", "name",
                                "frameRateRanges", "focusModes", "focusPointOfInterest", "focusCycle", "maxZoom",
                                "flash", "torchDead", "lensFault"});
        Camera c;
        // kindGiven separates an explicit kind from the default. The default is chosen after
        // position and kind are read: a front position gives Front, and anything else gives
        // WideAngle.
        bool kindGiven = false;
        field(v[i], cp, "position", [&](auto& x, auto& p) {
            std::string s = readString(x, p);
            if (s == "back")
                c.position = CameraPosition::Back;
            else if (s == "front")
                c.position = CameraPosition::Front;
            else
                fail(p, "expected \"back\" or \"front\", got " + describe(x));
        });
        field(v[i], cp, "formats", [&](auto& x, auto& p) {
            if (!x.is_array())
                wrongType(x, p, "an array of [stillWidth, stillHeight]");
            for (std::size_t j = 0; j < x.size(); ++j) {
                std::string fp = p + "[" + std::to_string(j) + "]";
                if (!x[j].is_array() || x[j].size() != 2)
                    wrongType(x[j], fp, "[stillWidth, stillHeight]");
                // Each format is a two-element array of whole numbers from 0 to 100000, and
                // formats are appended to the camera's list.
                c.formats.push_back(CameraFormat{static_cast<std::int32_t>(readInt(x[j][0], fp + "[0]", 0, 100000)),
                                                 static_cast<std::int32_t>(readInt(x[j][1], fp + "[1]", 0, 100000))});
            }
        });
        field(v[i], cp, "torch", [&](auto& x, auto& p) { c.torch = readBool(x, p); });
        field(v[i], cp, "torchLockFails", [&](auto& x, auto& p) { c.torchLockFails = readBool(x, p); });
        field(v[i], cp, "kind", [&](auto& x, auto& p) {
            std::string s = readString(x, p);
            static const std::pair<const char*, CameraKind> kinds[] = {{"wideAngle", CameraKind::WideAngle},
                {"ultraWide", CameraKind::UltraWide}, {"telephoto", CameraKind::Telephoto}, {"front", CameraKind::Front}};
            for (const auto& [n, k] : kinds)
                if (s == n) {
                    c.kind = k;
                    kindGiven = true;
                    return;
                }
            fail(p, "expected \"wideAngle\", \"ultraWide\", \"telephoto\" or \"front\", got " + describe(x));
        });
        if (!kindGiven)
            c.kind = c.position == CameraPosition::Front ? CameraKind::Front : CameraKind::WideAngle;
        // Old profiles describe a front camera without autofocus only by leaving everything out.
        if (c.kind == CameraKind::Front && !v[i].contains("focusModes")) {
            c.focusModes = {kFocusModeLocked};
            c.focusPointOfInterest = false;
        }
        field(v[i], cp, "typeName", [&](auto& x, auto& p) { c.typeName = readString(x, p); });
        field(v[i], cp, "name", [&](auto& x, auto& p) { c.name = readString(x, p); });
        field(v[i], cp, "frameRateRanges", [&](auto& x, auto& p) {
            if (!x.is_array() || x.empty())
                wrongType(x, p, "a non-empty array of [minRate, maxRate]");
            c.frameRateRanges.clear();
            for (std::size_t j = 0; j < x.size(); ++j) {
                std::string fp = p + "[" + std::to_string(j) + "]";
                if (!x[j].is_array() || x[j].size() != 2)
                    wrongType(x[j], fp, "[minRate, maxRate]");
                double lo = readNumber(x[j][0], fp + "[0]", 0.5, 240);
                // A range's upper bound must be at least its lower bound: [30, 60] passes and [60,
                // 30] fails at "[1]". Both bounds lie between 0.5 and 240.
                double hi = readNumber(x[j][1], fp + "[1]", lo, 240);
                c.frameRateRanges.push_back(FrameRateRange{lo, hi});
            }
        });
        field(v[i], cp, "focusModes", [&](auto& x, auto& p) {
            if (!x.is_array())
                wrongType(x, p, "an array of focus modes (0, 1, 2)");
            c.focusModes.clear();
            // A given list replaces the focus modes, including the locked-only default set above
            // for a front camera.
            for (std::size_t j = 0; j < x.size(); ++j)
                c.focusModes.push_back(static_cast<int>(readInt(x[j], p + "[" + std::to_string(j) + "]", 0, 2)));
        });
        field(v[i], cp, "focusPointOfInterest", [&](auto& x, auto& p) { c.focusPointOfInterest = readBool(x, p); });
        field(v[i], cp, "focusCycle", [&](auto& x, auto& p) {
            // A number of seconds, or "never" for a focus that keeps searching.
            if (x.is_string() && x.template get<std::string>() == "never")
                c.focusCycle = -1;
            else
                c.focusCycle = readNumber(x, p, 0, 60);
        });
        field(v[i], cp, "maxZoom", [&](auto& x, auto& p) { c.maxZoom = readNumber(x, p, 1, 100); });
        field(v[i], cp, "flash", [&](auto& x, auto& p) { c.flash = readBool(x, p); });
        field(v[i], cp, "torchDead", [&](auto& x, auto& p) { c.torchDead = readBool(x, p); });
        field(v[i], cp, "lensFault", [&](auto& x, auto& p) {
            std::string s = readString(x, p);
            for (LensFault f : {LensFault::None, LensFault::Blurred, LensFault::Spots, LensFault::Black,
                                LensFault::NoStill, LensFault::NoInput})
                if (s == lensFaultName(f)) {
                    c.lensFault = f;
                    return;
                }
            fail(p, "expected \"none\", \"blurred\", \"spots\", \"black\", \"noStill\" or \"noInput\", got " +
                        describe(x));
        });
        // Type and display names are filled in from the kind only when the profile left them
        // empty. A front camera gets the wide-angle type name but the display name "Front Camera".
        if (c.typeName.empty())
            c.typeName = c.kind == CameraKind::UltraWide  ? "AVCaptureDeviceTypeBuiltInUltraWideCamera"
                         : c.kind == CameraKind::Telephoto ? "AVCaptureDeviceTypeBuiltInTelephotoCamera"
                                                           : "AVCaptureDeviceTypeBuiltInWideAngleCamera";
        if (c.name.empty())
            c.name = c.kind == CameraKind::UltraWide  ? "Back Ultra Wide Camera"
                     : c.kind == CameraKind::Telephoto ? "Back Telephoto Camera"
                     : c.kind == CameraKind::Front     ? "Front Camera"
                                                       : "Back Camera";
        // Every camera is built from defaults, so a cameras array replaces the whole list.
        cameras.push_back(c);
    }
    return cameras;
}

void readTransducers(std::map<std::string, AudioTransducer, std::less<>>& into, const OJson& v,
                     const std::string& path, bool microphones)
{
    if (!v.is_object())
        wrongType(v, path, "an object");
    // Transducers are merged by name, and a null value removes one. Speakers and microphones share
    // this reader, but only microphones accept dataSource.
    for (auto it = v.begin(); it != v.end(); ++it) {
        const std::string p = join(path, it.key());
        if (it.value().is_null()) {
            into.erase(it.key());
            continue;
        }
        if (microphones)
            expectObject(it.value(), p, {"gain", "delay", "noise", "broken", "dataSource"});
        else
            expectObject(it.value(), p, {"gain", "delay", "noise", "broken"});
        // operator[] creates the entry with defaults on first mention, so the fields below overlay
        // an existing transducer. A new microphone takes its own name as its data source unless
        // dataSource is given.
        auto& t = into[it.key()];
        if (microphones && t.dataSource.empty())
            t.dataSource = it.key();
        field(it.value(), p, "gain", [&](auto& x, auto& q) { t.gain = readNumber(x, q, 0, 100); });
        field(it.value(), p, "delay", [&](auto& x, auto& q) { t.delay = readNumber(x, q, 0, 1); });
        field(it.value(), p, "noise", [&](auto& x, auto& q) { t.noise = readNumber(x, q, 0, 1); });
        field(it.value(), p, "broken", [&](auto& x, auto& q) { t.broken = readBool(x, q); });
        field(it.value(), p, "dataSource", [&](auto& x, auto& q) { t.dataSource = readString(x, q); });
    }
}

void readAudio(Audio& a, const OJson& v, const std::string& path)
{
    expectObject(v, path, {"inputAvailable", "outputs", "sessionFails", "sampleRate", "supportedSampleRates",
                           "inputChannels", "maximumFramesPerSlice", "speakers", "microphones", "coupling",
                           "headphonesPlugged", "failingCalls", "noiseSeed"});
    field(v, path, "inputAvailable", [&](auto& x, auto& p) { a.inputAvailable = readBool(x, p); });
    field(v, path, "outputs", [&](auto& x, auto& p) { a.outputs = readStrings(x, p); });
    field(v, path, "sessionFails", [&](auto& x, auto& p) { a.sessionFails = readBool(x, p); });
    field(v, path, "sampleRate", [&](auto& x, auto& p) { a.sampleRate = readNumber(x, p, 8000, 192000); });
    field(v, path, "supportedSampleRates", [&](auto& x, auto& p) {
        if (!x.is_array())
            wrongType(x, p, "an array of rates");
        a.supportedSampleRates.clear();
        for (std::size_t i = 0; i < x.size(); ++i)
            a.supportedSampleRates.push_back(readNumber(x[i], p + "[" + std::to_string(i) + "]", 8000, 192000));
    });
    field(v, path, "inputChannels", [&](auto& x, auto& p) { a.inputChannels = static_cast<int>(readInt(x, p, 1, 2)); });
    field(v, path, "maximumFramesPerSlice",
          [&](auto& x, auto& p) { a.maximumFramesPerSlice = static_cast<int>(readInt(x, p, 64, 16384)); });
    field(v, path, "speakers", [&](auto& x, auto& p) { readTransducers(a.speakers, x, p, false); });
    field(v, path, "microphones", [&](auto& x, auto& p) { readTransducers(a.microphones, x, p, true); });
    field(v, path, "coupling", [&](auto& x, auto& p) {
        if (!x.is_object())
            wrongType(x, p, "an object of outputs");
        for (auto o = x.begin(); o != x.end(); ++o) {
            const std::string op = join(p, o.key());
            if (!o.value().is_object())
                wrongType(o.value(), op, "an object of microphones");
            // Coupling values are set per output and microphone pair, from 0 to 10. A null value
            // here is refused as not a number, so pairs are never removed.
            for (auto m = o.value().begin(); m != o.value().end(); ++m)
                a.coupling[o.key()][m.key()] = readNumber(m.value(), join(op, m.key()), 0, 10);
        }
    });
    field(v, path, "headphonesPlugged", [&](auto& x, auto& p) { a.headphonesPlugged = readBool(x, p); });
    field(v, path, "failingCalls", [&](auto& x, auto& p) {
        if (!x.is_object())
            wrongType(x, p, "an object of call names and statuses");
        // Statuses may be any int32, and null removes a call name.
        for (auto c = x.begin(); c != x.end(); ++c) {
            if (c.value().is_null())
                a.failingCalls.erase(c.key());
            else
                a.failingCalls[c.key()] = static_cast<std::int32_t>(
                    readInt(c.value(), join(p, c.key()), std::numeric_limits<std::int32_t>::min(),
                            std::numeric_limits<std::int32_t>::max()));
        }
    });
    field(v, path, "noiseSeed",
          [&](auto& x, auto& p) { a.noiseSeed = static_cast<std::uint32_t>(readInt(x, p, 0, 0xFFFFFFFFLL)); });
}

void readJailbreak(Jailbreak& j, const OJson& v, const std::string& path)
{
    expectObject(v, path, {"files", "directories", "symlinks", "forkAllowed", "writableOutsideSandbox"});
    // Every element must pass readPhonePath, and a given list replaces the previous one.
    auto readPaths = [](const OJson& x, const std::string& p) {
        if (!x.is_array())
            wrongType(x, p, "an array of absolute paths");
        std::vector<std::string> out;
        for (std::size_t i = 0; i < x.size(); ++i)
            out.push_back(readPhonePath(x[i], p + "[" + std::to_string(i) + "]"));
        return out;
    };
    field(v, path, "files", [&](auto& x, auto& p) { j.files = readPaths(x, p); });
    field(v, path, "directories", [&](auto& x, auto& p) { j.directories = readPaths(x, p); });
    field(v, path, "symlinks", [&](auto& x, auto& p) {
        if (!x.is_object())
            wrongType(x, p, "an object of path: target");
        j.symlinks.clear();
        for (const auto& [key, target] : x.items()) {
            // Only the key is checked as a phone path, its returned text discarded; the target may
            // be any text. The symlinks map is cleared first, so a given object replaces it.
            readPhonePath(OJson(key), join(p, key));
            j.symlinks[key] = readString(target, join(p, key));
        }
    });
    field(v, path, "forkAllowed", [&](auto& x, auto& p) { j.forkAllowed = readBool(x, p); });
    field(v, path, "writableOutsideSandbox", [&](auto& x, auto& p) { j.writableOutsideSandbox = readBool(x, p); });
}

void readProfile(HandsetProfile& h, const OJson& v)
{
    // "base" is not among these keys, so a document that still carries it is refused; loadFile
    // removes it before overlaying.
    expectObject(v, "", {"description", "identity", "deviceInfo", "physicalMemory", "fileSystems", "sysctl", "registry",
                         "gestalt", "gl", "fonts", "screen", "openableSchemes", "profileService", "pasteboard", "battery",
                         "sensors", "location", "bluetooth", "wifi", "network", "cellular", "biometrics", "keys", "nfc",
                         "permissions", "cameras", "audio", "jailbreak"});
    // The description is only checked to be a text and is not stored.
    field(v, "", "description", [&](auto& x, auto& p) { readString(x, p); });
    field(v, "", "identity", [&](auto& x, auto& p) { readIdentity(h.identity, x, p); });
    field(v, "", "deviceInfo", [&](auto& x, auto& p) { readDeviceInfo(h.deviceInfo, x, p); });
    field(v, "", "physicalMemory", [&](auto& x, auto& p) { h.physicalMemory = readUnsigned(x, p); });
    field(v, "", "fileSystems", [&](auto& x, auto& p) {
        mergeNamed(h.fileSystems, x, p, readFileSystem);
        // The mount check runs over the whole merged map, after the merge.
        for (const auto& [mount, fs] : h.fileSystems)
            if (mount.empty() || mount[0] != '/')
                fail(join(p, mount), "a mount point must be an absolute path");
    });
    field(v, "", "sysctl", [&](auto& x, auto& p) {
        mergeNamed(h.sysctl, x, p, [](const OJson& y, const std::string& q) {
            if (!(y.is_string() || y.is_number_integer() || y.is_number_unsigned()))
                wrongType(y, q, "a text or a whole number");
            return toJson(y);
        });
        // Both names are checked after the merge, so a patch that sets either of them fails.
        if (h.sysctl.contains("hw.machine"))
            fail(join(p, "hw.machine"), "comes from identity.modelIdentifier; set it there");
        if (h.sysctl.contains("hw.memsize"))
            fail(join(p, "hw.memsize"), "comes from physicalMemory; set it there");
    });
    field(v, "", "registry", [&](auto& x, auto& p) {
        if (x.is_null())
            h.registry.reset();
        else
            h.registry = readRegistryEntry(x, p, 0);
    });
    field(v, "", "gestalt", [&](auto& x, auto& p) {
        // Null removes the gestalt table. Otherwise the table is created when missing and merged
        // name by name, accepting any JSON value.
        if (x.is_null()) {
            h.gestalt.reset();
            return;
        }
        if (!h.gestalt)
            h.gestalt.emplace();
        mergeNamed(*h.gestalt, x, p, [](const OJson& y, const std::string&) { return toJson(y); });
    });
    field(v, "", "gl", [&](auto& x, auto& p) {
        if (x.is_null()) {
            h.graphics.reset();
            return;
        }
        expectObject(x, p, {"renderer", "vendor", "apiVersions"});
        // The gl object merges into the current graphics info, starting from defaults when there
        // is none. apiVersions replaces its list, each version from 1 to 3.
        GraphicsInfo g = h.graphics.value_or(GraphicsInfo{});
        field(x, p, "renderer", [&](auto& y, auto& q) { g.renderer = readString(y, q); });
        field(x, p, "vendor", [&](auto& y, auto& q) { g.vendor = readString(y, q); });
        field(x, p, "apiVersions", [&](auto& y, auto& q) {
            if (!y.is_array())
                wrongType(y, q, "an array of versions");
            g.apiVersions.clear();
            for (std::size_t i = 0; i < y.size(); ++i)
                g.apiVersions.push_back(static_cast<int>(readInt(y[i], q + "[" + std::to_string(i) + "]", 1, 3)));
        });
        h.graphics = g;
    });
    field(v, "", "fonts", [&](auto& x, auto& p) { h.fonts = readStrings(x, p); });
    field(v, "", "screen", [&](auto& x, auto& p) { readScreen(h.screen, x, p); });
    field(v, "", "openableSchemes", [&](auto& x, auto& p) { h.openableSchemes = readStrings(x, p); });
    field(v, "", "profileService", [&](auto& x, auto& p) {
        expectObject(x, p, {"answer"});
        field(x, p, "answer", [&](auto& y, auto& q) {
            // Only "install" or "decline" is accepted, and the flag is true exactly for "install".
            const std::string answer = readString(y, q);
            if (answer != "install" && answer != "decline")
                fail(q, "expected \"install\" or \"decline\"");
            h.installsProfiles = answer == "install";
        });
    });
    field(v, "", "pasteboard", [&](auto& x, auto& p) { h.pasteboard = readOptString(x, p); });
    field(v, "", "battery", [&](auto& x, auto& p) { readBattery(h.battery, x, p); });
    field(v, "", "sensors", [&](auto& x, auto& p) { readSensors(h.sensors, x, p); });
    field(v, "", "location", [&](auto& x, auto& p) { readLocation(h.location, x, p); });
    field(v, "", "bluetooth", [&](auto& x, auto& p) { h.bluetooth = readBluetooth(x, p); });
    field(v, "", "wifi", [&](auto& x, auto& p) { readWifi(h.wifi, x, p); });
    field(v, "", "network", [&](auto& x, auto& p) { readNetwork(h.network, x, p); });
    field(v, "", "cellular", [&](auto& x, auto& p) { readCellular(h.cellular, x, p); });
    field(v, "", "biometrics", [&](auto& x, auto& p) { readBiometrics(h.biometrics, x, p); });
    field(v, "", "keys", [&](auto& x, auto& p) { readKeys(h.keys, x, p); });
    field(v, "", "nfc", [&](auto& x, auto& p) {
        expectObject(x, p, {"readingAvailable"});
        field(x, p, "readingAvailable", [&](auto& y, auto& q) { h.nfcReadingAvailable = readBool(y, q); });
    });
    field(v, "", "permissions", [&](auto& x, auto& p) { readPermissions(h.permissions, x, p); });
    field(v, "", "cameras", [&](auto& x, auto& p) { h.cameras = readCameras(x, p); });
    field(v, "", "audio", [&](auto& x, auto& p) { readAudio(h.audio, x, p); });
    field(v, "", "jailbreak", [&](auto& x, auto& p) { readJailbreak(h.jailbreak, x, p); });
}

// Profile errors carry code 1 (bad content) or 2 (unreadable file).
constexpr long long kBadProfile = 1;
constexpr long long kUnreadableProfile = 2;

ErrorOr<void> overlayParsed(HandsetProfile& target, const OJson& json)
{
    // Reading happens on a copy. The copy is moved into target only when the whole document has
    // been read, so an error at any field leaves target unchanged.
    HandsetProfile copy = target;
    try {
        readProfile(copy, json);
    } catch (const ProfileError& e) {
        // The reason reads "path: message", for example: screen.scale: expected a number greater
        // than 0, got 0.
        return Error{kBadProfile, e.field + ": " + e.message};
    } catch (const std::exception& e) {
        // Conversions inside the JSON library; the field is unknown here, the reason is not.
        return Error{kBadProfile, std::string("profile: ") + e.what()};
    }
    target = std::move(copy);
    return {};
}

} // namespace

ErrorOr<void> HandsetProfile::overlay(std::string_view jsonText)
{
    // Parsing without exceptions gives a discarded value on bad syntax, which becomes a
    // kBadProfile error.
    OJson json = OJson::parse(jsonText, nullptr, false);
    if (json.is_discarded())
        return Error{kBadProfile, "profile: not valid JSON"};
    return overlayParsed(*this, json);
}

// The patch is dumped and parsed again as ordered_json, so it takes the same path as the text
// overload.
ErrorOr<void> HandsetProfile::overlay(const nlohmann::json& patch) { return overlay(std::string_view(patch.dump())); }

ErrorOr<HandsetProfile> HandsetProfile::parse(std::string_view jsonText)
{
    OJson json;
    try {
        json = OJson::parse(jsonText);
    } catch (const nlohmann::json::exception& e) {
        // Not only syntax: a number too large for a double is refused here too.
        return Error{kBadProfile, std::string("profile: not valid JSON (") + e.what() + ")"};
    }
    // Parsing starts from a default-constructed profile, so keys absent from the text keep
    // HandsetProfile's defaults.
    HandsetProfile profile;
    auto applied = overlayParsed(profile, json);
    if (!applied)
        return applied.error();
    return profile;
}

namespace {

// A profile file with its "base": the profile it names (a file in the same directory) is read first,
// and this file's keys overlay it, so a phone with a broken part is written as the phone it breaks
// plus what is broken. depth counts the bases above, against a chain that names itself.
ErrorOr<HandsetProfile> loadFile(const std::filesystem::path& path, int depth)
{
    std::error_code ec;
    auto text = FileManager::readString(path, &ec);
    // An unreadable file gives kUnreadableProfile with the path and, when available, the system's
    // reason.
    if (!text)
        return Error{kUnreadableProfile,
                     "cannot read handset profile " + path.string() + ": " + (ec ? ec.message() : "unreadable")};
    const std::string name = path.filename().string();
    OJson json = OJson::parse(*text, nullptr, false);
    // A document that is not an object, has no base, or is not valid JSON goes through parse,
    // which reports its own errors. The file name is put in front of them.
    if (!json.is_object() || !json.contains("base")) {
        auto parsed = HandsetProfile::parse(*text);
        if (!parsed)
            return Error{parsed.error().code, name + ": " + parsed.error().reason};
        return parsed;
    }
    const auto& base = json["base"];
    if (!base.is_string())
        return Error{kBadProfile, name + ": base: expected the file name of a profile in the same directory"};
    const std::filesystem::path baseName = base.get<std::string>();
    // base must be a bare file name: "iphone.json" passes, while "../x.json", "sub/x.json", "."
    // and ".." fail.
    if (baseName.empty() || baseName.has_parent_path() || baseName == "." || baseName == "..")
        return Error{kBadProfile, name + ": base: expected the file name of a profile in the same directory, got \"" +
                                      baseName.string() + "\""};
    // The top file is depth 0 and each base followed adds one. A file at depth 8 that names a base
    // fails, which also ends a chain that names itself.
    if (depth >= 8)
        return Error{kBadProfile, name + ": base: more than 8 profiles deep (a base that names itself?)"};
    auto profile = loadFile(path.parent_path() / baseName, depth + 1);
    if (!profile)
        return profile.error();
    // base is erased before overlaying because the top-level key list does not accept it.
    json.erase("base");
    auto applied = overlayParsed(*profile, json);
    if (!applied)
        return Error{applied.error().code, name + ": " + applied.error().reason};
    return profile;
}

} // namespace

ErrorOr<HandsetProfile> HandsetProfile::load(const std::filesystem::path& path) { return loadFile(path, 0); }

ErrorOr<Location> parseLocation(const nlohmann::json& json, std::string_view field)
{
    try {
        // The plain json is converted to ordered_json through its text. field becomes the root
        // path for messages, and the location starts from a default Location.
        return readLocationJson(OJson::parse(json.dump()), std::string(field));
    } catch (const ProfileError& e) {
        return Error{kBadProfile, e.field + ": " + e.message};
    }
}

ErrorOr<Heading> parseHeading(const nlohmann::json& json, std::string_view field)
{
    try {
        return readHeadingJson(OJson::parse(json.dump()), std::string(field));
    } catch (const ProfileError& e) {
        return Error{kBadProfile, e.field + ": " + e.message};
    }
}

std::filesystem::path defaultProfilePath()
{
#ifdef INSPECTION_PROFILES_DIR
    // A build-time profiles directory takes precedence. Without it, the path is taken relative to
    // the current working directory.
    return std::filesystem::path(INSPECTION_PROFILES_DIR) / "iphone.json";
#else
    return std::filesystem::current_path() / "profiles" / "iphone.json";
#endif
}

} // namespace host::device
