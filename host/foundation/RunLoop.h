#pragma once
// A run loop: one per thread that needs one; the main thread's runs the application.
//
// Contract:
//  - post() and postAfter() never run a task synchronously, even when called on the loop's own thread.
//  - A task posted with no delay, or with a delay of 0, runs on the next turn of the loop.
//  - Tasks fall due at (time of posting + delay); tasks due at the same instant run in the order they
//    were posted (FIFO), so equal delays keep their order. A longer delay only postpones a task.
//  - Tasks posted while a turn is running run on a later turn, never in the same one.
//  - post(), postAfter() and cancel() may be called from any thread; tasks run on the loop's thread.
//
// Time comes from the loop's Clock. With a ManualClock nothing falls due until the clock moves:
// advance() moves it timer by timer, running each timer at its own due instant. runUntil() and
// fast mode jump the clock to the next timer only while no external work (ExternalWork tokens,
// taken by network clients for requests in flight) is outstanding, so a reply that is on its way is
// never overtaken by a time-out that merely lies ahead in virtual time. When nothing falls due before
// its deadline, runUntil() gives other threads a short real-time quiet period (50 ms) to hand work over
// before it jumps to the deadline; work that other threads post without a token is only waited for then.
// In fast mode, while nothing but repeating timers is pending, virtual time follows real time instead.
#include "host/foundation/Clock.h"

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace host {

struct RunLoopShared;

class RunLoop {
public:
    using Task = std::function<void()>;
    using TaskId = std::uint64_t;

    explicit RunLoop(std::shared_ptr<Clock> clock, std::string name = "runloop");
    ~RunLoop();
    RunLoop(const RunLoop&) = delete;
    RunLoop& operator=(const RunLoop&) = delete;

    // The loop bound to the calling thread, or nullptr.
    static RunLoop* current();
    // The main loop of the current AppEnvironment.
    static RunLoop& main();

    // Makes this loop the calling thread's loop (the thread that will drive it).
    void bindToCurrentThread();
    void unbindFromCurrentThread();
    bool isCurrent() const;

    Clock& clock() const { return *m_clock; }
    const std::shared_ptr<Clock>& clockPtr() const { return m_clock; }
    const std::string& name() const { return m_name; }

    TaskId post(Task task);
    TaskId postAfter(Seconds delay, Task task);
    // A repeating timer's next firing. In fast mode, while nothing but such firings is pending, virtual
    // time runs no faster than real time (an idle wait must not turn a poll into a flood).
    TaskId postRepeatingAfter(Seconds delay, Task task);
    // Returns true when the task was still pending.
    bool cancel(TaskId id);

    // Delayed performs keyed by an owner and a name, cancellable by either (the platform's
    // perform-after-delay and cancel-previous-perform-requests).
    TaskId performAfterDelay(const void* owner, std::string name, Seconds delay, Task task);
    void cancelPerforms(const void* owner, std::string_view name);
    void cancelAllPerforms(const void* owner);
    bool hasPendingPerform(const void* owner, std::string_view name) const;

    // Runs every task that is due now, turn after turn, until none is left. Never moves the clock.
    // Returns the number of tasks run.
    std::size_t runUntilIdle();
    // ManualClock only: moves time forward by delta, running every timer at its due instant.
    void advance(Seconds delta);
    // Runs until pred() is true or timeout (clock time) has passed; see the header comment for how a
    // ManualClock moves. Cross-thread work is waited for in real time, at most timeout seconds.
    bool runUntil(const std::function<bool()>& pred, Seconds timeout);
    // Runs until stop(); once stopped, the loop does not run again. With fast mode on a ManualClock,
    // idle time is skipped.
    void run();
    void stop();
    bool isStopped() const;
    void setFastMode(bool fast) { m_fastMode = fast; }
    // run(): posts task once delay has passed in real time, whatever the clock does meanwhile (a limit
    // that people set in wall time; it holds while requests are in flight). Call on the loop's thread
    // before run(); a later call replaces the deadline.
    void setRealTimeDeadline(Seconds delay, Task task);

    // Tasks waiting (due or not).
    std::size_t pendingCount() const;
    // Time until the next task falls due, if any.
    std::optional<Seconds> timeUntilNextTask() const;

    // Work in flight on another thread whose result will be posted here.
    class ExternalWork {
    public:
        ExternalWork() = default;
        ExternalWork(ExternalWork&& other) noexcept = default;
        ExternalWork& operator=(ExternalWork&& other) noexcept;
        ExternalWork(const ExternalWork&) = delete;
        ExternalWork& operator=(const ExternalWork&) = delete;
        ~ExternalWork() { release(); }
        void release();
        // From the thread that did the work: posts its result to the loop, unless the loop has
        // already gone (then the task is dropped), and releases the token. True when posted.
        bool postAndRelease(Task task);

    private:
        friend class RunLoop;
        std::shared_ptr<struct RunLoopShared> m_shared;
        std::uint64_t m_boundedId = 0; // a bounded token's entry
    };
    ExternalWork beginExternalWork();
    // Work that ends by itself after a short real-time bound unless released earlier (an echo on
    // loopback: its reply comes within microseconds, or never). Besides what any token does, advance()
    // waits for it in real time before it moves the clock, so a test that advances past a reply's
    // time sees the reply; a silence costs at most the bound.
    ExternalWork beginExternalWork(std::chrono::steady_clock::duration realBound);
    int externalWorkCount() const;

private:

    bool runOneTurn();
    TaskId postEntry(Seconds delay, Task task, bool repeating);
    bool onlyRepeatingPending() const;
    // advance(): waits (real time) until no bounded work is outstanding or its bounds have passed.
    void waitForBoundedWork();
    // Sleeps until realDeadline, unless something was posted (or the loop stopped) since the loop
    // read seenGeneration.
    void waitForWork(Clock::Instant realDeadline, std::uint64_t seenGeneration);
    std::optional<Clock::Instant> nextDue() const;

    std::shared_ptr<Clock> m_clock;
    std::string m_name;
    std::shared_ptr<RunLoopShared> m_shared;
    bool m_fastMode = false;
    std::optional<std::chrono::steady_clock::time_point> m_realDeadline;
    Task m_realDeadlineTask;
};

// What happens to an exception that escapes a task: the installed handler decides (the crash guard
// logs the kinds it guards and keeps the loop running); an exception the handler rethrows, or any
// exception with no handler, propagates out of the loop.
using TaskExceptionHandler = std::function<void(std::exception_ptr)>;
void setTaskExceptionHandler(TaskExceptionHandler handler);

} // namespace host
