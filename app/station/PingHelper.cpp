/*
 * Runs one ping attempt at a time on the main thread and gives its result to every completion
 * queued while it ran. pingWithBlock queues a completion and starts an attempt, either directly or
 * by posting startOnMain. startAttempt builds a fresh echo component through makeComponent, whose
 * delegate callbacks end the attempt in endWithFlag, and optionally arms a time-out that calls
 * pingTimeOut. m_lock guards the completion list, both flags and the host texts, while the
 * component and the time-out id are touched only on the main thread. endWithFlag returns early
 * once m_isPinging is false, so an attempt hands out its result once.
 */
#include "app/station/PingHelper.h"

#include "app/core/KelvoIpAddressTool.h"
#include "host/foundation/Log.h"

// The constructor is private, so every helper is owned by a shared_ptr, which shared_from_this in
// pingWithBlock, startAttempt and endWithFlag requires.
std::shared_ptr<PingHelper> PingHelper::create() { return std::shared_ptr<PingHelper>(new PingHelper()); }

PingHelper::~PingHelper()
{
    // The delegate callbacks hold the helper only weakly, so callbacks arriving after this point
    // find no helper and do nothing.
    if (m_pingFoundation)
        m_pingFoundation->stop();
}

std::string PingHelper::host() const
{
    std::lock_guard lock(m_lock);
    return m_host;
}

void PingHelper::setHost(std::string host)
{
    {
        std::lock_guard lock(m_lock);
        // Copied rather than moved: host is still needed below to build the component.
        m_host = host;
    }
    // The component is built here but not started; startAttempt replaces it with a new one for
    // each attempt.
    m_pingFoundation = makeComponent(host);
}

std::string PingHelper::hostForCheck() const
{
    std::lock_guard lock(m_lock);
    return m_hostForCheck;
}

void PingHelper::setHostForCheck(std::string host)
{
    std::lock_guard lock(m_lock);
    m_hostForCheck = std::move(host);
}

bool PingHelper::isPinging() const
{
    std::lock_guard lock(m_lock);
    return m_isPinging;
}

std::size_t PingHelper::waitingCount() const
{
    std::lock_guard lock(m_lock);
    return m_completionBlocks.size();
}

void PingHelper::pingWithBlock(Completion block)
{
    bool onMain = host::RunLoop::main().isCurrent();
    {
        std::lock_guard lock(m_lock);
        // A null block still starts an attempt but waits for nothing.
        if (block)
            m_completionBlocks.push_back(std::move(block));
        // A later caller joins the running or queued attempt: two calls from a tick thread post
        // startOnMain once, and the second call only adds its block.
        if (m_isPinging || m_startQueued)
            return;
        if (!onMain)
            m_startQueued = true;
    }
    if (onMain) {
        startPing();
        return;
    }
    // From a tick thread: the attempt belongs to the main thread, and the tick must not wait on it
    // (a busy main thread would stall the monitor's timer).
    auto self = shared_from_this();
    host::RunLoop::main().post([self] { self->startOnMain(); });
}

void PingHelper::startOnMain()
{
    {
        std::lock_guard lock(m_lock);
        // Cleared before the running check so that later calls can queue a start again; blocks
        // queued meanwhile are answered by whichever attempt runs.
        m_startQueued = false;
        if (m_isPinging)
            return;
    }
    startPing();
}

