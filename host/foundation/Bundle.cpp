/*
 * Reads the bundle's resources and converts property lists to and from JSON. toJson and fromJson
 * walk a libplist tree recursively. parsePlist and readPlist go from bytes to tree to JSON, while
 * toXmlPlist and writePlist go from JSON to tree to XML text, and then to a file replaced by
 * rename. A Bundle loads Info.plist and AppSettings.plist on first access behind its mutex, and
 * its public getters read those cached objects. Bundle::main hands out one Bundle per installed
 * AppEnvironment through the environment's singleton table.
 */
#include "host/foundation/Bundle.h"

#include "host/foundation/AppEnvironment.h"
#include "host/foundation/Log.h"

#include <nlohmann/json.hpp>
#include <plist/plist.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <limits>

namespace host {

namespace {

// Property-list dates count from 2001-01-01T00:00:00Z.
constexpr double kSecondsFrom1970To2001 = 978307200.0;

// Lets a unique_ptr release a libplist tree with plist_free, so the tree is freed on every return
// path after conversion.
struct PlistDeleter {
    void operator()(void* node) const { plist_free(static_cast<plist_t>(node)); }
};
using PlistPtr = std::unique_ptr<void, PlistDeleter>;

// Copies a libplist node and all its children into JSON, and the node stays owned by the caller.
// Node types not handled below become JSON null.
nlohmann::json toJson(plist_t node)
{
    switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
        uint8_t b = 0;
        plist_get_bool_val(node, &b);
        return b != 0;
    }
    case PLIST_UINT: {
        // libplist keeps every integer in 64 bits; negative ones come back in two's complement.
        uint64_t u = 0;
        plist_get_uint_val(node, &u);
        // The cast reads the bits as signed, so a stored 0xFFFFFFFFFFFFFFFF comes back as -1,
        // matching how fromJson stores negative numbers.
        return static_cast<std::int64_t>(u);
    }
    case PLIST_UID: {
        uint64_t u = 0;
        plist_get_uid_val(node, &u);
        // UIDs stay unsigned, so they reach JSON as number_unsigned rather than number_integer.
        return u;
    }
    case PLIST_REAL: {
        double d = 0;
        plist_get_real_val(node, &d);
        return d;
    }
    case PLIST_STRING:
    case PLIST_KEY: {
        char* s = nullptr;
        if (plist_get_node_type(node) == PLIST_STRING)
            plist_get_string_val(node, &s);
        else
            plist_get_key_val(node, &s);
        // libplist hands out a malloc'd copy, which is freed once it is copied into text. A null
        // result becomes an empty text.
        std::string text = s ? s : "";
        std::free(s);
        return text;
    }
    case PLIST_DATA: {
        uint64_t length = 0;
        // The data pointer belongs to the node, so the bytes are copied before the tree is freed.
        // A null pointer yields empty binary.
        const char* data = plist_get_data_ptr(node, &length);
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(data);
        return nlohmann::json::binary(data ? std::vector<std::uint8_t>(bytes, bytes + length)
                                           : std::vector<std::uint8_t>{});
    }
    case PLIST_DATE: {
        int32_t sec = 0, usec = 0;
        plist_get_date_val(node, &sec, &usec);
        // A date with sec 0 and usec 500000 gives 978307200.5, which is half a second into 2001
        // counted from 1970.
        return kSecondsFrom1970To2001 + sec + usec / 1e6;
    }
    case PLIST_ARRAY: {
        auto array = nlohmann::json::array();
        uint32_t n = plist_array_get_size(node);
        for (uint32_t i = 0; i < n; ++i)
            array.push_back(toJson(plist_array_get_item(node, i)));
        return array;
    }
    case PLIST_DICT: {
        auto object = nlohmann::json::object();
        plist_dict_iter it = nullptr;
        plist_dict_new_iter(node, &it);
        for (;;) {
            char* key = nullptr;
            plist_t value = nullptr;
            // The loop ends when the iterator yields a null key. Each key is a malloc'd copy freed
            // after use, and the iterator itself is freed with std::free.
            plist_dict_next_item(node, it, &key, &value);
            if (!key)
                break;
            object[key] = toJson(value);
            std::free(key);
        }
        std::free(it);
        return object;
    }
    default:
        return nullptr;
    }
}

