/*
 * Every public operation ends in giveVerdict, which lets only the first verdict through. It sets
 * mHasGotResult, stores the code through the saveTestResult overload that matches whether a type
 * was given, and then calls handOnVerdict.
 */
#include "app/core/TestVerdicts.h"

#include "app/core/DataManager.h"
#include "app/core/Util.h"
#include "host/foundation/AppEnvironment.h"
#include "host/foundation/DateFormat.h"

TestVerdicts::~TestVerdicts() = default;

void TestVerdicts::testPass() { testPassAfterDelay(DataManager::delayOfNeedful()); }

// The only path that sets untypedPass, so only testPass and this call report a late arrival
// through passIgnored. A late typed pass or any late failure is dropped silently.
void TestVerdicts::testPassAfterDelay(host::Seconds delay) { giveVerdict(kTestResultNormal, std::nullopt, delay, true); }

void TestVerdicts::testPassWithType(TestResultType type) { testPassAfterDelay(DataManager::delayOfNeedful(), type); }

void TestVerdicts::testPassAfterDelay(host::Seconds delay, TestResultType type)
{
    giveVerdict(kTestResultNormal, type, delay);
}

void TestVerdicts::testFailed() { testFailedAfterDelay(DataManager::delayOfNeedful()); }

void TestVerdicts::testFailedAfterDelay(host::Seconds delay) { giveVerdict(kTestResultAbnormal, std::nullopt, delay); }

void TestVerdicts::testFailedWithType(TestResultType type) { testFailedAfterDelay(DataManager::delayOfNeedful(), type); }

void TestVerdicts::testFailedAfterDelay(host::Seconds delay, TestResultType type)
{
    giveVerdict(kTestResultAbnormal, type, delay);
}

void TestVerdicts::testFailed(TestResultCode code) { testFailed(code, DataManager::delayOfNeedful()); }

void TestVerdicts::testFailed(TestResultCode code, host::Seconds delay) { giveVerdict(code, std::nullopt, delay); }

void TestVerdicts::testFailed(TestResultCode code, TestResultType type)
{
    testFailed(code, DataManager::delayOfNeedful(), type);
}

void TestVerdicts::testFailed(TestResultCode code, host::Seconds delay, TestResultType type)
{
    giveVerdict(code, type, delay);
}

void TestVerdicts::testNotSupport()
{
    giveVerdict(kTestResultNotSupported, std::nullopt, DataManager::delayOfNeedful());
}

void TestVerdicts::giveVerdict(TestResultCode code, std::optional<TestResultType> type, host::Seconds delay,
                               bool untypedPass)
{
    // A test that no longer takes verdicts is treated like one already decided: nothing is stored
    // and nothing is handed on.
    if (mHasGotResult || !takesVerdicts()) {
        if (untypedPass)
            passIgnored();
        return;
    }
    // Set before storing, so a verdict given again from inside saveTestResult or its hooks is
    // ignored rather than stored twice.
    mHasGotResult = true;
    if (type)
        saveTestResult(code, *type);
    else
        saveTestResult(code);
    // Handed on only after the store call returns.
    handOnVerdict(code, delay);
}

void TestVerdicts::saveTestResult(TestResultCode code)
{
    auto key = verdictKey(std::nullopt);
    // Without a key, neither the result nor last_check_time is written.
    if (!key)
        return;
    DataManager::sharedInstance().recordVerdict(*key, code, TestResultType::Test);
    // Kept as the system always has, though nothing reads it back.
    Util::enSaveForKeyWithStringValue(
        "last_check_time",
        host::DateFormat::formatTime(host::AppEnvironment::current().clock().wallNow(), "yyyy-MM-dd HH:mm:ss"));
}

void TestVerdicts::saveTestResult(TestResultCode code, TestResultType type)
{
    auto key = verdictKey(type);
    // The hook runs before the key check, so a subclass also hears of typed verdicts that will not
    // be stored.
    storingTypedVerdict(key, code, type);
    if (!key)
        return;
    DataManager::sharedInstance().recordVerdict(*key, code, type);
}
