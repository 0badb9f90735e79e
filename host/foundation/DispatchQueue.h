#pragma once
// Dispatch queues in the platform's manner. The main queue is the main run loop; a serial queue is a
// thread of its own running its own RunLoop (network I/O lives there and hops to main for application
// logic); the global queue spreads work over a few worker threads.
#include "host/foundation/Clock.h"
#include "host/foundation/RunLoop.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace host {

class DispatchQueue {
public:
    using Task = std::function<void()>;
    virtual ~DispatchQueue() = default;

    // The main queue of the current AppEnvironment.
    static DispatchQueue& main();
    // A new serial queue with its own thread; the thread ends when the last reference goes.
    static std::shared_ptr<DispatchQueue> createSerial(std::string label);
    // The process-wide concurrent queue of the current AppEnvironment.
    static DispatchQueue& global();

    virtual void async(Task task) = 0;
    virtual RunLoop::TaskId after(Seconds delay, Task task) = 0;
    virtual bool cancel(RunLoop::TaskId id) = 0;
    // True when the calling thread is this queue's thread (any of them, for the global queue).
    virtual bool isCurrent() const = 0;
    virtual const std::string& label() const = 0;
};

// The main queue: a view of the main run loop.
class MainQueue final : public DispatchQueue {
public:
    explicit MainQueue(RunLoop& loop) : m_loop(loop) {}
    void async(Task task) override { m_loop.post(std::move(task)); }
    RunLoop::TaskId after(Seconds delay, Task task) override { return m_loop.postAfter(delay, std::move(task)); }
    bool cancel(RunLoop::TaskId id) override { return m_loop.cancel(id); }
    bool isCurrent() const override { return m_loop.isCurrent(); }
    const std::string& label() const override { return m_label; }

private:
    RunLoop& m_loop;
    std::string m_label = "com.apple.main-thread";
};

// A serial queue on a thread of its own.
class SerialQueue final : public DispatchQueue {
public:
    SerialQueue(std::string label, std::shared_ptr<Clock> clock);
    ~SerialQueue() override;

    void async(Task task) override;
    RunLoop::TaskId after(Seconds delay, Task task) override;
    bool cancel(RunLoop::TaskId id) override;
    bool isCurrent() const override;
    const std::string& label() const override { return m_label; }
    RunLoop& loop() { return *m_loop; }

    // Blocks until every task posted so far has run (tests and shutdown).
    void drain();
    // Stops the queue: a task running now completes, later ones never run. Idempotent.
    void shutdown();

private:
    std::string m_label;
    std::shared_ptr<RunLoop> m_loop;
    std::thread m_thread;
    std::thread::id m_threadId;
};

// The global queue: a few serial workers fed in turn.
class GlobalQueue final : public DispatchQueue {
public:
    // Work posted here counts as external work of mainLoop (when given) until it has run, so a test
    // clock never jumps past a parse or a completion that is still on its way back to main.
    explicit GlobalQueue(std::shared_ptr<Clock> clock, RunLoop* mainLoop = nullptr, int workers = 4);
    void async(Task task) override;
    RunLoop::TaskId after(Seconds delay, Task task) override;
    bool cancel(RunLoop::TaskId id) override;
    bool isCurrent() const override;
    const std::string& label() const override { return m_label; }
    // Stops every worker (running tasks complete); the environment does this before it goes.
    void shutdown();

private:
    std::vector<std::shared_ptr<SerialQueue>> m_workers;
    RunLoop* m_mainLoop = nullptr;
    std::atomic<unsigned> m_next{0};
    std::string m_label = "com.apple.root.default-qos";
};

// A dispatch group: enter/leave pairs, a notify block once the count returns to zero, and wait.
class DispatchGroup : public std::enable_shared_from_this<DispatchGroup> {
public:
    static std::shared_ptr<DispatchGroup> create() { return std::shared_ptr<DispatchGroup>(new DispatchGroup()); }
    void enter();
    void leave();
    // Runs task on queue when the group is (or becomes) empty.
    void notify(DispatchQueue& queue, DispatchQueue::Task task);
    // Real-time wait; true when the group became empty in time.
    bool wait(Seconds timeout);
    void async(DispatchQueue& queue, DispatchQueue::Task task);

private:
    DispatchGroup() = default;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    int m_count = 0;
    std::vector<std::pair<DispatchQueue*, DispatchQueue::Task>> m_notify;
};

// A counting semaphore with a real-time wait.
class DispatchSemaphore {
public:
    explicit DispatchSemaphore(long value = 0) : m_value(value) {}
    void signal();
    // True when taken; false on time-out.
    bool wait(Seconds timeout = Seconds(1e9));

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    long m_value;
};

} // namespace host
