#include "host/foundation/RunLoop.h"

#include "host/foundation/AppEnvironment.h"

#include <algorithm>
#include <utility>
#include <stdexcept>
#include <unordered_map>

namespace host {

namespace {
thread_local RunLoop* t_currentLoop = nullptr;

std::mutex g_handlerMutex;
TaskExceptionHandler g_exceptionHandler;

// How long real waits last when a manual clock has nothing to jump to.
constexpr auto kPollSlice = std::chrono::milliseconds(10);
constexpr auto kMaxIdleRealWait = std::chrono::seconds(10);
constexpr auto kQuietPeriod = std::chrono::milliseconds(50);
} // namespace

void setTaskExceptionHandler(TaskExceptionHandler handler)
{
    std::lock_guard lock(g_handlerMutex);
    g_exceptionHandler = std::move(handler);
}

struct RunLoopShared {
    struct Entry {
        RunLoop::TaskId id;
        RunLoop::Task task;
        const void* owner = nullptr;
        std::string performName;
        // A repeating timer's next firing (fast mode paces those).
        bool repeating = false;
    };
    using Key = std::pair<Clock::Instant, std::uint64_t>;

    mutable std::mutex mutex;
    std::condition_variable cv;
    std::map<Key, Entry> queue;
    std::unordered_map<RunLoop::TaskId, Key> index;
    std::uint64_t nextSeq = 1;
    bool stopped = false;
    int external = 0;
    // The loop these entries belong to while it exists: work finishing on another thread posts its
    // result through here, and a loop already gone takes nothing.
    std::mutex lifeMutex;
    RunLoop* loop = nullptr;
    // Bounded external work: id -> the real instant after which it no longer counts.
    std::map<std::uint64_t, std::chrono::steady_clock::time_point> bounded;
    std::uint64_t nextBoundedId = 1;
    // Bounded entries whose bound has not passed (caller holds the mutex).
    int liveBounded() const
    {
        auto now = std::chrono::steady_clock::now();
        int n = 0;
        for (const auto& [id, until] : bounded)
            if (until > now)
                ++n;
        return n;
    }
    // Moves on with every post, stop and end of external work. The loop reads it before it looks for
    // work and sleeps only while it has not moved, so news that comes between the look and the sleep
    // (when nobody is waiting yet to be notified) is never slept through.
    std::uint64_t generation = 0;

