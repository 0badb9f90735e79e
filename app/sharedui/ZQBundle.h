#pragma once
// Text lookup in the language chosen inside the application. Every text is looked up by its Chinese
// source text in the string table of a language folder of the application bundle:
// resources/<code>.lproj/<table>.json, one JSON object from source text to translation (the default
// table is "Localizable"). A language is honoured only when its folder exists.
//
// Looking a text up through the main bundle (ZQBundle::localizedString, or localizedText() of the core
// library once installLanguageBundle() has run) takes the folder of the chosen language; without one
// it falls back to the platform's own choice, the first "AppleLanguages" entry that has a folder, else
// the bundle's development language. A key that the table does not hold gives the default value when
// that is not empty, else the key itself.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

class ZQBundle {
public:
    explicit ZQBundle(std::filesystem::path languageFolder) : m_folder(std::move(languageFolder)) {}

    // The folder of the chosen language inside the main bundle; nothing when the language is empty or
    // the bundle has no folder for it.
    static std::optional<ZQBundle> qd_mainBundle();
    // The folder the platform picks for the main bundle (see above); nothing when there is none.
    static std::optional<ZQBundle> platformLanguageBundle();

    // This folder's lookup.
    std::string localizedStringForKey(std::string_view key, std::string_view value = {},
                                      std::string_view table = {}) const;
    const std::filesystem::path& folder() const { return m_folder; }
    // The language code the folder holds ("en" for ".../en.lproj").
    std::string languageCode() const;

    // The main bundle's lookup, in the chosen language.
    static std::string mainLocalizedStringForKey(std::string_view key, std::string_view value = {},
                                                 std::string_view table = {});
    // The application's usual call: the default table, an empty default value.
    static std::string localizedString(std::string_view key) { return mainLocalizedStringForKey(key); }

    // Routes the core library's localizedText() through this lookup for the current environment (the
    // platform switches the main bundle's class once, before any screen exists).
    static void installLanguageBundle();

    // The language folder for a code, when the bundle has one.
    static std::optional<std::filesystem::path> languageFolder(std::string_view code);
    // The bundle's development language (Info.plist "CFBundleDevelopmentRegion", else "zh-Hans").
    static std::string developmentLanguage();

private:
    std::filesystem::path m_folder;
};

// Shorthand for ZQBundle::localizedString.
inline std::string ZQLocalized(std::string_view source) { return ZQBundle::localizedString(source); }
