// The detection step engine: steps in order through their tasks, skipped steps, the flag, a stalled
// step, the end of the run, and pausing.
#include "app/baselib/KelvoDetectEngine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Shared log of start, stop and complete events from every task and step, kept in the order they
// happen; SetUp clears it because it outlives each test.
std::vector<std::string> journal;

// A task that finishes only when the test calls report, counting its starts and stops so a pause
// followed by a resume can be checked.
class ScriptedTask : public KelvoDetectTask {
public:
    explicit ScriptedTask(std::string name) : name(std::move(name)) {}
    std::string name;
    bool reported = false;
    int starts = 0;
    int stops = 0;
    void start() override
    {
        ++starts;
        journal.push_back(name + " start");
    }
    void stop() override
    {
        ++stops;
        journal.push_back(name + " stop");
    }
    // The task marks itself reported before calling the delegate, so a nextTask asked for during
    // that call already passes over it; with no delegate set, the result goes nowhere.
    void report(std::uint64_t result)
    {
        reported = true;
        if (auto d = delegate())
            d->taskExcuteResult(*this, result);
    }
};

// A step whose condition is fixed at construction and whose remaining work is simply the tasks
// that have not reported yet, kept in list order.
class ScriptedStep : public KelvoDetectStep {
public:
    ScriptedStep(std::string name, bool runs, std::vector<std::string> taskNames) : name(std::move(name)), runs(runs)
    {
        for (auto& t : taskNames)
            owned.push_back(std::make_shared<ScriptedTask>(std::move(t)));
    }
    // shared_from_this only works once a shared_ptr owns the object, so this cannot run in the
    // constructor; the step() helper calls it right after make_shared.
    void adopt()
    {
        for (auto& t : owned)
            t->setDelegate(std::static_pointer_cast<KelvoDetectStep>(shared_from_this()));
    }
    std::string name;
    bool runs;
    std::vector<std::shared_ptr<ScriptedTask>> owned;
    std::shared_ptr<KelvoDetectContext> completedWith;
    int completions = 0;

    bool condition() override { return runs; }
    // Returns the first unreported task in list order, or nullptr once there is none left.
    std::shared_ptr<KelvoDetectTask> nextTask() override
    {
        for (auto& t : owned)
            if (!t->reported)
                return t;
        return nullptr;
    }
    // Counts calls and keeps the context it was given, so tests can check the step completed
    // exactly once and with which context.
    void completeWork(const std::shared_ptr<KelvoDetectContext>& context) override
    {
        ++completions;
        completedWith = context;
        journal.push_back(name + " complete");
    }
};

// Builds a step and wires each of its tasks to it as delegate; every step in these tests should
// come from here.
std::shared_ptr<ScriptedStep> step(std::string name, bool runs, std::vector<std::string> tasks)
{
    auto s = std::make_shared<ScriptedStep>(std::move(name), runs, std::move(tasks));
    s->adopt();
    return s;
}

class KelvoDetectEngineTest : public ::testing::Test {
protected:
    void SetUp() override { journal.clear(); }
};

TEST_F(KelvoDetectEngineTest, StepsRunInOrderAndASkippedStepNeverCompletes)
{
    auto a = step("A", true, {"a1", "a2"});
    auto b = step("B", false, {"b1"});
    auto c = step("C", true, {"c1"});
    // The driver is expected to take the first step as current and make itself that step's
    // delegate.
    auto driver = KelvoTaskDriver::initWithsteps({a, b, c});
    auto context = std::make_shared<KelvoDetectContext>();
    driver->setContext(context);
    EXPECT_EQ(driver->currentStep(), a);
    EXPECT_EQ(a->delegate(), driver);

    // Resume starts only the first task; a2 waits until a1 has reported.
    driver->resume();
    EXPECT_EQ(journal, (std::vector<std::string>{"a1 start"}));
    EXPECT_EQ(a->excutingTask(), a->owned[0]);
    a->owned[0]->report(1);
    a->owned[1]->report(4);
    // 1 | 4 = 5: the step's flag collects the results of its tasks by bitwise OR.
    EXPECT_EQ(a->flag(), 5) << "the results ORed";
    EXPECT_EQ(a->completedWith, context) << "the step gets the driver's own context";
    // B's condition is false, so the driver moves past it at once: none of its tasks starts and it
    // never completes.
    EXPECT_EQ(driver->currentStep(), c) << "B is skipped at once";
    EXPECT_EQ(b->completions, 0);
    EXPECT_EQ(b->owned[0]->starts, 0);
    c->owned[0]->report(2);
    EXPECT_EQ(journal, (std::vector<std::string>{"a1 start", "a2 start", "A complete", "c1 start", "C complete"}));
    // Once C, the last step, completes, the current step stays C and nextstep reports false.
    EXPECT_EQ(driver->currentStep(), c) << "after the last step nothing further happens";
    EXPECT_FALSE(driver->nextstep());
}

// A step with no tasks hands back nullptr at the very start; the driver then neither starts a task
// nor completes the step, so F is never reached.
TEST_F(KelvoDetectEngineTest, AStepWithoutTasksStalls)
{
    auto empty = step("E", true, {});
    auto after = step("F", true, {"f1"});
    auto driver = KelvoTaskDriver::initWithsteps({empty, after});
    driver->resume();
    EXPECT_EQ(driver->currentStep(), empty);
    EXPECT_TRUE(journal.empty()) << "no report, no next step";
    // With no steps at all the driver has no current step, and resuming it must do nothing rather
    // than fail.
    EXPECT_FALSE(KelvoTaskDriver::initWithsteps({})->currentStep());
    KelvoTaskDriver::initWithsteps({})->resume(); // nothing to run
}

// After a1 reports, a2 is running with one start. Pausing stops it, and resuming starts it a
// second time because it still has not reported.
TEST_F(KelvoDetectEngineTest, PauseAndResumeKeepTheFlag)
{
    auto a = step("A", true, {"a1", "a2"});
    auto driver = KelvoTaskDriver::initWithsteps({a});
    driver->resume();
    a->owned[0]->report(1);
    driver->pause();
    EXPECT_EQ(a->owned[1]->stops, 1);
    driver->resume();
    EXPECT_EQ(a->owned[1]->starts, 2) << "the step starts over with the task that had not reported";
    // The flag of 1 from a1 survives the pause; a2's 4 then makes 5, and the step completes only
    // once.
    EXPECT_EQ(a->flag(), 1);
    a->owned[1]->report(4);
    EXPECT_EQ(a->flag(), 5);
    EXPECT_EQ(a->completions, 1);
}

} // namespace