    std::uint64_t currentGeneration() const
    {
        std::lock_guard lock(mutex);
        return generation;
    }
};

RunLoop::RunLoop(std::shared_ptr<Clock> clock, std::string name)
    : m_clock(std::move(clock)), m_name(std::move(name)), m_shared(std::make_shared<RunLoopShared>())
{
    if (!m_clock)
        throw std::invalid_argument("RunLoop needs a clock");
    m_shared->loop = this;
}

RunLoop::~RunLoop()
{
    {
        std::lock_guard life(m_shared->lifeMutex);
        m_shared->loop = nullptr;
    }
    // The tasks still waiting go with the loop, here, while it is whole. Work in flight elsewhere (an
    // echo whose reply has not come) holds the shared state beyond the loop; were the tasks left in it,
    // what they hold would be destroyed on whichever thread lets go of that state last, inside its own
    // locks, with this loop freed: a helper whose end stops its echo would cancel into the transport
    // that is just then reporting to it, and into this loop. A task's destructor may cancel other tasks
    // of this loop or post new ones; those go too, without running. One at a time, so the loop stays
    // consistent for them, and outside its locks.
    for (;;) {
        RunLoopShared::Entry left;
        {
            std::lock_guard lock(m_shared->mutex);
            auto it = m_shared->queue.begin();
            if (it == m_shared->queue.end())
                break;
            left = std::move(it->second);
            m_shared->index.erase(left.id);
            m_shared->queue.erase(it);
        }
    }
    if (t_currentLoop == this)
        t_currentLoop = nullptr;
}

RunLoop* RunLoop::current() { return t_currentLoop; }

RunLoop& RunLoop::main() { return AppEnvironment::current().mainLoop(); }

void RunLoop::bindToCurrentThread() { t_currentLoop = this; }

void RunLoop::unbindFromCurrentThread()
{
    if (t_currentLoop == this)
        t_currentLoop = nullptr;
}

bool RunLoop::isCurrent() const { return t_currentLoop == this; }

RunLoop::TaskId RunLoop::post(Task task) { return postAfter(Seconds(0), std::move(task)); }

RunLoop::TaskId RunLoop::postAfter(Seconds delay, Task task) { return postEntry(delay, std::move(task), false); }

RunLoop::TaskId RunLoop::postRepeatingAfter(Seconds delay, Task task) { return postEntry(delay, std::move(task), true); }

RunLoop::TaskId RunLoop::postEntry(Seconds delay, Task task, bool repeating)
{
    if (delay.count() < 0 || delay.count() != delay.count())
        delay = Seconds(0);
    auto due = m_clock->now() + std::chrono::duration_cast<std::chrono::nanoseconds>(delay);
    // Held to the end: once the task is queued it may run, and end the loop, before this returns.
    auto shared = m_shared;
    std::uint64_t seq;
    {
        std::lock_guard lock(shared->mutex);
        seq = shared->nextSeq++;
        RunLoopShared::Key key{due, seq};
        shared->queue.emplace(key, RunLoopShared::Entry{seq, std::move(task), nullptr, {}, repeating});
        shared->index.emplace(seq, key);
        ++shared->generation;
    }
    // Notified after the unlock, so the woken loop does not run straight into the held mutex.
    shared->cv.notify_all();
    return seq;
}

bool RunLoop::cancel(TaskId id)
{
    RunLoopShared::Entry removed;
    {
        std::lock_guard lock(m_shared->mutex);
        auto it = m_shared->index.find(id);
        if (it == m_shared->index.end())
            return false;
        auto q = m_shared->queue.find(it->second);
        if (q != m_shared->queue.end()) {
            removed = std::move(q->second);
            m_shared->queue.erase(q);
        }
        m_shared->index.erase(it);
    }
    // The task (and what it captured) is destroyed outside the lock.
    return true;
}

RunLoop::TaskId RunLoop::performAfterDelay(const void* owner, std::string name, Seconds delay, Task task)
{
    auto id = postAfter(delay, std::move(task));
    std::lock_guard lock(m_shared->mutex);
    auto it = m_shared->index.find(id);
    if (it != m_shared->index.end()) {
        auto& entry = m_shared->queue.at(it->second);
        entry.owner = owner;
        entry.performName = std::move(name);
    }
    return id;
}

void RunLoop::cancelPerforms(const void* owner, std::string_view name)
{
    std::vector<RunLoopShared::Entry> removed;
    std::lock_guard lock(m_shared->mutex);
    for (auto it = m_shared->queue.begin(); it != m_shared->queue.end();) {
        if (it->second.owner == owner && owner && it->second.performName == name) {
            m_shared->index.erase(it->second.id);
            removed.push_back(std::move(it->second));
            it = m_shared->queue.erase(it);
        } else {
            ++it;
        }
    }
}

void RunLoop::cancelAllPerforms(const void* owner)
{
    std::vector<RunLoopShared::Entry> removed;
    std::lock_guard lock(m_shared->mutex);
    for (auto it = m_shared->queue.begin(); it != m_shared->queue.end();) {
        if (owner && it->second.owner == owner) {
            m_shared->index.erase(it->second.id);
            removed.push_back(std::move(it->second));
            it = m_shared->queue.erase(it);
        } else {
            ++it;
        }
    }
}

bool RunLoop::hasPendingPerform(const void* owner, std::string_view name) const
{
    std::lock_guard lock(m_shared->mutex);
    return std::any_of(m_shared->queue.begin(), m_shared->queue.end(), [&](const auto& kv) {
        return kv.second.owner == owner && kv.second.performName == name;
    });
}

bool RunLoop::runOneTurn()
{
    std::uint64_t seqLimit;
    Clock::Instant turnNow = m_clock->now();
    {
        std::lock_guard lock(m_shared->mutex);
        seqLimit = m_shared->nextSeq;
    }
    bool ranAny = false;
    for (;;) {
        Task task;
        {
            std::lock_guard lock(m_shared->mutex);
            auto it = m_shared->queue.begin();
            if (it == m_shared->queue.end() || it->first.first > turnNow || it->first.second >= seqLimit)
                break;
            task = std::move(it->second.task);
            m_shared->index.erase(it->second.id);
            m_shared->queue.erase(it);
        }
        ranAny = true;
        if (!task)
            continue;
        try {
            task();
        } catch (...) {
            TaskExceptionHandler handler;
            {
                std::lock_guard lock(g_handlerMutex);
                handler = g_exceptionHandler;
            }
            if (!handler)
                throw;
            handler(std::current_exception());
        }
    }
    return ranAny;
}

std::size_t RunLoop::runUntilIdle()
{
    std::size_t turns = 0;
    while (runOneTurn())
        ++turns;
    return turns;
}

bool RunLoop::onlyRepeatingPending() const
{
    std::lock_guard lock(m_shared->mutex);
    return std::all_of(m_shared->queue.begin(), m_shared->queue.end(), [](const auto& kv) { return kv.second.repeating; });
}

void RunLoop::setRealTimeDeadline(Seconds delay, Task task)
{
    m_realDeadline = std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::nanoseconds>(delay);
    m_realDeadlineTask = std::move(task);
}

std::optional<Clock::Instant> RunLoop::nextDue() const
{
    std::lock_guard lock(m_shared->mutex);
    if (m_shared->queue.empty())
        return std::nullopt;
    return m_shared->queue.begin()->first.first;
}

std::optional<Seconds> RunLoop::timeUntilNextTask() const
{
    auto due = nextDue();
    if (!due)
        return std::nullopt;
    auto d = *due - m_clock->now();
    return std::max(Seconds(0), std::chrono::duration_cast<Seconds>(d));
}

std::size_t RunLoop::pendingCount() const
{
    std::lock_guard lock(m_shared->mutex);
    return m_shared->queue.size();
}

void RunLoop::advance(Seconds delta)
{
    auto* manual = dynamic_cast<ManualClock*>(m_clock.get());
    if (!manual)
        throw std::logic_error("RunLoop::advance needs a ManualClock");
    auto target = manual->now() + std::chrono::duration_cast<std::chrono::nanoseconds>(std::max(delta, Seconds(0)));
    runUntilIdle();
    waitForBoundedWork();
    for (;;) {
        auto due = nextDue();
        if (!due || *due > target)
            break;
        manual->advanceTo(*due);
        runUntilIdle();
        waitForBoundedWork();
    }
    manual->advanceTo(target);
    runUntilIdle();
}

void RunLoop::waitForWork(Clock::Instant realDeadline, std::uint64_t seenGeneration)
{
    std::unique_lock lock(m_shared->mutex);
    if (m_shared->stopped || m_shared->generation != seenGeneration)
        return;
    auto realNow = std::chrono::steady_clock::now();
    if (realDeadline <= realNow)
        return;
    m_shared->cv.wait_until(lock, realDeadline);
}

bool RunLoop::runUntil(const std::function<bool()>& pred, Seconds timeout)
{
    auto timeoutNs = std::chrono::duration_cast<std::chrono::nanoseconds>(std::max(timeout, Seconds(0)));
    auto deadline = m_clock->now() + timeoutNs;
    auto realStart = std::chrono::steady_clock::now();
    auto realLimit = realStart + std::min<std::chrono::nanoseconds>(timeoutNs, kMaxIdleRealWait);
    auto* manual = dynamic_cast<ManualClock*>(m_clock.get());
    for (;;) {
        const auto seen = m_shared->currentGeneration();
        runUntilIdle();
        if (pred())
            return true;
        auto due = nextDue();
        if (manual) {
            bool externalPending = externalWorkCount() > 0;
            if (!externalPending && due && *due <= deadline) {
                manual->advanceTo(*due);
                continue;
            }
            auto realNow = std::chrono::steady_clock::now();
            if (externalPending) {
                // Work in flight: wait for it as long as the caller allowed, in real time.
                if (realNow >= realStart + timeoutNs)
                    return pred();
                waitForWork(std::min(realStart + timeoutNs, realNow + kPollSlice), seen);
                continue;
            }
            // Nothing will fall due before the deadline. Give other threads a short quiet period to hand
            // work over; when none comes (or the real-time budget is spent), jump to the deadline.
            if (realNow < realLimit) {
                waitForWork(std::min(realLimit, realNow + kQuietPeriod), seen);
                if (runUntilIdle() > 0)
                    continue;
            }
            manual->advanceTo(deadline);
            runUntilIdle();
            return pred();
        } else {
            auto now = m_clock->now();
            if (now >= deadline)
                return pred();
            auto wake = deadline;
            if (due && *due < wake)
                wake = *due;
            waitForWork(std::chrono::steady_clock::now() + (wake - now), seen);
        }
    }
}

void RunLoop::run()
{
    // The stop flag is not cleared here: a stop() that comes before the loop's thread reaches run()
    // (a serial queue destroyed right after it was made) must still end it.
    auto* manual = dynamic_cast<ManualClock*>(m_clock.get());
    // Fast mode's pacing: the real and virtual instants at which virtual time was last tied to real time.
    std::optional<std::pair<std::chrono::steady_clock::time_point, Clock::Instant>> paced;
    while (!isStopped()) {
        const auto seen = m_shared->currentGeneration();
        while (!isStopped() && runOneTurn()) {
        }
        if (isStopped())
            break;
        auto realNow = std::chrono::steady_clock::now();
        // A limit in real time holds whatever the clock does (it may stand still while requests are in
        // flight, or race ahead): its task is posted once it has passed.
        if (m_realDeadline && realNow >= *m_realDeadline) {
            m_realDeadline.reset();
            post(std::move(m_realDeadlineTask));
            continue;
        }
        auto realWake = [&](std::chrono::steady_clock::time_point wake) {
            return m_realDeadline ? std::min(wake, *m_realDeadline) : wake;
        };
        auto due = nextDue();
        if (manual) {
            if (m_fastMode && due && externalWorkCount() == 0) {
                if (!onlyRepeatingPending()) {
                    paced.reset();
                    manual->advanceTo(*due);
                    continue;
                }
                // Nothing but repeating timers: idle time is waited in real time, so a poll every few
                // virtual seconds does not become a flood of them.
                if (!paced)
                    paced.emplace(realNow, manual->now());
                auto allowed = paced->second + (realNow - paced->first);
                if (*due <= allowed) {
                    manual->advanceTo(*due);
                    continue;
                }
                waitForWork(realWake(realNow + std::min<std::chrono::nanoseconds>(*due - allowed, kMaxIdleRealWait)), seen);
                continue;
            }
            paced.reset();
            waitForWork(realWake(realNow + kPollSlice), seen);
        } else {
            auto wake = due ? realNow + (*due - m_clock->now()) : realNow + std::chrono::seconds(1);
            waitForWork(realWake(wake), seen);
        }
    }
}

void RunLoop::stop()
{
    auto shared = m_shared;
    {
        std::lock_guard lock(shared->mutex);
        shared->stopped = true;
        ++shared->generation;
    }
    shared->cv.notify_all();
}

bool RunLoop::isStopped() const
{
    std::lock_guard lock(m_shared->mutex);
    return m_shared->stopped;
}

RunLoop::ExternalWork RunLoop::beginExternalWork()
{
    ExternalWork work;
    {
        std::lock_guard lock(m_shared->mutex);
        ++m_shared->external;
    }
    work.m_shared = m_shared;
    return work;
}

RunLoop::ExternalWork RunLoop::beginExternalWork(std::chrono::steady_clock::duration realBound)
{
    ExternalWork work;
    {
        std::lock_guard lock(m_shared->mutex);
        work.m_boundedId = m_shared->nextBoundedId++;
        m_shared->bounded.emplace(work.m_boundedId, std::chrono::steady_clock::now() + realBound);
    }
    work.m_shared = m_shared;
    return work;
}

int RunLoop::externalWorkCount() const
{
    std::lock_guard lock(m_shared->mutex);
    return m_shared->external + m_shared->liveBounded();
}

void RunLoop::waitForBoundedWork()
{
    for (;;) {
        const auto seen = m_shared->currentGeneration();
        std::optional<std::chrono::steady_clock::time_point> until;
        {
            std::lock_guard lock(m_shared->mutex);
            auto now = std::chrono::steady_clock::now();
            for (const auto& [id, bound] : m_shared->bounded)
                if (bound > now && (!until || bound < *until))
                    until = bound;
        }
        if (!until)
            return;
        waitForWork(std::min(*until, std::chrono::steady_clock::now() + kPollSlice), seen);
        runUntilIdle();
    }
}

RunLoop::ExternalWork& RunLoop::ExternalWork::operator=(ExternalWork&& other) noexcept
{
    if (this != &other) {
        release();
        m_shared = std::move(other.m_shared);
        m_boundedId = std::exchange(other.m_boundedId, 0);
    }
    return *this;
}

bool RunLoop::ExternalWork::postAndRelease(Task task)
{
    bool posted = false;
    if (m_shared) {
        std::lock_guard life(m_shared->lifeMutex);
        if (m_shared->loop) {
            m_shared->loop->post(std::move(task));
            posted = true;
        }
    }
    release();
    return posted;
}

void RunLoop::ExternalWork::release()
{
    if (!m_shared)
        return;
    {
        std::lock_guard lock(m_shared->mutex);
        if (m_boundedId)
            m_shared->bounded.erase(std::exchange(m_boundedId, 0));
        else
            --m_shared->external;
        ++m_shared->generation;
    }
    m_shared->cv.notify_all();
    m_shared.reset();
}

} // namespace host
