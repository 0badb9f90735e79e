/*
 * Reads and writes the in-app language code in the standard user defaults, and derives it from the
 * phone's preferred languages when none is stored. userLanguage stores the derived code on first
 * use, so later calls read it back. The is... checks compare the current code on each call. The
 * preferred-languages provider lives in a mutex-guarded slot of the current AppEnvironment.
 */
#include "app/sharedui/ZQLanguageConfig.h"

#include "host/device/Locale.h"
#include "host/foundation/AppEnvironment.h"
#include "host/foundation/UserDefaults.h"

#include <nlohmann/json.hpp>

#include <mutex>

namespace {

struct PreferredLanguagesSlot {
    std::mutex mutex;
    ZQLanguageConfig::PreferredLanguagesProvider provider;
};

PreferredLanguagesSlot& preferredLanguagesSlot() { return host::AppEnvironment::current().singleton<PreferredLanguagesSlot>(); }

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

} // namespace

std::string ZQLanguageConfig::userLanguage()
{
    auto stored = host::UserDefaults::standard().stringForKey(kUserLanguageKey);
    // An empty stored string counts as absent and is replaced.
    if (stored && !stored->empty())
        return *stored;
    std::string language = systemLanguage();
    // Reading has a side effect: the normalised phone language becomes the stored choice.
    setUserLanguage(language);
    return language;
}

void ZQLanguageConfig::setUserLanguage(std::string_view code)
{
    if (code.empty()) {
        resetSystemLanguage();
        return;
    }
    auto& defaults = host::UserDefaults::standard();
    defaults.setString(kUserLanguageKey, code);
    defaults.setArray(kAppleLanguagesKey, nlohmann::json::array({std::string(code)}));
    defaults.synchronize();
}

std::string ZQLanguageConfig::normalizedLanguage(const std::string* firstPreferred)
{
    if (!firstPreferred)
        return "en";
    std::string_view entry = *firstPreferred;
    // Substring tests run in this order and the first hit wins: "zh-Hans-CN" gives "zh-Hans",
    // "zh-Hant-MO" gives "zh-Hant-HK", and "ru-RU" gives "ru".
    if (contains(entry, "zh-Hans"))
        return "zh-Hans";
    // These two traditional variants are kept exactly as they are.
    if (entry == "zh-Hant-TW" || entry == "zh-Hant-HK")
        return std::string(entry);
    if (contains(entry, "zh-Hant"))
        return "zh-Hant-HK";
    if (contains(entry, "en"))
        return "en";
    if (contains(entry, "ja"))
        return "ja";
    if (contains(entry, "ru"))
        return "ru";
    if (contains(entry, "id"))
        return "id";
    if (contains(entry, "ar"))
        return "ar";
    return "en";
}

std::string ZQLanguageConfig::systemLanguage()
{
    auto languages = preferredLanguages();
    return normalizedLanguage(languages.empty() ? nullptr : &languages.front());
}

void ZQLanguageConfig::resetSystemLanguage()
{
    auto& defaults = host::UserDefaults::standard();
    defaults.removeObjectForKey(kUserLanguageKey);
    defaults.removeObjectForKey(kAppleLanguagesKey);
    defaults.synchronize();
}

bool ZQLanguageConfig::isChinese() { return userLanguage() == "zh-Hans"; }
bool ZQLanguageConfig::isEnglish() { return userLanguage() == "en"; }
bool ZQLanguageConfig::isArabia() { return userLanguage() == "ar"; }

// True for any code beginning with "zh", such as "zh-Hant-TW".
bool ZQLanguageConfig::readsChinese() { return userLanguage().starts_with("zh"); }

bool ZQLanguageConfig::isMandarin()
{
    auto language = userLanguage();
    return language == "zh-Hans" || language == "zh-Hant";
}

std::vector<std::string> ZQLanguageConfig::preferredLanguages()
{
    PreferredLanguagesProvider provider;
    {
        auto& s = preferredLanguagesSlot();
        std::lock_guard lock(s.mutex);
        // The provider is copied under the lock and called only after the lock is released, so it
        // never runs while the mutex is held.
        provider = s.provider;
    }
    return host::device::Locale::preferredLanguages(provider);
}

void ZQLanguageConfig::setPreferredLanguagesProvider(PreferredLanguagesProvider provider)
{
    auto& s = preferredLanguagesSlot();
    std::lock_guard lock(s.mutex);
    s.provider = std::move(provider);
}
