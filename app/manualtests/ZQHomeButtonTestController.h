#pragma once
// The Home key item: the operator takes a screenshot with the key combination (power + Home, or power
// + volume up on Face ID phones); the platform's screenshot report passes the item. "异常" fails it
// as the operator's verdict, without a toast.
#include "app/manualtests/AppTestViewController.h"
#include "host/foundation/NotificationCenter.h"

#include <cstdint>
#include <string>

// The hint texts of both screenshot screens (localisation keys).
std::string screenshotHintPowerAndHome();
std::string screenshotHintPowerAndVolumeUp();

class ZQHomeButtonTestController : public AppTestViewController {
public:
    static constexpr std::int64_t kTestItemId = 0x40000000;
    static constexpr double kPassDelay = 0.1;
    static constexpr double kFailDelay = 0.2;

    ZQHomeButtonTestController();
    ~ZQHomeButtonTestController() override;

    std::int64_t getTestItemId() const override { return kTestItemId; }
    void viewDidLoad() override;

    using AppTestViewController::testFailed;
    void testFailed() override;

    void layoutSubViews();
    void detect();
    // A screenshot was taken (nothing without a notification).
    void didTakeScreenshot(const host::Notification* notification);
    bool isObservingScreenshots() const { return m_screenshotObserver.isActive(); }

private:
    host::ObserverToken m_screenshotObserver;
};
