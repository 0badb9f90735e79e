#include "host/foundation/DispatchQueue.h"

#include "host/foundation/AppEnvironment.h"

#include <future>

namespace host {

namespace {
struct MainQueueHolder {
    explicit MainQueueHolder(AppEnvironment& env) : queue(env.mainLoop()) {}
    MainQueue queue;
};
struct GlobalQueueHolder {
    explicit GlobalQueueHolder(AppEnvironment& env) : queue(std::make_shared<GlobalQueue>(env.clockPtr(), &env.mainLoop()))
    {
        // Threads that first ask for the global queue at the same time each make a holder, and the
        // environment keeps one: the step of a holder let go of at once must not outlive it.
        std::weak_ptr<GlobalQueue> weak = queue;
        env.addQuiesceStep(queue, [weak] {
            if (auto q = weak.lock())
                q->shutdown();
        });
    }
    std::shared_ptr<GlobalQueue> queue;
};
} // namespace

DispatchQueue& DispatchQueue::main() { return AppEnvironment::current().singleton<MainQueueHolder>().queue; }

DispatchQueue& DispatchQueue::global() { return *AppEnvironment::current().singleton<GlobalQueueHolder>().queue; }

std::shared_ptr<DispatchQueue> DispatchQueue::createSerial(std::string label)
{
    auto* env = AppEnvironment::currentOrNull();
    std::shared_ptr<Clock> clock = env ? env->clockPtr() : std::make_shared<SystemClock>();
    auto queue = std::make_shared<SerialQueue>(std::move(label), std::move(clock));
    // Its work ends before the environment's singletons and main loop go, even while a task of its
    // own holds its owner alive.
    if (env) {
        std::weak_ptr<SerialQueue> weak = queue;
        env->addQuiesceStep(queue, [weak] {
            if (auto q = weak.lock())
                q->shutdown();
        });
    }
    return queue;
}

SerialQueue::SerialQueue(std::string label, std::shared_ptr<Clock> clock)
    : m_label(std::move(label)), m_loop(std::make_shared<RunLoop>(std::move(clock), m_label))
{
    std::promise<std::thread::id> started;
    auto startedFuture = started.get_future();
    // The thread shares the loop: a queue whose last reference goes in one of its own tasks is
    // destroyed on its thread, which then still finishes the loop's turn.
    m_thread = std::thread([loop = m_loop, &started] {
        loop->bindToCurrentThread();
        started.set_value(std::this_thread::get_id());
        loop->run();
        loop->unbindFromCurrentThread();
    });
    m_threadId = startedFuture.get();
}

SerialQueue::~SerialQueue() { shutdown(); }

void SerialQueue::shutdown()
{
    m_loop->stop();
    if (m_thread.joinable()) {
        if (std::this_thread::get_id() == m_threadId)
            m_thread.detach(); // the last reference went on the queue's own thread
        else
            m_thread.join();
    }
}

void SerialQueue::async(Task task) { m_loop->post(std::move(task)); }

RunLoop::TaskId SerialQueue::after(Seconds delay, Task task) { return m_loop->postAfter(delay, std::move(task)); }

bool SerialQueue::cancel(RunLoop::TaskId id) { return m_loop->cancel(id); }

bool SerialQueue::isCurrent() const { return std::this_thread::get_id() == m_threadId; }

void SerialQueue::drain()
{
    if (isCurrent())
        return;
    DispatchSemaphore done;
    async([&done] { done.signal(); });
    done.wait();
}

GlobalQueue::GlobalQueue(std::shared_ptr<Clock> clock, RunLoop* mainLoop, int workers) : m_mainLoop(mainLoop)
{
    for (int i = 0; i < workers; ++i)
        m_workers.push_back(std::make_shared<SerialQueue>("com.apple.root.default-qos." + std::to_string(i), clock));
}

void GlobalQueue::async(Task task)
{
    auto& worker = m_workers[m_next++ % m_workers.size()];
    if (!m_mainLoop) {
        worker->async(std::move(task));
        return;
    }
    auto token = std::make_shared<RunLoop::ExternalWork>(m_mainLoop->beginExternalWork());
    worker->async([token, task = std::move(task)]() mutable {
        task();
        token->release();
    });
}

RunLoop::TaskId GlobalQueue::after(Seconds delay, Task task)
{
    // Delayed work goes to the first worker so that cancel() knows where to look.
    return m_workers.front()->after(delay, std::move(task));
}

bool GlobalQueue::cancel(RunLoop::TaskId id) { return m_workers.front()->cancel(id); }

void GlobalQueue::shutdown()
{
    for (const auto& worker : m_workers)
        worker->shutdown();
}

bool GlobalQueue::isCurrent() const
{
    for (const auto& w : m_workers)
        if (w->isCurrent())
            return true;
    return false;
}

void DispatchGroup::enter()
{
    std::lock_guard lock(m_mutex);
    ++m_count;
}

void DispatchGroup::leave()
{
    std::vector<std::pair<DispatchQueue*, DispatchQueue::Task>> fire;
    {
        std::lock_guard lock(m_mutex);
        if (m_count == 0)
            return; // an unbalanced leave is ignored rather than driving the count negative
        if (--m_count == 0) {
            fire.swap(m_notify);
            m_cv.notify_all();
        }
    }
    for (auto& [queue, task] : fire)
        queue->async(std::move(task));
}

void DispatchGroup::notify(DispatchQueue& queue, DispatchQueue::Task task)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_count > 0) {
            m_notify.emplace_back(&queue, std::move(task));
            return;
        }
    }
    queue.async(std::move(task));
}

bool DispatchGroup::wait(Seconds timeout)
{
    std::unique_lock lock(m_mutex);
    return m_cv.wait_for(lock, timeout, [this] { return m_count == 0; });
}

void DispatchGroup::async(DispatchQueue& queue, DispatchQueue::Task task)
{
    enter();
    auto self = shared_from_this();
    queue.async([self, task = std::move(task)] {
        task();
        self->leave();
    });
}

void DispatchSemaphore::signal()
{
    std::lock_guard lock(m_mutex);
    ++m_value;
    m_cv.notify_one();
}

bool DispatchSemaphore::wait(Seconds timeout)
{
    std::unique_lock lock(m_mutex);
    auto limit = std::chrono::duration_cast<std::chrono::nanoseconds>(std::min(timeout, Seconds(1e7)));
    if (!m_cv.wait_for(lock, limit, [this] { return m_value > 0; }))
        return false;
    --m_value;
    return true;
}

} // namespace host