std::shared_ptr<host::device::IcmpEcho> PingHelper::makeComponent(const std::string& target)
{
    auto echo = host::device::IcmpEcho::create(target);
    std::weak_ptr<PingHelper> weak = weak_from_this();
    host::device::IcmpEcho::Delegate d;
    // The echo captures itself only weakly, so its delegate does not keep it alive.
    std::weak_ptr<host::device::IcmpEcho> weakEcho = echo;
    d.didStart = [weakEcho](const std::string&) {
        // One request without data once the address is known.
        if (auto e = weakEcho.lock())
            e->sendPing();
    };
    // Each failure is logged and ends the attempt with false; the weak capture keeps a pending
    // component from holding the helper.
    d.didFail = [weak](int code, const std::string& reason) {
        if (auto self = weak.lock()) {
            self->logFailure(fmt::format("code[{}]-{}", code, reason));
            self->endWithFlag(false);
        }
    };
    d.didFailToSendPacket = [weak](std::uint16_t, int code, const std::string& reason) {
        if (auto self = weak.lock()) {
            self->logFailure(fmt::format("code[{}]-{}", code, reason));
            self->endWithFlag(false);
        }
    };
    // The first reply ends the attempt; any later reply finds m_isPinging false in endWithFlag and
    // changes nothing.
    d.didReceiveResponse = [weak](std::uint16_t) {
        if (auto self = weak.lock())
            self->endWithFlag(true);
    };
    echo->setDelegate(std::move(d));
    return echo;
}

void PingHelper::startAttempt(const std::string& target, bool armTimeout)
{
    if (m_pingFoundation)
        m_pingFoundation->stop();
    m_pingFoundation.reset();
    {
        std::lock_guard lock(m_lock);
        // Raised before the component starts, so a callback reaching endWithFlag finds an attempt
        // to end.
        m_isPinging = true;
    }
    auto& loop = host::RunLoop::main();
    // A doubleCheck started during a startPing attempt cancels its time-out, so that attempt then
    // ends only through a component callback.
    if (m_timeoutTask) {
        loop.cancel(m_timeoutTask);
        m_timeoutTask = 0;
    }
    m_pingFoundation = makeComponent(target);
    m_pingFoundation->start();
    if (!armTimeout)
        return;
    // The pending time-out holds the helper: a tick's helper lives exactly as long as its attempt.
    auto self = shared_from_this();
    // With the default 2.0 seconds, pingTimeOut runs two seconds after the start unless
    // endWithFlag cancels the task first.
    m_timeoutTask = loop.postAfter(host::Seconds(m_timeout), [self] {
        // Cleared first so endWithFlag does not try to cancel the task that is running.
        self->m_timeoutTask = 0;
        self->pingTimeOut();
    });
}

void PingHelper::startPing() { startAttempt(host(), true); }

void PingHelper::doubleCheck() { startAttempt(hostForCheck(), false); }

void PingHelper::pingTimeOut()
{
    // One log line per waiting callback: three queued completions give three lines.
    std::size_t waiting = waitingCount();
    for (std::size_t i = 0; i < waiting; ++i)
        logFailure("超时");
    endWithFlag(false);
}

void PingHelper::logFailure(const std::string& reason) const
{
    LOG_INFO("ping失败，原因：{}； 当前连接IP地址：{}, 网关：{}", reason, KelvoIpAddressTool::getIpv4Address(), host());
}

void PingHelper::endWithFlag(bool success)
{
    if (m_timeoutTask) {
        host::RunLoop::main().cancel(m_timeoutTask);
        m_timeoutTask = 0;
    }
    std::vector<Completion> blocks;
    {
        std::lock_guard lock(m_lock);
        // A second end is a no-op, for example a reply that arrives after the time-out has already
        // ended the attempt.
        if (!m_isPinging)
            return;
        m_isPinging = false;
        blocks = std::move(m_completionBlocks);
        // clear makes the list empty regardless of the state a moved-from vector is left in.
        m_completionBlocks.clear();
    }
    // The callbacks may drop the last other reference to the helper.
    auto keep = shared_from_this();
    if (m_pingFoundation) {
        // Released before the callbacks run, so a callback that pings again gets a fresh
        // component.
        m_pingFoundation->stop();
        m_pingFoundation.reset();
    }
    // Run outside the lock, so a callback may call pingWithBlock without blocking on m_lock.
    for (auto& block : blocks)
        block(success);
}
