/*
 * Runs the Home key item by screenshot: viewDidLoad picks the hint for the phone and registers for
 * the platform's screenshot notification. The first screenshot removes the observer and passes the
 * item; "异常" also removes it before failing. The token in m_screenshotObserver is the only state,
 * shared by the pass and fail paths.
 */
#include "app/manualtests/ZQHomeButtonTestController.h"

#include "app/core/Util.h"
#include "app/manualtests/ZQPressFeelingViewController.h"
#include "app/sharedui/ZQBundle.h"
#include "host/device/HandsetApplication.h"

// Shared with ZQPowerBtnTestController, which picks between the two hints the other way round.
std::string screenshotHintPowerAndHome()
{
    return ZQLocalized("请按 电源键 + Home键 截图,\n系统会自动判断结果,\n如果按键后无反应, 请点击\"异常\"");
}

std::string screenshotHintPowerAndVolumeUp()
{
    return ZQLocalized("请按 电源键 + 音量加键 截图,\n系统会自动判断结果,\n如果按键后无反应, 请点击\"异常\"");
}

ZQHomeButtonTestController::ZQHomeButtonTestController() = default;

ZQHomeButtonTestController::~ZQHomeButtonTestController() = default;

void ZQHomeButtonTestController::viewDidLoad()
{
    AppTestViewController::viewDidLoad();
    layoutSubViews();
    detect();
}

void ZQHomeButtonTestController::layoutSubViews()
{
    setTitle(ZQLocalized("Home键检测"));
    ViewController::setTitle(ZQLocalized("Home键检测"));
    // A non-zero local-auth type gets the power + Home hint; 0, which ZQPowerBtnTestController
    // treats as Face ID, gets power + volume up.
    setCheckingHint(Util::supportLocalAuthType() != 0 ? screenshotHintPowerAndHome() : screenshotHintPowerAndVolumeUp());
    setContentImage("jieping.png");
}

void ZQHomeButtonTestController::detect()
{
    std::weak_ptr<host::Object> weak = weak_from_this();
    m_screenshotObserver = host::NotificationCenter::defaultCenter().addObserver(
        std::string(host::device::kApplicationUserDidTakeScreenshotNotification), [weak](const host::Notification& n) {
            if (auto self = std::dynamic_pointer_cast<ZQHomeButtonTestController>(weak.lock()))
                self->didTakeScreenshot(&n);
        });
}

void ZQHomeButtonTestController::didTakeScreenshot(const host::Notification* notification)
{
    if (!notification)
        return;
    // Removed first, so a second screenshot during the pass delay cannot pass the item again.
    m_screenshotObserver.remove();
    testPassAfterDelay(host::Seconds(kPassDelay));
    // Called with "AutoSidekeys" once the key has passed.
    ZQPressFeelingViewController::resetAfterKeyTestPassed("AutoSidekeys");
}

void ZQHomeButtonTestController::testFailed()
{
    // Removed so that a screenshot taken after the failure cannot still pass the item.
    m_screenshotObserver.remove();
    // No toast: the base's delayed failure straight away.
    AppBaseViewController::testFailed(2, host::Seconds(kFailDelay), TestResultType::Operator);
}
