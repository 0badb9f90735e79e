/*
 * Holds the monitoring settings as one singleton per environment. The app name and the domain
 * override sit under the mutex. The server state is an atomic that startWithAppName writes and the
 * upload manager reads.
 */
#include "app/apm/KQApmSDK.h"

#include "app/request/VeltraServerConfig.h"
#include "app/telemetry/ZQTelemetrySettings.h"
#include "host/foundation/AppEnvironment.h"
#include "host/net/Url.h"

KQApmSDK& KQApmSDK::shared() { return host::AppEnvironment::current().singleton<KQApmSDK>(); }

void KQApmSDK::startWithAppName(std::string appName, std::uint64_t serverState)
{
    {
        std::lock_guard lock(m_mutex);
        m_appName = std::move(appName);
    }
    m_serverState = serverState;
}

std::string KQApmSDK::appName() const
{
    std::lock_guard lock(m_mutex);
    return m_appName;
}

// An override set by setBusinessDomains is returned as a copy. Otherwise the list is rebuilt on
// every call, so a change to the single-server setting takes effect at once.
std::vector<std::string> KQApmSDK::businessDomains() const
{
    {
        std::lock_guard lock(m_mutex);
        if (m_domains)
            return *m_domains;
    }
    std::vector<std::string> domains{ZQTelemetrySettings::businessDomain()};
    if (const auto& single = VeltraServerConfig::sharedInstance().serverURLOverride()) {
        // An override URL that fails to parse, or has no host, adds nothing.
        if (auto url = host::net::Url::parse(*single); url && !url->host().empty())
            domains.push_back(url->host());
    }
    return domains;
}

// Passing nullopt drops the override and goes back to the computed list.
void KQApmSDK::setBusinessDomains(std::optional<std::vector<std::string>> domains)
{
    std::lock_guard lock(m_mutex);
    m_domains = std::move(domains);
}
