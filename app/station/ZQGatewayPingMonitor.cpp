// The gateway ping monitor: the switch and its gateway retry on main, the ticks on the monitor's own
// serial queue (see the header).
#include "app/station/ZQGatewayPingMonitor.h"

#include "app/core/DataManager.h"
#include "app/core/ZQChannelParams.h"
#include "app/core/ZQVersionInfoModel.h"
#include "app/station/PingHelper.h"
#include "app/station/ServerSocketManager.h"
#include "host/device/Handset.h"
#include "host/foundation/DispatchQueue.h"
#include "host/foundation/Log.h"

#include <fmt/format.h>

namespace {

constexpr double kTickInterval = 0.1;
constexpr double kGatewayRetryDelay = 3.0;
// At 100 ms per tick, 50 ticks is the 5 s between the status logs.
constexpr std::int32_t kReportTick = 50;

// True only when the version info and its channel parameters both exist and the station entry flag
// is on.
bool hasStationEntry()
{
    auto info = DataManager::sharedInstance().getVersionInfoModel();
    auto params = info ? info->channelParameters() : nullptr;
    return params && ZQChannelParams::isOn(params->hasTarvoEntry());
}

std::optional<std::string> currentGateway()
{
    auto gateway = DataManager::sharedInstance().getGatewayIpForCurrentWiFi();
    // An empty gateway string counts as no gateway.
    if (!gateway || gateway->empty())
        return std::nullopt;
    return gateway;
}

} // namespace

std::shared_ptr<ZQGatewayPingMonitor> ZQGatewayPingMonitor::create() { return std::shared_ptr<ZQGatewayPingMonitor>(new ZQGatewayPingMonitor); }

void ZQGatewayPingMonitor::setMonitorQueue(std::shared_ptr<host::DispatchQueue> queue) { m_monitorQueue = std::move(queue); }

host::DispatchQueue& ZQGatewayPingMonitor::monitorQueue()
{
    // A serial queue is made on first use unless setMonitorQueue supplied one; every tick and
    // start or stop step runs on it.
    if (!m_monitorQueue)
        m_monitorQueue = host::DispatchQueue::createSerial("com.zenko.ping-monitor");
    return *m_monitorQueue;
}

std::string ZQGatewayPingMonitor::monitoredGateway() const
{
    // The lock guards m_gateway, which is written on the monitor queue while other threads may
    // read it.
    std::lock_guard lock(m_gatewayMutex);
    return m_gateway;
}

void ZQGatewayPingMonitor::pingGateway(bool start)
{
    // Without the station entry, even a stop request is ignored.
    if (!hasStationEntry())
        return;
    // The gateway retry checks this flag, so a later stop makes a pending retry do nothing.
    m_pingRequested = start;
    // A newer request replaces a retry still waiting for a gateway.
    if (m_gatewayRetry) {
        host::RunLoop::main().cancel(m_gatewayRetry);
        m_gatewayRetry = 0;
    }
    if (!start) {
        if (m_monitoring) {
            LOG_INFO("ping暂停");
            stopMonitor();
        }
        return;
    }
    LOG_INFO("开始ping了");
    // The stop and the start are queued in that order on the same serial queue, so the old tick
    // chain ends before the new one begins.
    stopMonitor();
    auto gateway = currentGateway();
    if (!gateway) {
        LOG_INFO("get gateway failed");
        std::weak_ptr<ZQGatewayPingMonitor> weak = weak_from_this();
        // The retry repeats every 3 s until a gateway is found or the request is withdrawn.
        m_gatewayRetry = host::RunLoop::main().postAfter(host::Seconds(kGatewayRetryDelay), [weak] {
            auto self = weak.lock();
            if (!self)
                return;
            self->m_gatewayRetry = 0;
            if (self->m_pingRequested)
                self->pingGateway(true);
        });
        return;
    }
    startMonitor(*gateway);
}

void ZQGatewayPingMonitor::startMonitor(const std::string& gateway)
{
    m_monitoring = true;
    std::weak_ptr<ZQGatewayPingMonitor> weak = weak_from_this();
    monitorQueue().async([weak, gateway] {
        auto self = weak.lock();
        if (!self)
            return;
        {
            std::lock_guard lock(self->m_gatewayMutex);
            self->m_gateway = gateway;
        }
        // Ticks started under an older generation return without running or re-arming.
        unsigned generation = ++self->m_tickGeneration;
        // The first tick at once, then one every 100 ms; each re-arms the next while the monitor lives
        // and no newer start or stop came.
        auto tick = std::make_shared<std::function<void()>>();
        // Only the scheduled task owns the tick function; the function refers to itself weakly, so
        // once the chain stops re-arming, the function is freed.
        std::weak_ptr<std::function<void()>> weakTick = tick;
        *tick = [weak, generation, weakTick] {
            auto self = weak.lock();
            if (!self || self->m_tickGeneration != generation)
                return;
            self->monitorTick();
            if (auto next = weakTick.lock())
                self->m_tickTask = self->monitorQueue().after(host::Seconds(kTickInterval), [next] { (*next)(); });
        };
        self->m_tickTask = self->monitorQueue().after(host::Seconds(0), [tick] { (*tick)(); });
    });
}

