#pragma once
// What the network layer knows of the phone's connection, and the shared reachability monitor of the
// HTTP layer.
//
// The phone's network state belongs to the layer that simulates the phone; it installs itself once per
// environment as the NetworkStatusSource (the handset does when it is made). The HTTP client asks it
// whether the current path carries traffic; the monitor reads and follows its reachability status.
// Without a source everything passes and the status stays unknown.
#include "host/foundation/Signal.h"

#include <functional>
#include <memory>

namespace host::net {

class NetworkStatusSource {
public:
    virtual ~NetworkStatusSource() = default;
    // -1 unknown, 0 not reachable, 1 reachable by cellular data, 2 reachable by Wi-Fi.
    virtual int reachabilityStatus() const = 0;
    // Whether traffic gets through the path the phone uses now (any thread).
    virtual bool currentPathPassesTraffic() const = 0;
    // Every change of the status, on the main thread, while the disposable lives.
    [[nodiscard]] virtual Disposable observeReachability(std::function<void(int status)> handler) = 0;
};

// The source of the current environment (replaces an earlier one); nothing before one is installed.
void installNetworkStatusSource(std::shared_ptr<NetworkStatusSource> source);
std::shared_ptr<NetworkStatusSource> networkStatusSource();

// The reachability monitor that the HTTP layer shares: unknown (-1) from its start until its first
// report, a turn of the main run loop later; from then on the source's status and each change of it.
// Main thread only.
class NetworkReachabilityManager : public std::enable_shared_from_this<NetworkReachabilityManager> {
public:
    static constexpr int kStatusUnknown = -1;
    static constexpr int kStatusNotReachable = 0;
    static constexpr int kStatusReachableViaWWAN = 1;
    static constexpr int kStatusReachableViaWiFi = 2;

    // The environment's shared monitor (not started until someone starts it).
    static NetworkReachabilityManager& sharedManager();
    static std::shared_ptr<NetworkReachabilityManager> sharedManagerPtr();

    void startMonitoring();
    void stopMonitoring();
    bool isMonitoring() const { return m_monitoring; }
    int networkReachabilityStatus() const { return m_status; }
    bool isReachable() const { return m_status == kStatusReachableViaWWAN || m_status == kStatusReachableViaWiFi; }
    // Called on main with each status the monitor reports.
    void setReachabilityStatusChangeBlock(std::function<void(int status)> block) { m_block = std::move(block); }

private:
    void report(int status);

    bool m_monitoring = false;
    int m_status = kStatusUnknown;
    unsigned m_generation = 0;
    Disposable m_subscription;
    std::function<void(int)> m_block;
};

} // namespace host::net
