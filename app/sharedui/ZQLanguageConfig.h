#pragma once
// The language the operator chose inside the application, independent of the phone's own setting.
// It lives only in user defaults ("QDUserLanguageKey", mirrored into "AppleLanguages"); nothing is
// cached, so a change applies to the very next lookup.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

inline constexpr std::string_view kUserLanguageKey = "QDUserLanguageKey";
inline constexpr std::string_view kAppleLanguagesKey = "AppleLanguages";

class ZQLanguageConfig {
public:
    ZQLanguageConfig() = delete;

    // The stored code; on first use the phone's language, normalised and stored.
    static std::string userLanguage();
    // Stores a non-empty code under both keys; an empty one resets to the phone's language.
    static void setUserLanguage(std::string_view code);
    // The phone's first preferred language mapped to a supported code ("en" when none matches).
    static std::string systemLanguage();
    // The supported code for one preferred-language entry (nothing: no preferred language at all).
    static std::string normalizedLanguage(const std::string* firstPreferred);
    static void resetSystemLanguage();

    static bool isChinese();
    static bool isEnglish();
    static bool isArabia();
    static bool isMandarin();
    // The interface is in simplified or traditional Chinese: texts that only come in Chinese (the
    // business's names of its channel and its test items) can be read as they are.
    static bool readsChinese();

    // The phone's preferred languages, first the most preferred. The platform answers the
    // application's own "AppleLanguages" when it holds one; otherwise the phone's list, which the
    // installed provider gives (by default the simulated phone's list from its profile).
    using PreferredLanguagesProvider = std::function<std::vector<std::string>()>;
    static std::vector<std::string> preferredLanguages();
    // Per environment; an empty function restores the default.
    static void setPreferredLanguagesProvider(PreferredLanguagesProvider provider);
};
