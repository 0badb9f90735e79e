/*
 * Holds the environment's network status source and the reachability monitor that reads it. The
 * source sits in a mutex-guarded slot, one per environment, so it can be installed and read from
 * any thread. Starting the monitor posts one task to the main queue; that task subscribes to the
 * source's changes and reports its current status. Every start and stop increments a generation
 * counter, so a task posted by an earlier start does nothing.
 */
#include "host/net/NetworkReachabilityManager.h"

#include "host/foundation/AppEnvironment.h"
#include "host/foundation/DispatchQueue.h"

#include <mutex>

namespace host::net {

namespace {

struct SourceSlot {
    mutable std::mutex mutex;
    std::shared_ptr<NetworkStatusSource> source;
};

SourceSlot& slot() { return AppEnvironment::current().singleton<SourceSlot>(); }

} // namespace

void installNetworkStatusSource(std::shared_ptr<NetworkStatusSource> source)
{
    auto& s = slot();
    std::lock_guard lock(s.mutex);
    // Replaces any earlier source; holders of the old one keep their shared reference.
    s.source = std::move(source);
}

std::shared_ptr<NetworkStatusSource> networkStatusSource()
{
    auto& s = slot();
    std::lock_guard lock(s.mutex);
    return s.source;
}

NetworkReachabilityManager& NetworkReachabilityManager::sharedManager()
{
    return AppEnvironment::current().singleton<NetworkReachabilityManager>();
}

std::shared_ptr<NetworkReachabilityManager> NetworkReachabilityManager::sharedManagerPtr()
{
    return AppEnvironment::current().singletonPtr<NetworkReachabilityManager>();
}

void NetworkReachabilityManager::startMonitoring()
{
    // Clears the subscription and status of any earlier start, so starting twice leaves one
    // subscription.
    stopMonitoring();
    m_monitoring = true;
    // From 0: start moves the generation to 2, stop to 3, and a second start to 5; the first
    // posted task sees 2 ≠ 5 and returns.
    const unsigned generation = ++m_generation;
    std::weak_ptr<NetworkReachabilityManager> weak = weak_from_this();
    // The platform's monitor learns the status asynchronously: the first report comes a turn later.
    DispatchQueue::main().async([weak, generation] {
        auto self = weak.lock();
        // Also returns when the manager was released or stopped before the main queue ran this
        // task.
        if (!self || !self->m_monitoring || self->m_generation != generation)
            return;
        auto source = networkStatusSource();
        if (!source)
            return;
        // The handler holds only a weak reference, so the subscription does not keep the manager
        // alive.
        self->m_subscription = source->observeReachability([weak](int status) {
            if (auto me = weak.lock())
                me->report(status);
        });
        // The status is read after subscribing, so a change between the two steps still reaches
        // report.
        self->report(source->reachabilityStatus());
    });
}

void NetworkReachabilityManager::stopMonitoring()
{
    m_monitoring = false;
    ++m_generation;
    m_subscription.dispose();
    // The status returns to unknown without calling the block.
    m_status = kStatusUnknown;
}

void NetworkReachabilityManager::report(int status)
{
    if (!m_monitoring)
        return;
    m_status = status;
    if (m_block)
        m_block(status);
}

} // namespace host::net
