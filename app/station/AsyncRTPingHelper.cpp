/*
 * Drives the round-trip pinger. initWithHostName builds the echo component, and its didStart
 * report arms a 100 ms timer on the helper's queue. Each tick hands sendPingData to the main
 * thread, and didSend records the sequence number with its send time. Then either didReceive or a
 * 2 s check on the main run loop removes the item and reports through tell. m_lock guards the item
 * list, the tick counter and the timer generation, because the timer queue and the main thread
 * both touch them.
 */
#include "app/station/AsyncRTPingHelper.h"

#include "app/core/KelvoIpAddressTool.h"
#include "app/station/ServerSocketManager.h"
#include "app/station/ZQGatewayPingMonitor.h"
#include "host/foundation/DispatchQueue.h"
#include "host/foundation/Log.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

std::shared_ptr<AsyncRTPingHelper> AsyncRTPingHelper::initWithHostName(std::string hostName)
{
    // The component is made after construction because weak_from_this is empty until a shared_ptr
    // owns the object, and the delegate callbacks need that weak reference.
    auto helper = std::shared_ptr<AsyncRTPingHelper>(new AsyncRTPingHelper(std::move(hostName)));
    helper->makeComponent();
    return helper;
}

AsyncRTPingHelper::AsyncRTPingHelper(std::string hostName) : m_hostName(std::move(hostName)) {}

AsyncRTPingHelper::~AsyncRTPingHelper()
{
    if (m_simplePing)
        m_simplePing->stop();
}

host::DispatchQueue& AsyncRTPingHelper::timerQueue()
{
    if (!m_timerQueue)
        m_timerQueue = host::DispatchQueue::createSerial("com.zenko.rt-ping");
    return *m_timerQueue;
}

void AsyncRTPingHelper::makeComponent()
{
    // A component being replaced is stopped first. The callbacks below hold only weak references,
    // so the component never keeps the helper alive.
    if (m_simplePing)
        m_simplePing->stop();
    m_simplePing = host::device::IcmpEcho::create(m_hostName);
    std::weak_ptr<AsyncRTPingHelper> weak = weak_from_this();
    host::device::IcmpEcho::Delegate d;
    d.didStart = [weak](const std::string&) {
        if (auto self = weak.lock())
            self->actionTimer();
    };
    d.didFail = [weak](int code, const std::string& reason) {
        if (auto self = weak.lock()) {
            LOG_INFO("ping失败：code[{}]-{}", code, reason);
            LOG_INFO("{}", self->checkNetworkflow());
        }
    };
    d.didSendPacket = [weak](std::uint16_t sequence) {
        if (auto self = weak.lock())
            self->didSend(sequence);
    };
    d.didFailToSendPacket = [weak](std::uint16_t sequence, int code, const std::string& reason) {
        if (auto self = weak.lock())
            self->didFailToSend(sequence, code, reason);
    };
    d.didReceiveResponse = [weak](std::uint16_t sequence) {
        if (auto self = weak.lock())
            self->didReceive(sequence);
    };
    m_simplePing->setDelegate(std::move(d));
}

void AsyncRTPingHelper::startPing() { m_simplePing->start(); }

void AsyncRTPingHelper::stopPing()
{
    {
        std::lock_guard lock(m_lock);
        // Raising the generation makes any fire already queued return without ticking or rearming,
        // even before the cancel below runs on the timer queue.
        ++m_timerGeneration;
    }
    std::weak_ptr<AsyncRTPingHelper> weak = weak_from_this();
    timerQueue().async([weak] {
        if (auto self = weak.lock(); self && self->m_timer) {
            self->timerQueue().cancel(self->m_timer);
            self->m_timer = 0;
        }
    });
    if (m_simplePing)
        m_simplePing->stop();
}

void AsyncRTPingHelper::actionTimer()
{
    unsigned generation;
    {
        std::lock_guard lock(m_lock);
        generation = ++m_timerGeneration;
    }
    std::weak_ptr<AsyncRTPingHelper> weak = weak_from_this();
    // The fire closure reschedules itself through a weak pointer so that it does not own itself.
    // Each scheduled task holds the strong pointer, so the chain lives while a task is pending and
    // is freed once a stale generation stops it.
    auto fire = std::make_shared<std::function<void()>>();
    std::weak_ptr<std::function<void()>> weakFire = fire;
    *fire = [weak, generation, weakFire] {
        auto self = weak.lock();
        if (!self)
            return;
        {
            std::lock_guard lock(self->m_lock);
            // A fire left over from an earlier actionTimer, or from before stopPing, sees a newer
            // generation and ends the chain here.
            if (self->m_timerGeneration != generation)
                return;
        }
        self->tick();
        if (auto next = weakFire.lock())
            self->m_timer = self->timerQueue().after(host::Seconds(kInterval), [next] { (*next)(); });
    };
    timerQueue().async([weak, fire] {
        auto self = weak.lock();
        if (!self)
            return;
        // Cancelling first means that a second actionTimer, such as after a rebuilt component
        // starts again, leaves only one timer running.
        if (self->m_timer)
            self->timerQueue().cancel(self->m_timer);
        self->m_timer = self->timerQueue().after(host::Seconds(kInterval), [fire] { (*fire)(); });
    });
}

