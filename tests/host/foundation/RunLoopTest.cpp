#include "host/foundation/AppEnvironment.h"
#include "host/foundation/DispatchQueue.h"
#include "host/foundation/RunLoop.h"
#include "host/foundation/Timer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <string>
#include <thread>
#include <vector>

using host::Seconds;

namespace {

class RunLoopTest : public ::testing::Test {
protected:
    host::ScopedAppEnvironment env;
    host::RunLoop& loop = env.loop();
    std::string trace;
    auto mark(std::string s)
    {
        return [this, s] { trace += s; };
    }
};

TEST_F(RunLoopTest, PostNeverRunsSynchronously)
{
    loop.post(mark("a"));
    EXPECT_EQ(trace, "");
    env.runUntilIdle();
    EXPECT_EQ(trace, "a");
}

TEST_F(RunLoopTest, ZeroDelayRunsOnTheNextTurnAfterTasksAlreadyQueued)
{
    loop.post([this] {
        trace += "1";
        // Posted during a turn: must not run in the same turn, even with no delay.
        loop.postAfter(Seconds(0), mark("3"));
        loop.post(mark("4"));
    });
    loop.post(mark("2"));
    EXPECT_EQ(loop.runUntilIdle(), 2u); // two turns
    EXPECT_EQ(trace, "1234");
}

TEST_F(RunLoopTest, EqualDelaysKeepPostingOrderAndLongerDelaysOnlyPostpone)
{
    loop.postAfter(Seconds(2), mark("c"));
    loop.postAfter(Seconds(1), mark("a"));
    loop.postAfter(Seconds(1), mark("b"));
    loop.postAfter(Seconds(2), mark("d"));
    env.runUntilIdle();
    EXPECT_EQ(trace, "");
    env.advance(Seconds(0.999));
    EXPECT_EQ(trace, "");
    env.advance(Seconds(0.001));
    EXPECT_EQ(trace, "ab");
    env.advance(Seconds(1));
    EXPECT_EQ(trace, "abcd");
}

TEST_F(RunLoopTest, AdvanceRunsTimersAtTheirOwnInstant)
{
    auto start = env.clock().now();
    std::vector<double> seen;
    for (double d : {3.0, 1.0, 2.0})
        loop.postAfter(Seconds(d), [&] { seen.push_back(Seconds(env.clock().now() - start).count()); });
    // A task posted by a timer with a delay falls due relative to the timer's own instant.
    loop.postAfter(Seconds(1.5), [&] {
        loop.postAfter(Seconds(1), [&] { seen.push_back(Seconds(env.clock().now() - start).count()); });
    });
    env.advance(Seconds(10));
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_DOUBLE_EQ(seen[0], 1.0);
    EXPECT_DOUBLE_EQ(seen[1], 2.0);
    EXPECT_DOUBLE_EQ(seen[2], 2.5);
    EXPECT_DOUBLE_EQ(seen[3], 3.0);
    EXPECT_DOUBLE_EQ(Seconds(env.clock().now() - start).count(), 10.0);
}

TEST_F(RunLoopTest, CancelAndKeyedPerforms)
{
    int owner1 = 0, owner2 = 0;
    auto id = loop.postAfter(Seconds(1), mark("x"));
    loop.performAfterDelay(&owner1, "refresh", Seconds(1), mark("r1"));
    loop.performAfterDelay(&owner1, "other", Seconds(1), mark("o1"));
    loop.performAfterDelay(&owner2, "refresh", Seconds(1), mark("r2"));
    EXPECT_TRUE(loop.cancel(id));
    EXPECT_FALSE(loop.cancel(id));
    EXPECT_TRUE(loop.hasPendingPerform(&owner1, "refresh"));
    loop.cancelPerforms(&owner1, "refresh");
    EXPECT_FALSE(loop.hasPendingPerform(&owner1, "refresh"));
    env.advance(Seconds(1));
    EXPECT_EQ(trace, "o1r2");

    loop.performAfterDelay(&owner1, "a", Seconds(1), mark("A"));
    loop.performAfterDelay(&owner1, "b", Seconds(1), mark("B"));
    loop.cancelAllPerforms(&owner1);
    env.advance(Seconds(2));
    EXPECT_EQ(trace, "o1r2");
}

TEST_F(RunLoopTest, TaskCancelledByAnEarlierTaskOfTheSameTurnDoesNotRun)
{
    host::RunLoop::TaskId second = 0;
    loop.post([&] { loop.cancel(second); });
    second = loop.post(mark("never"));
    env.runUntilIdle();
    EXPECT_EQ(trace, "");
}

TEST_F(RunLoopTest, RunUntilJumpsVirtualTimeButWaitsForExternalWork)
{
    bool timedOut = false;
    loop.postAfter(Seconds(60), [&] { timedOut = true; });

    // Work in flight on another thread: the 60 s time-out must not overtake its reply.
    auto work = loop.beginExternalWork();
    std::atomic<bool> replied = false;
    std::thread worker([&, w = std::move(work)]() mutable {
        loop.post([&] { replied = true; });
        w.release();
    });
    EXPECT_TRUE(env.runUntil([&] { return replied.load(); }, Seconds(120)));
    worker.join();
    EXPECT_FALSE(timedOut);

    // Nothing in flight: the clock jumps straight to the time-out.
    EXPECT_TRUE(env.runUntil([&] { return timedOut; }, Seconds(120)));
}

TEST_F(RunLoopTest, WorkOnTheGlobalQueueHoldsBackVirtualTime)
{
    bool timedOut = false;
    loop.postAfter(Seconds(60), [&] { timedOut = true; });

    // A slow parse off the main thread: until it has handed its result back, the clock must wait
    // for it however long it takes in real time.
    host::DispatchSemaphore gate;
    std::atomic<bool> parsed = false;
    host::DispatchQueue::global().async([&] {
        gate.wait();
        host::DispatchQueue::main().async([&] { parsed = true; });
    });
    EXPECT_EQ(loop.externalWorkCount(), 1);
    gate.signal();
    EXPECT_TRUE(env.runUntil([&] { return parsed.load(); }, Seconds(120)));
    EXPECT_FALSE(timedOut);
}

TEST_F(RunLoopTest, RunUntilGivesUpAtTheDeadline)
{
    loop.postAfter(Seconds(30), mark("late"));
    auto start = env.clock().now();
    EXPECT_FALSE(env.runUntil([] { return false; }, Seconds(10)));
    EXPECT_DOUBLE_EQ(Seconds(env.clock().now() - start).count(), 10.0);
    EXPECT_EQ(trace, "");
}

TEST_F(RunLoopTest, FastModeSkipsIdleTime)
{
    loop.setFastMode(true);
    loop.postAfter(Seconds(3600), [&] {
        trace += "hour";
        loop.stop();
    });
    loop.run();
    EXPECT_EQ(trace, "hour");
}

TEST_F(RunLoopTest, FastModeFollowsRealTimeWhileOnlyRepeatingTimersArePending)
{
    // An idle wait with a poll every 10 s (virtual): the poll must not fire as fast as the CPU allows.
    loop.setFastMode(true);
    int polls = 0;
    auto poll = host::Timer::scheduled(Seconds(10), true, [&](host::Timer&) { ++polls; });
    const auto virtualStart = env.clock().now();
    const auto realStart = std::chrono::steady_clock::now();
    loop.setRealTimeDeadline(Seconds(0.3), [&] { loop.stop(); });
    loop.run();
    const auto real = std::chrono::duration<double>(std::chrono::steady_clock::now() - realStart).count();
    const auto virtualTime = std::chrono::duration<double>(env.clock().now() - virtualStart).count();
    EXPECT_EQ(polls, 0);
    EXPECT_LE(virtualTime, real + 0.05);
}

TEST_F(RunLoopTest, FastModeStillJumpsToAOneShotTimerPastRepeatingOnes)
{
    loop.setFastMode(true);
    int polls = 0;
    auto poll = host::Timer::scheduled(Seconds(10), true, [&](host::Timer&) { ++polls; });
    loop.postAfter(Seconds(3600), [&] { loop.stop(); });
    const auto realStart = std::chrono::steady_clock::now();
    loop.run();
    EXPECT_GE(polls, 359); // the last one shares its instant with the stop
    EXPECT_LE(polls, 360);
    EXPECT_LT(std::chrono::steady_clock::now() - realStart, std::chrono::seconds(5));
}

TEST_F(RunLoopTest, ARealTimeDeadlineHoldsWhileExternalWorkStopsTheClock)
{
    // A request in flight: the manual clock stands still, and a limit in virtual time never comes.
    loop.setFastMode(true);
    auto inFlight = loop.beginExternalWork();
    bool virtualLimit = false;
    loop.postAfter(Seconds(60), [&] { virtualLimit = true; });
    bool wallLimit = false;
    const auto virtualStart = env.clock().now();
    loop.setRealTimeDeadline(Seconds(0.2), [&] {
        wallLimit = true;
        loop.stop();
    });
    const auto realStart = std::chrono::steady_clock::now();
    loop.run();
    EXPECT_TRUE(wallLimit);
    EXPECT_FALSE(virtualLimit);
    EXPECT_EQ(env.clock().now(), virtualStart);
    EXPECT_GE(std::chrono::steady_clock::now() - realStart, std::chrono::milliseconds(200));
    EXPECT_LT(std::chrono::steady_clock::now() - realStart, std::chrono::seconds(3));
}

TEST_F(RunLoopTest, ExceptionHandlerKeepsTheLoopRunning)
{
    std::string caught;
    host::setTaskExceptionHandler([&](std::exception_ptr e) {
        try {
            std::rethrow_exception(e);
        } catch (const std::exception& ex) {
            caught = ex.what();
        }
    });
    loop.post([] { throw std::runtime_error("boom"); });
    loop.post(mark("after"));
    env.runUntilIdle();
    host::setTaskExceptionHandler(nullptr);
    EXPECT_EQ(caught, "boom");
    EXPECT_EQ(trace, "after");
}

TEST_F(RunLoopTest, TimersOneShotRepeatingPauseResume)
{
    int oneShot = 0, repeating = 0;
    auto t1 = host::Timer::scheduled(Seconds(1), false, [&](host::Timer&) { ++oneShot; });
    auto t2 = host::Timer::scheduled(Seconds(1), true, [&](host::Timer&) { ++repeating; });
    env.advance(Seconds(3.5));
    EXPECT_EQ(oneShot, 1);
    EXPECT_FALSE(t1->isValid());
    EXPECT_EQ(repeating, 3);

    t2->pause();
    env.advance(Seconds(10));
    EXPECT_EQ(repeating, 3);
    t2->resume();
    env.advance(Seconds(1));
    EXPECT_EQ(repeating, 4);
    t2->setFireDate(Seconds(0.25));
    env.advance(Seconds(0.25));
    EXPECT_EQ(repeating, 5);

    t2.reset(); // the owner goes away: no more firing
    env.advance(Seconds(10));
    EXPECT_EQ(repeating, 5);
}

TEST_F(RunLoopTest, TimerMayInvalidateOrDestroyItselfInItsHandler)
{
    int count = 0;
    std::unique_ptr<host::Timer> timer;
    timer = host::Timer::scheduled(Seconds(1), true, [&](host::Timer& t) {
        if (++count == 2)
            timer.reset();
    });
    env.advance(Seconds(5));
    EXPECT_EQ(count, 2);
}

TEST_F(RunLoopTest, SerialQueueHandsWorkToMain)
{
    auto queue = host::DispatchQueue::createSerial("com.test.serial");
    std::atomic<bool> ranOnQueue = false;
    bool ranOnMain = false;
    auto work = loop.beginExternalWork();
    queue->async([&, w = std::make_shared<host::RunLoop::ExternalWork>(std::move(work)), q = queue.get()] {
        ranOnQueue = q->isCurrent();
        host::DispatchQueue::main().async([&] { ranOnMain = loop.isCurrent(); });
        w->release();
    });
    EXPECT_TRUE(env.runUntil([&] { return ranOnMain; }, Seconds(5)));
    EXPECT_TRUE(ranOnQueue);
}

TEST_F(RunLoopTest, SerialQueueRunsInOrder)
{
    auto queue = host::DispatchQueue::createSerial("com.test.order");
    std::vector<int> order;
    std::mutex m;
    for (int i = 0; i < 100; ++i)
        queue->async([&, i] {
            std::lock_guard lock(m);
            order.push_back(i);
        });
    static_cast<host::SerialQueue&>(*queue).drain();
    ASSERT_EQ(order.size(), 100u);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(order[i], i);
}

TEST_F(RunLoopTest, ASerialQueueLetGoOfInItsOwnTaskFinishesItsTurn)
{
    // Set when the queue's thread is done with the second task: run, or dropped with the loop.
    struct SaysWhenGone {
        std::shared_ptr<std::promise<void>> gone;
        ~SaysWhenGone()
        {
            if (gone)
                gone->set_value();
        }
    };
    auto gone = std::make_shared<std::promise<void>>();
    auto goneFuture = gone->get_future();
    {
        auto queue = host::DispatchQueue::createSerial("com.test.self");
        auto* raw = queue.get();
        // The queue's last reference goes inside its own task, with a second task waiting behind it.
        auto witness = std::make_shared<SaysWhenGone>();
        witness->gone = std::move(gone);
        raw->async([q = std::move(queue), witness = std::move(witness)]() mutable {
            q->async([witness = std::move(witness)] {});
            q.reset();
        });
    }
    EXPECT_EQ(goneFuture.wait_for(std::chrono::seconds(10)), std::future_status::ready);
}

TEST_F(RunLoopTest, GroupNotifiesOnceAllWorkHasLeft)
{
    auto group = host::DispatchGroup::create();
    std::atomic<int> done = 0;
    bool notified = false;
    for (int i = 0; i < 8; ++i)
        group->async(host::DispatchQueue::global(), [&] { ++done; });
    group->notify(host::DispatchQueue::main(), [&] { notified = (done == 8); });
    EXPECT_TRUE(group->wait(Seconds(5)));
    EXPECT_TRUE(env.runUntil([&] { return notified; }, Seconds(5)));

    // An empty group notifies on the next turn.
    bool empty = false;
    host::DispatchGroup::create()->notify(host::DispatchQueue::main(), [&] { empty = true; });
    EXPECT_FALSE(empty);
    env.runUntilIdle();
    EXPECT_TRUE(empty);
}

// The real clock, except that a chosen reading on the loop's thread first runs a hook: a way to land
// another thread's post in the moment between the loop finding nothing to do and its going to sleep.
class InterruptingClock final : public host::Clock {
public:
    // Runs onRead at the count-th reading taken on the calling thread from now on.
    void arm(int count)
    {
        m_thread = std::this_thread::get_id();
        m_reads = count;
    }
    std::function<void()> onRead;

