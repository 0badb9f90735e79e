/*
 * A registry reached through the application environment's singleton. addConfigs fills it once,
 * configFor looks in its cache and then in the list, and every match is handed out as a copy, so
 * callers cannot change the stored entries.
 */
#include "app/baselib/KelvoNet.h"

#include "host/foundation/AppEnvironment.h"

const JsonSchema& KelvoNet::schema()
{
    static const JsonSchema s = JsonSchema()
                                    .inherit(KelvoBaseModel::schema())
                                    .transientField("configs", &KelvoNet::m_configs)
                                    .optionalField("currentEnv", &KelvoNet::m_currentEnv);
    return s;
}

KelvoNet& KelvoNet::shareNet() { return host::AppEnvironment::current().singleton<KelvoNet>(); }

void KelvoNet::addConfigs(const std::vector<KelvoBaseNetConfigPtr>& configs)
{
    auto& net = shareNet();
    // A list of only null pointers leaves the registry empty, so a later call can still fill it.
    if (configs.empty() || !net.m_configs.empty())
        return;
    for (const auto& c : configs)
        if (c)
            net.m_configs.push_back(c);
}

void KelvoNet::switchToEnv(std::uint64_t env)
{
    if (env < 3)
        shareNet().m_currentEnv = env;
}

namespace {
KelvoBaseNetConfigPtr copyOf(const KelvoBaseNetConfig& config)
{
    return std::dynamic_pointer_cast<KelvoBaseNetConfig>(config.copyModel());
}
} // namespace

KelvoBaseNetConfigPtr KelvoNet::configFor(std::string_view moduleName)
{
    if (moduleName.empty())
        return nullptr;
    if (auto it = m_currentConfigs.find(moduleName); it != m_currentConfigs.end()) {
        const auto& cached = it->second;
        // Switching environment does not clear the cache: an entry from another environment fails
        // this check and is replaced from the list.
        if (cached && cached->env() == m_currentEnv && cached->moduleName() == moduleName)
            return copyOf(*cached);
    }
    // The first match in list order wins.
    for (const auto& config : m_configs) {
        if (config->env() == m_currentEnv && config->moduleName() == moduleName) {
            m_currentConfigs[std::string(moduleName)] = copyOf(*config);
            return copyOf(*config);
        }
    }
    return nullptr;
}
