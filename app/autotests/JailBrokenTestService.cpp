/*
 * Checks synchronously in startTest: a detector result of exactly 1 fails the test, and any other
 * value passes.
 */
#include "app/autotests/JailBrokenTestService.h"

#include "app/core/JailbreakDetector.h"

void JailBrokenTestService::startTest() { testJailBroken(); }

void JailBrokenTestService::stopTest() {}

void JailBrokenTestService::testJailBroken()
{
    if (isDeviceJailbroken() == 1)
        testFailed();
    else
        testPass();
}