void AsyncRTPingHelper::tick()
{
    std::weak_ptr<AsyncRTPingHelper> weak = weak_from_this();
    auto send = [weak] {
        if (auto self = weak.lock())
            self->sendPingData();
    };
    // The component is used only on the main thread; when the tick already runs there, the send
    // happens at once.
    if (host::RunLoop::main().isCurrent())
        send();
    else
        host::RunLoop::main().post(std::move(send));
    bool report = false;
    {
        std::lock_guard lock(m_lock);
        // At one tick per 100 ms, 50 ticks make the five-second socket report, after which the
        // counter restarts at zero.
        if (++m_pingCount >= 50) {
            m_pingCount = 0;
            report = true;
        }
    }
    if (report)
        LOG_INFO("5s 一监控：{}", ServerSocketManager::getSocketDescription());
}

void AsyncRTPingHelper::sendPingData()
{
    // Without a host address the request cannot go out, so a fresh component is built and started.
    // Its didStart then calls actionTimer, which replaces the running timer.
    if (m_simplePing && m_simplePing->hostAddress()) {
        m_simplePing->sendPing();
        return;
    }
    makeComponent();
    m_simplePing->start();
}

void AsyncRTPingHelper::didSend(std::uint16_t sequence)
{
    auto now = host::RunLoop::main().clock().now();
    {
        std::lock_guard lock(m_lock);
        // The send time comes from the main run loop's clock, the same clock didReceive subtracts
        // from.
        m_pingItems.push_back(ARTPingItem{sequence, now});
    }
    std::weak_ptr<AsyncRTPingHelper> weak = weak_from_this();
    host::RunLoop::main().postAfter(host::Seconds(kTimeout), [weak, sequence] {
        auto self = weak.lock();
        if (!self)
            return;
        {
            std::lock_guard lock(self->m_lock);
            auto it = std::find_if(self->m_pingItems.begin(), self->m_pingItems.end(),
                                   [&](const ARTPingItem& i) { return i.sequence == sequence; });
            // If didReceive has already removed the item, no timeout is told.
            if (it == self->m_pingItems.end())
                return;
            self->m_pingItems.erase(it);
        }
        LOG_INFO("ping失败，原因：超时； 当前连接IP地址：{}, 网关：{}", KelvoIpAddressTool::getIpv4Address(), self->m_hostName);
        LOG_INFO("{}", self->checkNetworkflow());
        self->tell(0, host::Error{kTimeoutCode, "The request timed out."});
    });
}

void AsyncRTPingHelper::didReceive(std::uint16_t sequence)
{
    std::optional<ARTPingItem> item;
    bool logIt;
    {
        std::lock_guard lock(m_lock);
        auto it = std::find_if(m_pingItems.begin(), m_pingItems.end(),
                               [&](const ARTPingItem& i) { return i.sequence == sequence; });
        // An answer that arrives after its 2 s check has removed the item is dropped, so each
        // recorded send is told at most once.
        if (it == m_pingItems.end())
            return;
        item = *it;
        m_pingItems.erase(it);
        // pingCount cycles from 0 to 49, and a remainder of 0 holds for 5 of those 50 values, so
        // about one success in ten is logged.
        logIt = m_pingCount % 10 == 0;
    }
    auto elapsed = host::RunLoop::main().clock().now() - item->startTime;
    // Example: an answer 35.4 ms after the send gives 35.4 to the delegate and 35 in the log.
    float milliseconds = std::chrono::duration<float, std::milli>(elapsed).count();
    if (logIt) {
        LOG_INFO("ping成功； 当前连接IP地址：{}, 网关：{}，延迟：{}ms", KelvoIpAddressTool::getIpv4Address(), m_hostName,
                 static_cast<int>(milliseconds));
        LOG_INFO("{}", checkNetworkflow());
    }
    tell(milliseconds, std::nullopt);
}

void AsyncRTPingHelper::didFailToSend(std::uint16_t, int code, const std::string& reason)
{
    host::Error error{code, reason};
    LOG_INFO("发包失败--->{}", fmt::format("code[{}]-{}", code, reason));
    LOG_INFO("{}", checkNetworkflow());
    tell(0, error);
}

void AsyncRTPingHelper::tell(float milliseconds, const std::optional<host::Error>& error)
{
    if (auto delegate = m_delegate.lock())
        delegate->didPingSucccessWithTime(milliseconds, error);
}

std::string AsyncRTPingHelper::checkNetworkflow()
{
    std::lock_guard lock(m_lock);
    return ZQGatewayPingMonitor::wifiFlowSince(m_wifiIBytesOld, m_wifiOBytesOld);
}

std::string AsyncRTPingHelper::bytesToAvaiUnit(std::int32_t bytes) { return ZQGatewayPingMonitor::bytesToAvaiUnit(bytes); }

std::vector<ARTPingItem> AsyncRTPingHelper::pingItems() const
{
    std::lock_guard lock(m_lock);
    return m_pingItems;
}

std::int32_t AsyncRTPingHelper::pingCount() const
{
    std::lock_guard lock(m_lock);
    return m_pingCount;
}
