#pragma once
// Per-module network configurations chosen by environment (0, 1 or 2; 1 at first). The first
// non-empty list added is the registry's for good; a module's configuration for the current
// environment is found in the list and kept in a cache, and every answer is a copy. This is the base
// library's own registry: the application's servers are chosen by its server configuration, not here.
#include "app/baselib/KelvoBaseModel.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class KelvoBaseNetConfig : public JsonModelOf<KelvoBaseNetConfig, KelvoBaseModel> {
public:
    static const JsonSchema& schema()
    {
        static const JsonSchema s = JsonSchema()
                                        .inherit(KelvoBaseModel::schema())
                                        .optionalField("env", &KelvoBaseNetConfig::m_env)
                                        .optionalField("moduleName", &KelvoBaseNetConfig::m_moduleName);
        return s;
    }
    std::uint64_t env() const { return m_env; }
    void setEnv(std::uint64_t v) { m_env = v; }
    const std::optional<std::string>& moduleName() const { return m_moduleName; }
    void setModuleName(std::optional<std::string> v) { m_moduleName = std::move(v); }

private:
    std::uint64_t m_env = 0;
    std::optional<std::string> m_moduleName;
};

using KelvoBaseNetConfigPtr = std::shared_ptr<KelvoBaseNetConfig>;

class KelvoNet : public JsonModelOf<KelvoNet, KelvoBaseModel> {
public:
    static const JsonSchema& schema();

    static KelvoNet& shareNet();

    static void addConfigs(const std::vector<KelvoBaseNetConfigPtr>& configs);
    // Numbers below 3 become the current environment; others are ignored.
    static void switchToEnv(std::uint64_t env);
    static KelvoBaseNetConfigPtr configForModule(std::string_view moduleName) { return shareNet().configFor(moduleName); }
    KelvoBaseNetConfigPtr configFor(std::string_view moduleName);

    const std::vector<KelvoBaseNetConfigPtr>& configs() const { return m_configs; }
    std::uint64_t currentEnv() const { return m_currentEnv; }
    const std::map<std::string, KelvoBaseNetConfigPtr, std::less<>>& currentConfigs() const { return m_currentConfigs; }

private:
    std::vector<KelvoBaseNetConfigPtr> m_configs;
    std::uint64_t m_currentEnv = 1;
    std::map<std::string, KelvoBaseNetConfigPtr, std::less<>> m_currentConfigs;
};
