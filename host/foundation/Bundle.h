#pragma once
// The application bundle: the resources directory of the current AppEnvironment, its Info.plist, the
// property lists inside it, and AppSettings.plist, which holds the application's configurable values
// (keys and secrets included) so that none of them is compiled in.
//
// Property lists (XML or binary) map onto JSON: dictionaries and arrays as such, integers, reals,
// booleans and strings as themselves, data as json binary, dates as seconds since 1970 (a double).
#include <nlohmann/json_fwd.hpp>

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace host {

class AppEnvironment;

class Bundle {
public:
    explicit Bundle(AppEnvironment& env);
    explicit Bundle(std::filesystem::path resourcesDir);
    ~Bundle();

    // The bundle of the current AppEnvironment.
    static Bundle& main();

    const std::filesystem::path& resourcesDir() const { return m_resourcesDir; }

    // "<name>.<ext>" (or name alone when ext is empty) in the resources directory, or in a
    // subdirectory of it; nothing when no such file exists.
    std::optional<std::filesystem::path> pathForResource(std::string_view name, std::string_view ext,
                                                         std::string_view subdirectory = {}) const;

    // A value of Info.plist (read once).
    std::optional<nlohmann::json> infoValue(std::string_view key) const;
    // Texts of Info.plist; empty when missing.
    std::string bundleIdentifier() const;   // CFBundleIdentifier
    std::string shortVersion() const;       // CFBundleShortVersionString
    std::string buildVersion() const;       // CFBundleVersion
    std::string bundleName() const;         // CFBundleName
    std::string displayName() const;        // CFBundleDisplayName

    // A property list of the resources directory, e.g. plist("app_config.plist") (".plist" is added
    // to a name without extension); nothing when missing or unreadable.
    std::optional<nlohmann::json> plist(std::string_view name) const;

    // A configurable value of AppSettings.plist (read once).
    std::optional<nlohmann::json> setting(std::string_view key) const;
    // Puts a value in force for this run in place of the file's (tests and the main job point the
    // settings that name outside servers at their own).
    void overrideSetting(std::string_view key, nlohmann::json value);
    // A text setting, or fallback when it is missing or not a text.
    std::string settingString(std::string_view key, std::string_view fallback) const;

    // Any property list file, XML or binary.
    static std::optional<nlohmann::json> readPlist(const std::filesystem::path& path);
    static std::optional<nlohmann::json> parsePlist(std::string_view bytes);
    // Writes an XML property list (through a temporary file, so a reader never sees half of it).
    // Nulls have no property-list form and are left out.
    static bool writePlist(const std::filesystem::path& path, const nlohmann::json& value);
    static std::string toXmlPlist(const nlohmann::json& value);

private:
    const nlohmann::json& info() const;
    const nlohmann::json& settings() const;

    std::filesystem::path m_resourcesDir;
    mutable std::mutex m_mutex;
    mutable std::unique_ptr<nlohmann::json> m_info;
    mutable std::unique_ptr<nlohmann::json> m_settings;
};

} // namespace host
