#pragma once
// What a manual test screen tells the flow that opened it: the verdict once, or that the operator
// left the screen.
#include "app/core/TestResult.h"

class AppBaseViewController;

class TestItemDelegate {
public:
    virtual ~TestItemDelegate() = default;
    // UIViewController:testDidDone:
    virtual void uiViewController(AppBaseViewController& screen, TestResultCode code) = 0;
    // cancelTest:
    virtual void cancelTest(AppBaseViewController& screen) = 0;
};
