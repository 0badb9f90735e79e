#pragma once
// The request-monitoring component's settings: whether requests are taken at all, the monitoring
// name every record carries, and the state that picks the collector (1 test, 2 production; records
// of any other state stay until one is set). Written once at start-up, read from any thread.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class KQApmSDK {
public:
    static KQApmSDK& shared();

    void startWithAppName(std::string appName, std::uint64_t serverState);

    bool isNeedFetch() const { return m_isNeedFetch; }
    std::string appName() const;
    std::uint64_t serverState() const { return m_serverState; }

    // The business's domain names whose requests are monitored: the configured domain, and the
    // host of the single-server setting when one is in force. A test may set its own.
    std::vector<std::string> businessDomains() const;
    void setBusinessDomains(std::optional<std::vector<std::string>> domains);

private:
    std::atomic<bool> m_isNeedFetch{true};
    mutable std::mutex m_mutex;
    std::string m_appName;
    std::atomic<std::uint64_t> m_serverState{0};
    std::optional<std::vector<std::string>> m_domains;
};
