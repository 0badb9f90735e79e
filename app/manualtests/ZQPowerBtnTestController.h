#pragma once
// The power key by screenshot: like the Home key screen, but no item names it; its outcome is stored
// under "HomeButton". On a phone without a Home key a failure is not the Home key's fault, so "异常"
// stores 1 there.
#include "app/manualtests/AppTestViewController.h"
#include "host/foundation/NotificationCenter.h"

#include <cstdint>

class ZQPowerBtnTestController : public AppTestViewController {
public:
    // The sign bit of the 32-bit signed item id, kept as the 64-bit value.
    static constexpr std::int64_t kTestItemId = 0x80000000LL;

    ZQPowerBtnTestController();
    ~ZQPowerBtnTestController() override;

    std::int64_t getTestItemId() const override { return kTestItemId; }
    void viewDidLoad() override;

    using AppTestViewController::testFailed;
    void testPass() override;
    void testFailed() override;

    void layoutSubViews();
    void detect();
    void didTakeScreenshot(const host::Notification* notification);

    // No Home key: the screen modes of the phones without one (not on a pad), else Face ID on a pad,
    // else on a phone 812-point-long bounds or Face ID.
    static bool hasNoHomeButton();

private:
    host::ObserverToken m_screenshotObserver;
};