// Nothing for a null, which property lists cannot hold.
plist_t fromJson(const nlohmann::json& j)
{
    using T = nlohmann::json::value_t;
    // Returns a new node that the caller owns, and children appended below become owned by their
    // container. A null or discarded value falls to the default case and yields null.
    switch (j.type()) {
    case T::boolean:
        return plist_new_bool(j.get<bool>() ? 1 : 0);
    case T::number_integer:
        // Negative integers are stored as their two's-complement bits: -1 becomes
        // 0xFFFFFFFFFFFFFFFF, which toJson reads back as -1.
        return plist_new_uint(static_cast<uint64_t>(j.get<std::int64_t>()));
    case T::number_unsigned:
        return plist_new_uint(j.get<std::uint64_t>());
    case T::number_float:
        return plist_new_real(j.get<double>());
    case T::string:
        return plist_new_string(j.get_ref<const std::string&>().c_str());
    case T::binary: {
        const auto& bytes = j.get_binary();
        return plist_new_data(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    case T::array: {
        plist_t array = plist_new_array();
        // Children with no property-list form are skipped, so [1, null, 2] becomes an array of two
        // items. Dictionary values are skipped the same way.
        for (const auto& item : j)
            if (plist_t node = fromJson(item))
                plist_array_append_item(array, node);
        return array;
    }
    case T::object: {
        plist_t dict = plist_new_dict();
        for (const auto& [key, item] : j.items())
            if (plist_t node = fromJson(item))
                plist_dict_set_item(dict, key.c_str(), node);
        return dict;
    }
    default:
        return nullptr;
    }
}

} // namespace

// AppEnvironment::singleton<Bundle>() picks this constructor, so each environment's bundle points
// at that environment's resources directory.
Bundle::Bundle(AppEnvironment& env) : m_resourcesDir(env.resourcesDir()) {}

Bundle::Bundle(std::filesystem::path resourcesDir) : m_resourcesDir(std::move(resourcesDir)) {}

Bundle::~Bundle() = default;

// One Bundle per installed environment, created on first call. It aborts as current() does when no
// environment is installed.
Bundle& Bundle::main() { return AppEnvironment::current().singleton<Bundle>(); }

std::optional<std::filesystem::path> Bundle::pathForResource(std::string_view name, std::string_view ext,
                                                             std::string_view subdirectory) const
{
    if (name.empty())
        return std::nullopt;
    std::string file(name);
    // A leading dot on ext is kept as it is, so name "icon" with ext "png" or ".png" gives
    // icon.png either way.
    if (!ext.empty()) {
        if (ext.front() != '.')
            file += '.';
        file += ext;
    }
    auto path = m_resourcesDir;
    if (!subdirectory.empty())
        path /= std::filesystem::path(subdirectory);
    path /= file;
    // The error_code form reports a missing directory as false instead of throwing. Directories
    // and other entries that are not regular files also give nothing.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec))
        return std::nullopt;
    return path;
}

const nlohmann::json& Bundle::info() const
{
    std::lock_guard lock(m_mutex);
    // Loaded once. A missing, unreadable or non-dictionary Info.plist caches an empty object, so
    // later calls do not read the file again and lookups simply miss.
    if (!m_info) {
        auto loaded = readPlist(m_resourcesDir / "Info.plist");
        m_info = std::make_unique<nlohmann::json>(loaded && loaded->is_object() ? std::move(*loaded)
                                                                                 : nlohmann::json::object());
    }
    return *m_info;
}

const nlohmann::json& Bundle::settings() const
{
    std::lock_guard lock(m_mutex);
    // Uses the same once-only loading as info(). overrideSetting writes into this cached object.
    if (!m_settings) {
        auto loaded = readPlist(m_resourcesDir / "AppSettings.plist");
        m_settings = std::make_unique<nlohmann::json>(loaded && loaded->is_object() ? std::move(*loaded)
                                                                                     : nlohmann::json::object());
    }
    return *m_settings;
}

void Bundle::overrideSetting(std::string_view key, nlohmann::json value)
{
    // settings() takes m_mutex itself, so it has to run before the lock here. It also makes sure
    // m_settings exists before it is written, so a later lazy load cannot replace the override.
    settings();
    std::lock_guard lock(m_mutex);
    (*m_settings)[std::string(key)] = std::move(value);
}

std::optional<nlohmann::json> Bundle::infoValue(std::string_view key) const
{
    const auto& dict = info();
    auto it = dict.find(key);
    if (it == dict.end())
        return std::nullopt;
    return *it;
}

namespace {
std::string textOr(const std::optional<nlohmann::json>& value)
{
    // A key that is present but whose value is not a text, such as a numeric CFBundleVersion, also
    // gives an empty text.
    return value && value->is_string() ? value->get<std::string>() : std::string();
}
} // namespace

std::string Bundle::bundleIdentifier() const { return textOr(infoValue("CFBundleIdentifier")); }
std::string Bundle::shortVersion() const { return textOr(infoValue("CFBundleShortVersionString")); }
std::string Bundle::buildVersion() const { return textOr(infoValue("CFBundleVersion")); }
std::string Bundle::bundleName() const { return textOr(infoValue("CFBundleName")); }
std::string Bundle::displayName() const { return textOr(infoValue("CFBundleDisplayName")); }

std::optional<nlohmann::json> Bundle::plist(std::string_view name) const
{
    std::filesystem::path file{std::string(name)};
    // "app_config" becomes app_config.plist, while "data.bin" keeps its extension and is still
    // read as a property list.
    if (!file.has_extension())
        file += ".plist";
    return readPlist(m_resourcesDir / file);
}

std::optional<nlohmann::json> Bundle::setting(std::string_view key) const
{
    const auto& dict = settings();
    auto it = dict.find(key);
    if (it == dict.end())
        return std::nullopt;
    return *it;
}

std::string Bundle::settingString(std::string_view key, std::string_view fallback) const
{
    auto value = setting(key);
    return value && value->is_string() ? value->get<std::string>() : std::string(fallback);
}

std::optional<nlohmann::json> Bundle::readPlist(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened returns nothing without a log entry. A file that opens but does
    // not parse, an empty one included, logs a warning.
    if (!in)
        return std::nullopt;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto parsed = parsePlist(bytes);
    if (!parsed)
        LOG_WARN("Bundle: {} is not a property list", path.string());
    return parsed;
}

std::optional<nlohmann::json> Bundle::parsePlist(std::string_view bytes)
{
    // plist_from_memory takes a 32-bit length, so larger inputs are refused before the cast below.
    // Empty input is refused too.
    if (bytes.empty() || bytes.size() > std::numeric_limits<uint32_t>::max())
        return std::nullopt;
    plist_t root = nullptr;
    plist_from_memory(bytes.data(), static_cast<uint32_t>(bytes.size()), &root);
    if (!root)
        return std::nullopt;
    // toJson copies everything out of the tree, so freeing it when owner leaves scope leaves the
    // returned JSON whole.
    PlistPtr owner(root);
    return toJson(root);
}

std::string Bundle::toXmlPlist(const nlohmann::json& value)
{
    plist_t root = fromJson(value);
    // A top-level value with no property-list form, such as null, is written as an empty
    // dictionary.
    if (!root)
        root = plist_new_dict();
    PlistPtr owner(root);
    char* xml = nullptr;
    uint32_t length = 0;
    plist_to_xml(root, &xml, &length);
    std::string text = xml ? std::string(xml, length) : std::string();
    if (xml)
        plist_to_xml_free(xml);
    return text;
}

bool Bundle::writePlist(const std::filesystem::path& path, const nlohmann::json& value)
{
    std::string xml = toXmlPlist(value);
    // An empty conversion result counts as failure, and no file is touched.
    if (xml.empty())
        return false;
    std::error_code ec;
    // A failure to create the directory is not reported here. It surfaces when the temporary file
    // fails to open below.
    if (path.has_parent_path())
        std::filesystem::create_directories(path.parent_path(), ec);
    auto temporary = path;
    // For settings.plist the text goes to settings.plist.tmp beside it, and the rename then
    // replaces the target in one step.
    temporary += ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(xml.data(), static_cast<std::streamsize>(xml.size()));
        out.flush();
        // A failed open or a failed write leaves the stream failed. The partial temporary file is
        // then removed and the target stays as it was.
        if (!out) {
            LOG_ERROR("Bundle: cannot write {}", temporary.string());
            std::filesystem::remove(temporary, ec);
            return false;
        }
    }
    std::filesystem::rename(temporary, path, ec);
    if (ec) {
        LOG_ERROR("Bundle: cannot write {}: {}", path.string(), ec.message());
        std::filesystem::remove(temporary, ec);
        return false;
    }
    return true;
}

} // namespace host
