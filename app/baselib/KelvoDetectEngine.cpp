/*
 * Runs the step engine: the driver resumes its current step, the step reports to its delegate
 * whether it runs and chains its tasks through taskExcuteResult, and the driver's answers move the
 * run on to the next step until none is left.
 */
#include "app/baselib/KelvoDetectEngine.h"

void KelvoDetectStep::excute(const std::shared_ptr<KelvoDetectContext>& context)
{
    // The step keeps only a weak reference, so the driver's m_context is what keeps the context
    // alive.
    m_context = context;
    const bool run = condition();
    if (auto driver = delegate())
        driver->stepShouldExcute(*this, run);
    if (!run)
        return;
    auto task = nextTask();
    m_excutingTask = task;
    if (task)
        task->start();
}

void KelvoDetectStep::taskExcuteResult(KelvoDetectTask&, std::uint64_t result)
{
    // Task results accumulate by OR: from 0, results 1 and then 4 leave the flag at 5.
    m_flag |= static_cast<std::int64_t>(result);
    auto task = nextTask();
    m_excutingTask = task;
    if (task) {
        task->start();
        return;
    }
    if (auto driver = delegate())
        driver->stepExcuteResult(*this, m_flag, [this](const std::shared_ptr<KelvoDetectContext>& context) {
            completeWork(context);
        });
}

std::shared_ptr<KelvoTaskDriver> KelvoTaskDriver::initWithsteps(std::vector<std::shared_ptr<KelvoDetectStep>> steps)
{
    auto driver = std::make_shared<KelvoTaskDriver>();
    driver->m_steps = std::move(steps);
    for (auto& step : driver->m_steps)
        if (step)
            step->setDelegate(driver);
    driver->m_currentStep = driver->m_steps.empty() ? nullptr : driver->m_steps.front();
    return driver;
}

void KelvoTaskDriver::resume()
{
    if (auto step = m_currentStep) // the step may move the run on while it starts
        step->excute(m_context);
}

void KelvoTaskDriver::pause()
{
    if (m_currentStep)
        if (auto task = m_currentStep->excutingTask())
            task->stop();
}

std::shared_ptr<KelvoDetectStep> KelvoTaskDriver::nextstep() const
{
    // The last step has no successor, and a current step that is not in the list yields none
    // either.
    for (std::size_t i = 0; i + 1 < m_steps.size(); ++i)
        if (m_steps[i] == m_currentStep)
            return m_steps[i + 1];
    return nullptr;
}

void KelvoTaskDriver::advance()
{
    auto next = nextstep();
    if (!next)
        return; // after the last step the run is over
    m_currentStep = next;
    resume();
}

void KelvoTaskDriver::stepShouldExcute(KelvoDetectStep&, bool shouldExcute)
{
    if (!shouldExcute)
        advance();
}

void KelvoTaskDriver::stepExcuteResult(KelvoDetectStep&, std::int64_t,
                                       const std::function<void(const std::shared_ptr<KelvoDetectContext>&)>& completion)
{
    if (completion)
        completion(m_context);
    advance();
}