    Instant now() const override
    {
        if (m_reads.load() > 0 && std::this_thread::get_id() == m_thread.load() && --m_reads == 0)
            onRead();
        return std::chrono::steady_clock::now();
    }
    WallTime wallNow() const override { return std::chrono::system_clock::now(); }

private:
    mutable std::atomic<int> m_reads{0};
    std::atomic<std::thread::id> m_thread;
};

TEST(RunLoopWakeTest, WorkPostedJustBeforeTheLoopSleepsIsNotSleptThrough)
{
    host::ScopedAppEnvironment env;
    auto clock = std::make_shared<InterruptingClock>();
    host::RunLoop loop(clock, "test.wake");
    std::promise<void> ran;
    // Without the post noticed, the loop sleeps until this falls due.
    loop.postAfter(Seconds(60), [] {});
    clock->onRead = [&] {
        std::thread([&] {
            loop.post([&] {
                ran.set_value();
                loop.stop();
            });
        }).join();
    };
    // The first reading after this task starts the next turn, which finds nothing; the second is
    // taken on the way to sleep.
    loop.post([&] { clock->arm(2); });
    std::thread runner([&] {
        loop.bindToCurrentThread();
        loop.run();
        loop.unbindFromCurrentThread();
    });
    EXPECT_EQ(ran.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
    loop.stop();
    runner.join();
}

TEST_F(RunLoopTest, SemaphoreWaitsAndTimesOut)
{
    host::DispatchSemaphore sem(0);
    EXPECT_FALSE(sem.wait(Seconds(0.01)));
    std::thread t([&] { sem.signal(); });
    EXPECT_TRUE(sem.wait(Seconds(5)));
    t.join();
}

} // namespace

namespace {
// A singleton made after the global queue: in reverse order it goes before the queue.
struct LateSingleton {
    static inline std::atomic<bool> gone{false};
    ~LateSingleton() { gone = true; }
};
} // namespace

TEST(AppEnvironmentShutdownTest, WorkOnTheGlobalQueueEndsBeforeTheEnvironmentGoes)
{
    host::ScopedAppEnvironment scoped;
    auto& env = scoped.env();
    LateSingleton::gone = false;
    std::promise<void> started;
    std::promise<void> release;
    std::atomic<bool> sawEnvironmentWhole{false};
    std::atomic<bool> finished{false};
    host::DispatchQueue::global().async([&, releaseFuture = release.get_future().share()] {
        started.set_value();
        releaseFuture.wait();
        // A self-check finishing during the exit: the environment is still installed and whole.
        sawEnvironmentWhole = host::AppEnvironment::currentOrNull() == &env && !LateSingleton::gone;
        finished = true;
    });
    env.singleton<LateSingleton>();
    started.get_future().wait();
    // The task goes on only once the exit has begun.
    std::thread opener([&] {
        while (!env.isShuttingDown())
            std::this_thread::yield();
        release.set_value();
    });
    env.shutdown();
    opener.join();
    EXPECT_TRUE(finished);
    EXPECT_TRUE(sawEnvironmentWhole);
    EXPECT_TRUE(LateSingleton::gone);
}

TEST(AppEnvironmentShutdownTest, TheGlobalQueueAskedForByManyThreadsAtOnceIsOneAndEndsOnce)
{
    host::ScopedAppEnvironment scoped;
    constexpr int kThreads = 8;
    std::vector<host::DispatchQueue*> seen(kThreads);
    std::atomic<int> waiting{kThreads};
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&, i] {
            // All ask at once, so that several make the queue before one is kept.
            --waiting;
            while (waiting > 0)
                std::this_thread::yield();
            seen[i] = &host::DispatchQueue::global();
        });
    for (auto& t : threads)
        t.join();
    for (int i = 1; i < kThreads; ++i)
        EXPECT_EQ(seen[i], seen[0]);
    // The ending stops the kept queue; the queues made and let go of meanwhile are no part of it
    // (their stop ran on freed memory).
    scoped.env().shutdown();
}

