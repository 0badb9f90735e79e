#pragma once
// The station handler's gateway ping monitor. While a station works with the phone the Wi-Fi path
// must stay awake and observable: ten echo requests a second to the gateway keep the radio from
// dozing, and every five seconds the socket server's state and the traffic since the last report go
// to the log, so a broken link can be read from the phone's log afterwards.
//
// Threads: pingGateway, the gateway retry and isMonitoring belong to the main thread. The ticks and
// everything they count (pingCount, the traffic counters, the gateway they ping) live on the
// monitor's serial queue ("com.zenko.ping-monitor"); each tick hands its ping to the main thread and
// never waits for it. pingCount and monitoredGateway may be read from any thread.
#include "host/foundation/RunLoop.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace host {
class DispatchQueue;
}

class ZQGatewayPingMonitor : public std::enable_shared_from_this<ZQGatewayPingMonitor> {
public:
    static std::shared_ptr<ZQGatewayPingMonitor> create();

    // The switch ("NOTI_Ping_Gateway"), on channels with the station entry only: YES (re)starts the
    // ticks with a fresh gateway (retried every 3 s while there is none and YES was the last request),
    // NO stops them. Ten ticks a second on the monitor's queue; 49 of every 50 ping the gateway, the
    // 50th logs the socket server's state and the Wi-Fi traffic and picks up a changed gateway. The
    // ticks hold the monitor weakly: its release stops them.
    void pingGateway(bool start);
    bool pingGatewayRequested() const { return m_pingRequested; }
    bool isMonitoring() const { return m_monitoring; }
    // Where the ticks run (a serial queue of the monitor's own unless set; tests use the main queue).
    void setMonitorQueue(std::shared_ptr<host::DispatchQueue> queue);
    // One tick of the monitor, on its queue.
    void monitorTick();
    std::int32_t pingCount() const { return m_pingCount.load(); }
    // The gateway the ticks ping.
    std::string monitoredGateway() const;
    // "上行：…, 下行速度:…": en0's received and sent bytes since the last call (32-bit differences),
    // or empty without an en0 link entry that is up or running. On the monitor's queue.
    std::string checkNetworkflow();
    // The same against the counters a caller keeps (the pinger's own), which it moves on.
    static std::string wifiFlowSince(std::uint32_t& inputBytesOld, std::uint32_t& outputBytesOld);
    // "%dB" to 1023, "%.1fKB" to 1048575, "%.2fMB" to 1073741823, else "%.3fGB" (negative counts as B).
    static std::string bytesToAvaiUnit(std::int32_t bytes);

private:
    ZQGatewayPingMonitor() = default;
    void startMonitor(const std::string& gateway);
    void stopMonitor();
    host::DispatchQueue& monitorQueue();

    // Main thread.
    bool m_pingRequested = false;
    bool m_monitoring = false;
    host::RunLoop::TaskId m_gatewayRetry = 0;
    std::shared_ptr<host::DispatchQueue> m_monitorQueue; // set on main before the first start
    // The monitor's queue (pingCount is atomic for readers elsewhere).
    std::atomic<std::int32_t> m_pingCount{0};
    std::uint32_t m_wifiIBytesOld = 0;
    std::uint32_t m_wifiOBytesOld = 0;
    host::RunLoop::TaskId m_tickTask = 0;
    unsigned m_tickGeneration = 0;
    std::string m_gateway;
    mutable std::mutex m_gatewayMutex; // m_gateway is written by the ticks and read by tests
};
