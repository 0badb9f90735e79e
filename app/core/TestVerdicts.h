#pragma once
// The verdict operations that automatic test services (BaseTestService) and manual test screens
// (AppBaseViewController) share: thirteen ways to end a test (pass, fail, fail with a code, not
// supported; with or without who decided; at once or after a delay), of which only the first counts.
// A verdict is stored at once through DataManager::recordVerdict and handed on after its delay. Each
// base says where the key comes from, whether it still takes verdicts, and what handing on means
// (delivery to the delegate, or the screen's dismissal).
//
// Subclasses that override one overload bring the others back with `using <Base>::testFailed;`.
// Main thread only.
#include "app/core/TestResult.h"
#include "host/foundation/Clock.h"

#include <optional>
#include <string>

class TestVerdicts {
public:
    virtual ~TestVerdicts();

    // The untyped operations record type 1 (the test decided); the others record the type given. The
    // operations without a delay use DataManager::delayOfNeedful().
    virtual void testPass();
    virtual void testPassAfterDelay(host::Seconds delay);
    virtual void testPassWithType(TestResultType type);
    virtual void testPassAfterDelay(host::Seconds delay, TestResultType type);
    virtual void testFailed();
    virtual void testFailedAfterDelay(host::Seconds delay);
    virtual void testFailedWithType(TestResultType type);
    virtual void testFailedAfterDelay(host::Seconds delay, TestResultType type);
    virtual void testFailed(TestResultCode code);
    virtual void testFailed(TestResultCode code, host::Seconds delay);
    virtual void testFailed(TestResultCode code, TestResultType type);
    virtual void testFailed(TestResultCode code, host::Seconds delay, TestResultType type);
    virtual void testNotSupport();

    // Stores an untyped verdict: type 1 under the base's untyped key, and "last_check_time"; nothing
    // without a key.
    void saveTestResult(TestResultCode code);
    // Stores a verdict with the given type under the base's typed key; "last_check_time" is left as it is.
    void saveTestResult(TestResultCode code, TestResultType type);

protected:
    // Set by the first verdict; the bases and their subclasses clear it to take a verdict again.
    bool mHasGotResult = false;

    // The key a verdict is stored under (type: none for an untyped verdict); nothing stores nothing.
    virtual std::optional<std::string> verdictKey(std::optional<TestResultType> type) const = 0;
    // Whether the test still takes verdicts once mHasGotResult is clear (a screen the operator left
    // takes none).
    virtual bool takesVerdicts() const { return true; }
    // Hands the stored code on after the delay, on a later run-loop turn, never inside the verdict's call.
    virtual void handOnVerdict(TestResultCode code, host::Seconds delay) = 0;
    // An untyped pass came after the verdict was given.
    virtual void passIgnored() {}
    // A typed verdict is about to be stored under the key (none: it will not be stored).
    virtual void storingTypedVerdict(const std::optional<std::string>& key, TestResultCode code, TestResultType type)
    {
        (void)key, (void)code, (void)type;
    }

private:
    void giveVerdict(TestResultCode code, std::optional<TestResultType> type, host::Seconds delay,
                     bool untypedPass = false);
};