namespace {

// Work finished on another thread after its loop has gone (a late echo reply, say) hands its result
// to nothing rather than to freed memory; while the loop lives the result arrives as a post would.
TEST(RunLoopExternalWork, AResultPostedAfterTheLoopHasGoneIsDropped)
{
    auto clock = std::make_shared<host::ManualClock>();
    auto loop = std::make_unique<host::RunLoop>(clock, "worker-result");
    auto live = std::make_shared<host::RunLoop::ExternalWork>(loop->beginExternalWork());
    auto late = std::make_shared<host::RunLoop::ExternalWork>(loop->beginExternalWork());
    EXPECT_EQ(loop->externalWorkCount(), 2);

    int ran = 0;
    std::thread([&] { EXPECT_TRUE(live->postAndRelease([&] { ++ran; })); }).join();
    EXPECT_EQ(loop->externalWorkCount(), 1);
    loop->runUntilIdle();
    EXPECT_EQ(ran, 1);

    loop.reset();
    std::thread([&] { EXPECT_FALSE(late->postAndRelease([&] { ++ran; })); }).join();
    EXPECT_EQ(ran, 1);
}

} // namespace

namespace {

// What a pending task holds goes when its loop goes, on the loop's thread, while the loop is whole,
// even while work in flight (an echo whose reply is late) still holds the loop's shared state: a
// holder whose end stops its echo must not be destroyed later by the thread that delivers the late
// reply, inside that thread's locks and after the loop has been freed.
TEST(RunLoopExternalWork, TasksStillWaitingGoWithTheLoopWhileWorkIsInFlight)
{
    struct Holder {
        host::RunLoop* loop;
        host::RunLoop::TaskId sibling;
        std::thread::id* goneOn;
        bool* siblingWasPending;
        Holder(host::RunLoop* l, host::RunLoop::TaskId s, std::thread::id* g, bool* p)
            : loop(l), sibling(s), goneOn(g), siblingWasPending(p)
        {
        }
        Holder(const Holder&) = delete;
        ~Holder()
        {
            *goneOn = std::this_thread::get_id();
            // As an echo's stop does: its other reports on the same loop are cancelled.
            *siblingWasPending = loop->cancel(sibling);
        }
    };
    struct Case {
        const char* name;
        bool inFlight;
    };
    for (const Case& c : {Case{"no work in flight", false}, Case{"a reply still on its way", true}}) {
        SCOPED_TRACE(c.name);
        auto clock = std::make_shared<host::ManualClock>();
        auto loop = std::make_unique<host::RunLoop>(clock, "echo-owner");
        std::shared_ptr<host::RunLoop::ExternalWork> reply;
        if (c.inFlight)
            reply = std::make_shared<host::RunLoop::ExternalWork>(loop->beginExternalWork(std::chrono::seconds(5)));
        int ran = 0;
        std::thread::id goneOn;
        bool siblingWasPending = false;
        auto report = loop->postAfter(Seconds(2), [&] { ++ran; });
        auto holder = std::make_shared<Holder>(loop.get(), report, &goneOn, &siblingWasPending);
        loop->postAfter(Seconds(0.5), [holder] {});
        holder.reset();

        loop.reset();
        EXPECT_EQ(goneOn, std::this_thread::get_id()) << "the holder outlived its loop";
        EXPECT_TRUE(siblingWasPending) << "the loop was no longer whole when the holder went";
        if (reply) {
            // The late reply finds the loop gone and drops its result.
            std::thread([&] { EXPECT_FALSE(reply->postAndRelease([&] { ++ran; })); }).join();
        }
        EXPECT_EQ(ran, 0);
    }
}

} // namespace
