#pragma once
// A continuous gateway pinger that measures round trips: ten echo requests a second to one host,
// each answer or silence (2 s) told to the delegate with its time in milliseconds. The echo
// component, its reports and the delegate live on the main thread; the 100 ms timer runs on a queue
// of the helper's own and hands each send to the main thread. Nothing in the application creates
// one; it is kept for diagnosis.
#include "host/device/IcmpEcho.h"
#include "host/foundation/Clock.h"
#include "host/foundation/ErrorOr.h"
#include "host/foundation/RunLoop.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace host {
class DispatchQueue;
}

struct ARTPingItem {
    std::uint16_t sequence = 0;
    host::Clock::Instant startTime{};
};

class AsyncRTPingDelegate {
public:
    virtual ~AsyncRTPingDelegate() = default;
    // Milliseconds of the round trip, or 0 with the error of a silence or a failed send.
    virtual void didPingSucccessWithTime(float milliseconds, const std::optional<host::Error>& error) = 0;
};

class AsyncRTPingHelper : public std::enable_shared_from_this<AsyncRTPingHelper> {
public:
    // The error code of a request that got no answer in time (the URL-loading domain's).
    static constexpr int kTimeoutCode = 111;
    static constexpr double kTimeout = 2.0;
    static constexpr double kInterval = 0.1;

    // initWithHostName: the component for the host and an empty item list.
    static std::shared_ptr<AsyncRTPingHelper> initWithHostName(std::string hostName);
    ~AsyncRTPingHelper();

    void setDelegate(std::weak_ptr<AsyncRTPingDelegate> delegate) { m_delegate = std::move(delegate); }
    const std::string& hostName() const { return m_hostName; }
    // Where the timer runs (a serial queue of the helper's own unless set).
    void setTimerQueue(std::shared_ptr<host::DispatchQueue> queue) { m_timerQueue = std::move(queue); }

    // Starts the component (main thread); the timer starts once it has an address.
    void startPing();
    void stopPing();
    // The 100 ms repeating timer, replacing an earlier one.
    void actionTimer();
    // One request when the component has an address, else a new component for hostName (main thread).
    void sendPingData();
    std::string checkNetworkflow();
    static std::string bytesToAvaiUnit(std::int32_t bytes);

    std::vector<ARTPingItem> pingItems() const;
    std::int32_t pingCount() const;
    const std::shared_ptr<host::device::IcmpEcho>& simplePing() const { return m_simplePing; }

private:
    explicit AsyncRTPingHelper(std::string hostName);
    void makeComponent();
    void tick();
    void didSend(std::uint16_t sequence);
    void didReceive(std::uint16_t sequence);
    void didFailToSend(std::uint16_t sequence, int code, const std::string& reason);
    void tell(float milliseconds, const std::optional<host::Error>& error);
    host::DispatchQueue& timerQueue();

    std::string m_hostName;
    std::weak_ptr<AsyncRTPingDelegate> m_delegate;
    std::shared_ptr<host::device::IcmpEcho> m_simplePing; // main thread
    mutable std::mutex m_lock;                            // items, counters
    std::vector<ARTPingItem> m_pingItems;
    std::int32_t m_pingCount = 0;
    std::uint32_t m_wifiIBytesOld = 0;
    std::uint32_t m_wifiOBytesOld = 0;
    std::shared_ptr<host::DispatchQueue> m_timerQueue;
    host::RunLoop::TaskId m_timer = 0; // on the timer queue
    unsigned m_timerGeneration = 0;    // under m_lock
};
