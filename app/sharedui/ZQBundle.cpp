/*
 * Looks texts up in per-language JSON string tables inside the bundle's .lproj folders. A lookup
 * first picks a folder: the user's chosen language, else the platform's language list, else the
 * development language. A code is accepted only when isPlainCode passes and its folder exists. The
 * table is then read through a per-environment cache that parses each file once under a mutex.
 * Missing tables, missing keys and unusable names all end in the default value or the key.
 */
#include "app/sharedui/ZQBundle.h"

#include "app/core/LocalizedText.h"
#include "app/sharedui/ZQLanguageConfig.h"
#include "host/foundation/AppEnvironment.h"
#include "host/foundation/Bundle.h"
#include "host/foundation/Log.h"
#include "host/foundation/UserDefaults.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <map>
#include <memory>
#include <mutex>

namespace {

using Table = std::map<std::string, std::string, std::less<>>;

// String tables are resources and never change while the application runs: each file is parsed once
// per environment. The chosen language is not cached (it is read from user defaults every time).
class StringTableCache {
public:
    // Returns the shared parsed table for a path. The lock covers both the search and the parse,
    // so concurrent first requests for one file parse it only once.
    std::shared_ptr<const Table> table(const std::filesystem::path& path)
    {
        std::lock_guard lock(m_mutex);
        auto key = path.string();
        if (auto it = m_tables.find(key); it != m_tables.end())
            return it->second;
        // A file that cannot be opened leaves this table empty, and it is cached like any other,
        // so every key in it falls back and the file is not tried again.
        auto loaded = std::make_shared<Table>();
        std::ifstream in(path, std::ios::binary);
        if (in) {
            // With exceptions off, malformed JSON gives a discarded value instead of throwing, and
            // the object check rejects it.
            auto parsed = nlohmann::json::parse(in, nullptr, false);
            if (parsed.is_object()) {
                // Entries whose translation is not a string are skipped, so their keys fall back
                // as if absent.
                for (const auto& [source, translation] : parsed.items())
                    if (translation.is_string())
                        loaded->emplace(source, translation.get<std::string>());
            } else {
                LOG_WARN("string table {} is not a JSON object", key);
            }
        }
        m_tables.emplace(key, loaded);
        return loaded;
    }

private:
    std::mutex m_mutex;
    // Keyed by the path's text, so two spellings of one file are parsed and cached separately.
    std::map<std::string, std::shared_ptr<const Table>> m_tables;
};

// There is one cache per application environment, so environments never share tables.
StringTableCache& cache() { return host::AppEnvironment::current().singleton<StringTableCache>(); }

// A language code names a folder directly under the bundle: no separators, no "..".
bool isPlainCode(std::string_view code)
{
    if (code.empty() || code == "." || code == "..")
        return false;
    // A separator would let the name reach into a folder other than the bundle's resources.
    return code.find('/') == std::string_view::npos && code.find('\\') == std::string_view::npos &&
           code.find('\0') == std::string_view::npos;
}

} // namespace

std::optional<std::filesystem::path> ZQBundle::languageFolder(std::string_view code)
{
    if (!isPlainCode(code))
        return std::nullopt;
    // For example, "en" gives <resources>/en.lproj.
    auto folder = host::Bundle::main().resourcesDir() / (std::string(code) + ".lproj");
    // The error_code overload does not throw; any filesystem error counts as no folder.
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec))
        return std::nullopt;
    return folder;
}

std::string ZQBundle::developmentLanguage()
{
    // A missing, non-string or empty region falls through to the fixed default.
    if (auto region = host::Bundle::main().infoValue("CFBundleDevelopmentRegion"); region && region->is_string())
        if (auto text = region->get<std::string>(); !text.empty())
            return text;
    return "zh-Hans";
}

std::optional<ZQBundle> ZQBundle::qd_mainBundle()
{
    std::string language = ZQLanguageConfig::userLanguage();
    if (language.empty())
        return std::nullopt;
    // A chosen language without a folder gives nothing, so mainLocalizedStringForKey falls back to
    // the platform's choice.
    if (auto folder = languageFolder(language))
        return ZQBundle(*folder);
    return std::nullopt;
}

std::optional<ZQBundle> ZQBundle::platformLanguageBundle()
{
    // Entries are tried in the platform's order; non-string entries and codes without a folder are
    // skipped.
    if (auto languages = host::UserDefaults::standard().arrayForKey(kAppleLanguagesKey))
        for (const auto& entry : *languages)
            if (entry.is_string())
                if (auto folder = languageFolder(entry.get<std::string>()))
                    return ZQBundle(*folder);
    if (auto folder = languageFolder(developmentLanguage()))
        return ZQBundle(*folder);
    return std::nullopt;
}

std::string ZQBundle::languageCode() const
{
    return m_folder.stem().string();
}

std::string ZQBundle::localizedStringForKey(std::string_view key, std::string_view value, std::string_view table) const
{
    // An empty table name selects the default table.
    std::string name = table.empty() ? std::string("Localizable") : std::string(table);
    // A table name that fails the check is never opened, and the lookup falls to the default.
    if (isPlainCode(name)) {
        auto strings = cache().table(m_folder / (name + ".json"));
        // The map's transparent comparator lets a string_view key be found without building a
        // string.
        if (auto it = strings->find(key); it != strings->end())
            return it->second;
    }
    // With key "A" and an empty value the key "A" itself comes back.
    return std::string(value.empty() ? key : value);
}

std::string ZQBundle::mainLocalizedStringForKey(std::string_view key, std::string_view value, std::string_view table)
{
    if (auto bundle = qd_mainBundle())
        return bundle->localizedStringForKey(key, value, table);
    if (auto bundle = platformLanguageBundle())
        return bundle->localizedStringForKey(key, value, table);
    // Reached only when neither the chosen language nor any platform language has a folder.
    return std::string(value.empty() ? key : value);
}

void ZQBundle::installLanguageBundle()
{
    // From now on, every localizedText() call in the core library uses the main-bundle lookup with
    // the default table and an empty default.
    setLocalizedTextLookup([](std::string_view source) { return ZQBundle::localizedString(source); });
}
