#pragma once
// The base library's detection step engine: a driver runs an ordered list of steps over one shared
// context; a step decides whether it runs at all, starts its tasks one after another, ORs their
// results into its flag and, with no task left, reports the flag to the driver, which hands the step
// its context (completeWork) and moves on. Tasks are the user's classes derived from KelvoDetectTask.
// Delegates and the running task are weak references; the step gets the driver's own context object
// (held weakly). Everything runs on the thread that resumes the driver and on which tasks report.
#include "host/foundation/Object.h"
#include "host/foundation/Signal.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class KelvoDetectStep;
class KelvoDetectTask;

// The data shared by the steps of one run.
class KelvoDetectContext : public host::Object {
public:
    nlohmann::json log = nlohmann::json::object();
    nlohmann::json process = nlohmann::json::object();
    nlohmann::json device = nlohmann::json::object();
};

class KelvoDetectTaskProtocol {
public:
    virtual ~KelvoDetectTaskProtocol() = default;
    // task:excuteResult:
    virtual void taskExcuteResult(KelvoDetectTask& task, std::uint64_t result) = 0;
};

class KelvoDetectStepProtocol {
public:
    virtual ~KelvoDetectStepProtocol() = default;
    // step:shouldExcute:
    virtual void stepShouldExcute(KelvoDetectStep& step, bool shouldExcute) = 0;
    // step:excuteResult:completion:
    virtual void stepExcuteResult(KelvoDetectStep& step, std::int64_t result,
                                  const std::function<void(const std::shared_ptr<KelvoDetectContext>&)>& completion) = 0;
};

// The base of tasks: a derived task answers start and stop and reports its end to its delegate.
class KelvoDetectTask : public host::Object {
public:
    std::shared_ptr<KelvoDetectTaskProtocol> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::shared_ptr<KelvoDetectTaskProtocol>& d) { m_delegate = d; }
    // The screen class (by name) that shows the task.
    const std::string& vcClass() const { return m_vcClass; }
    void setVcClass(std::string v) { m_vcClass = std::move(v); }
    std::uint64_t status() const { return m_status; }
    const std::shared_ptr<host::Subject<nlohmann::json>>& log() const { return m_log; }
    const std::shared_ptr<host::Subject<nlohmann::json>>& input() const { return m_input; }

    virtual void start() = 0;
    virtual void stop() = 0;

protected:
    std::uint64_t m_status = 0;
    std::shared_ptr<host::Subject<nlohmann::json>> m_log;
    std::shared_ptr<host::Subject<nlohmann::json>> m_input;

private:
    std::weak_ptr<KelvoDetectTaskProtocol> m_delegate;
    std::string m_vcClass;
};

class KelvoDetectStep : public host::Object, public KelvoDetectTaskProtocol {
public:
    std::shared_ptr<KelvoDetectStepProtocol> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::shared_ptr<KelvoDetectStepProtocol>& d) { m_delegate = d; }
    std::shared_ptr<KelvoDetectTask> excutingTask() const { return m_excutingTask.lock(); }
    std::shared_ptr<KelvoDetectContext> context() const { return m_context.lock(); }
    std::uint64_t status() const { return m_status; }
    std::int64_t flag() const { return m_flag; }

    // Hooks of derived steps. A derived step owns its tasks, makes itself their delegate, and answers
    // the same task from nextTask until that task has reported.
    virtual bool condition() { return true; }
    virtual std::shared_ptr<KelvoDetectTask> nextTask() { return nullptr; }
    virtual std::vector<std::shared_ptr<KelvoDetectTask>> tasks() { return {}; }
    virtual void completeWork(const std::shared_ptr<KelvoDetectContext>&) {}

    // excute: the step starts (or starts over after a pause; the flag is kept).
    void excute(const std::shared_ptr<KelvoDetectContext>& context);
    void taskExcuteResult(KelvoDetectTask& task, std::uint64_t result) override;

private:
    std::weak_ptr<KelvoDetectStepProtocol> m_delegate;
    std::weak_ptr<KelvoDetectTask> m_excutingTask;
    std::weak_ptr<KelvoDetectContext> m_context;
    std::uint64_t m_status = 0;
    std::int64_t m_flag = 0;
};

// Steps with no behaviour of their own beyond the base.
class KelvoDetectIfStep : public KelvoDetectStep {};
class KelvoDetectLoopStep : public KelvoDetectStep {};
class KelvoDetectSwitchStep : public KelvoDetectStep {};
class KelvoDetectLogger : public host::Object {};

class KelvoTaskDriver : public host::Object, public KelvoDetectStepProtocol {
public:
    // initWithsteps: every step gets the driver as its delegate; the first step is current.
    static std::shared_ptr<KelvoTaskDriver> initWithsteps(std::vector<std::shared_ptr<KelvoDetectStep>> steps);

    std::vector<std::shared_ptr<KelvoDetectStep>>& steps() { return m_steps; }
    const std::shared_ptr<KelvoDetectContext>& context() const { return m_context; }
    void setContext(std::shared_ptr<KelvoDetectContext> c) { m_context = std::move(c); }
    const std::shared_ptr<KelvoDetectStep>& currentStep() const { return m_currentStep; }

    void resume();
    void pause();
    // The step after the current one; none after the last.
    std::shared_ptr<KelvoDetectStep> nextstep() const;

    void stepShouldExcute(KelvoDetectStep& step, bool shouldExcute) override;
    void stepExcuteResult(KelvoDetectStep& step, std::int64_t result,
                          const std::function<void(const std::shared_ptr<KelvoDetectContext>&)>& completion) override;

private:
    void advance();

    std::vector<std::shared_ptr<KelvoDetectStep>> m_steps;
    std::shared_ptr<KelvoDetectContext> m_context;
    std::shared_ptr<KelvoDetectStep> m_currentStep;
};
