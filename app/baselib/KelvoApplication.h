#pragma once
// The base library's application settings: a channel, a channel name and free extra values, of which
// those set with archive are kept in the file "KelvoApplication.txt" of the library's storage (one
// JSON object) and read back when the settings are made again (after a restart). One per environment.
// Nothing in this application uses them; they are the library's offer to applications built on it.
#include "app/baselib/KelvoBaseApplicationConfig.h"
#include "app/baselib/KelvoFileStorage.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

class KelvoApplication : public JsonModelOf<KelvoApplication, KelvoBaseModel> {
public:
    static constexpr std::string_view kStorageFile = "KelvoApplication.txt";

    static const JsonSchema& schema();
    KelvoApplication();

    static KelvoApplication& shareApplication();

    // Properties the settings class itself declares go into config, the others into extraConfig
    // (not kept in the file). Nothing happens without settings.
    static void applyConfig(const KelvoBaseModel* settings);
    static std::optional<std::string> appChannel();
    static std::optional<std::string> appChannelName();
    // The application's short version string.
    static std::string appVersion();
    static std::optional<nlohmann::json> extraValueForKey(std::string_view key);
    static void setExtraValue(const std::optional<nlohmann::json>& value, std::optional<std::string_view> key)
    {
        setExtraValue(value, key, false);
    }
    // With archive the value is also written into the file. A missing value or key changes nothing.
    static void setExtraValue(const std::optional<nlohmann::json>& value, std::optional<std::string_view> key, bool archive);
    static void synchronizeValue(const nlohmann::json& value, std::string_view key);
    // Drops the kept values from memory (values set without keeping stay) and empties the file.
    static void clear();

    const std::shared_ptr<KelvoBaseApplicationConfig>& config() const { return m_config; }
    const nlohmann::json& extraConfig() const { return m_extraConfig; }
    const KelvoFileStoragePtr& fs() const { return m_fs; }

private:
    nlohmann::json readKept() const;

    std::shared_ptr<KelvoBaseApplicationConfig> m_config;
    nlohmann::json m_extraConfig = nlohmann::json::object();
    KelvoFileStoragePtr m_fs;
};