void ZQGatewayPingMonitor::stopMonitor()
{
    m_monitoring = false;
    std::weak_ptr<ZQGatewayPingMonitor> weak = weak_from_this();
    monitorQueue().async([weak] {
        auto self = weak.lock();
        if (!self)
            return;
        // Bumping the generation also stops a tick that the cancel call does not catch.
        ++self->m_tickGeneration;
        if (self->m_tickTask) {
            self->monitorQueue().cancel(self->m_tickTask);
            self->m_tickTask = 0;
        }
    });
}

void ZQGatewayPingMonitor::monitorTick()
{
    // The ticks with counts 1 to 49 ping. Count 50 logs instead and resets the counter, so the
    // pattern repeats every 50 ticks.
    std::int32_t count = ++m_pingCount;
    if (count >= kReportTick && count < 2 * kReportTick) {
        LOG_INFO("5s 一监控：{}", ServerSocketManager::getSocketDescription());
        LOG_INFO("{}", checkNetworkflow());
        m_pingCount = 0;
        // A station may have moved the phone to another network meanwhile.
        if (auto gateway = currentGateway()) {
            std::lock_guard lock(m_gatewayMutex);
            if (*gateway != m_gateway)
                m_gateway = *gateway;
        }
        return;
    }
    auto helper = PingHelper::create();
    std::string gateway = monitoredGateway();
    // setHost prepares a component: that belongs on the main thread, with the attempt.
    bool silent = count % 10 == 0;
    std::weak_ptr<ZQGatewayPingMonitor> weak = weak_from_this();
    auto ping = [helper, gateway, silent, weak] {
        helper->setHost(gateway);
        helper->pingWithBlock([silent, weak](bool success) {
            if (silent || success)
                return;
            auto self = weak.lock();
            if (!self)
                return;
            // The traffic counters are the tick queue's.
            self->monitorQueue().async([weak] {
                if (auto s = weak.lock())
                    LOG_INFO("{}", s->checkNetworkflow());
            });
        });
    };
    // A tick runs on the monitor queue, so the ping is normally posted to main; it runs at once
    // only when the caller is already on main.
    if (host::RunLoop::main().isCurrent())
        ping();
    else
        host::RunLoop::main().post(std::move(ping));
}

std::string ZQGatewayPingMonitor::checkNetworkflow()
{
    // The old counters persist in members, so each report covers the span since the previous one;
    // the first report covers everything since the stored values began at zero.
    return wifiFlowSince(m_wifiIBytesOld, m_wifiOBytesOld);
}

std::string ZQGatewayPingMonitor::wifiFlowSince(std::uint32_t& inputBytesOld, std::uint32_t& outputBytesOld)
{
    for (const auto& entry : host::device::Handset::current().networkInterfaces()) {
        // Only en0's link-level entry counts, and only if it is up or running; with none, the
        // result is empty.
        if (entry.family != host::device::AddressFamily::Link || entry.name != "en0" || !(entry.up || entry.running))
            continue;
        // Differences in 32 bits: a counter that wrapped shows as a small or negative count.
        auto received = static_cast<std::int32_t>(entry.inputBytes - inputBytesOld);
        auto sent = static_cast<std::int32_t>(entry.outputBytes - outputBytesOld);
        inputBytesOld = entry.inputBytes;
        outputBytesOld = entry.outputBytes;
        return fmt::format("上行：{}, 下行速度:{}", bytesToAvaiUnit(received), bytesToAvaiUnit(sent));
    }
    return {};
}

// A negative count stays below 1024 and prints in bytes. 1536 gives "1.5KB", and 3145728 gives
// "3.00MB".
std::string ZQGatewayPingMonitor::bytesToAvaiUnit(std::int32_t bytes)
{
    if (bytes < 1024)
        return fmt::format("{}B", bytes);
    if (bytes < 1048576)
        return fmt::format("{:.1f}KB", bytes / 1024.0);
    if (bytes < 1073741824)
        return fmt::format("{:.2f}MB", bytes / 1048576.0);
    return fmt::format("{:.3f}GB", bytes / 1073741824.0);
}
