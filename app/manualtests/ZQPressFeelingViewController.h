#pragma once
// The key-feel item: nothing is measured; the operator feels every key and answers "正常" or "异常"
// (both the operator's verdicts). The screen takes no station operations and announces nothing.
#include "app/manualtests/AppTestViewController.h"

#include <cstdint>
#include <string_view>

class ZQPressFeelingViewController : public AppTestViewController {
public:
    static constexpr std::int64_t kTestItemId = 24;

    std::int64_t getTestItemId() const override { return kTestItemId; }
    void viewDidLoad() override;

    using AppTestViewController::testFailed;
    void testPass() override { testPassWithType(TestResultType::Operator); }
    void testFailed() override { testFailedWithType(TestResultType::Operator); }
    void handlePCOperation(const host::Notification&) override {}

    // A key test has just passed: a key-feel verdict that a test gave (type 1) is cleared (result 0)
    // so the operator judges the keys again, unless the other key item (otherKey) is abnormal. A
    // verdict the operator gave stays.
    static void resetAfterKeyTestPassed(std::string_view otherKey);

private:
    void initUI();
};
