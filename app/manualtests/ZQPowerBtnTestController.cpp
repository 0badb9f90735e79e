/*
 * Runs the power key item by screenshot: hasNoHomeButton chooses the key-combination hint, and the
 * platform's screenshot notification passes the item. Both outcomes write "HomeButton" before the
 * base result: a pass stores 1, and a failure stores 1 on phones without a Home key and 2
 * otherwise. The observer is removed at the first screenshot so it passes only once.
 */
#include "app/manualtests/ZQPowerBtnTestController.h"

#include "app/core/Util.h"
#include "app/manualtests/ZQHomeButtonTestController.h"
#include "app/sharedui/ZQBundle.h"
#include "host/device/HandsetApplication.h"
#include "host/ui/Screen.h"

#include <algorithm>

ZQPowerBtnTestController::ZQPowerBtnTestController() = default;

ZQPowerBtnTestController::~ZQPowerBtnTestController() = default;

bool ZQPowerBtnTestController::hasNoHomeButton()
{
    const auto& screen = host::ui::Screen::main();
    const host::ui::Size mode = screen.currentModeSize();
    // Screen modes are in pixels; these three count as having no Home key, but only when the
    // device is not a pad.
    const bool modeWithoutHome = (mode.width == 1242 && mode.height == 2688) ||
                                 (mode.width == 1125 && mode.height == 2436) || (mode.width == 828 && mode.height == 1792);
    const bool pad = screen.idiom() == host::ui::UserInterfaceIdiom::Pad;
    if (modeWithoutHome && !pad)
        return true;
    // A local-auth type of 0 is treated as Face ID here.
    const bool faceId = Util::supportLocalAuthType() == 0;
    // On a pad, and on anything that is not a phone, only Face ID decides.
    if (screen.idiom() != host::ui::UserInterfaceIdiom::Phone)
        return faceId;
    const host::ui::Rect bounds = screen.bounds();
    // Bounds are in points, so either orientation counts. Example: 375 by 812 gives 812 and thus
    // no Home key, even without Face ID.
    return std::max(bounds.size.width, bounds.size.height) == 812 || faceId;
}

void ZQPowerBtnTestController::viewDidLoad()
{
    AppTestViewController::viewDidLoad();
    layoutSubViews();
    detect();
}

void ZQPowerBtnTestController::layoutSubViews()
{
    setTitle(ZQLocalized("电源键检测"));
    ViewController::setTitle(ZQLocalized("电源键检测"));
    // The reverse of the Home key screen's choice: phones without a Home key get power + volume
    // up.
    setCheckingHint(hasNoHomeButton() ? screenshotHintPowerAndVolumeUp() : screenshotHintPowerAndHome());
    setContentImage("jieping.png");
}

void ZQPowerBtnTestController::detect()
{
    std::weak_ptr<host::Object> weak = weak_from_this();
    m_screenshotObserver = host::NotificationCenter::defaultCenter().addObserver(
        std::string(host::device::kApplicationUserDidTakeScreenshotNotification), [weak](const host::Notification& n) {
            if (auto self = std::dynamic_pointer_cast<ZQPowerBtnTestController>(weak.lock()))
                self->didTakeScreenshot(&n);
        });
}

void ZQPowerBtnTestController::didTakeScreenshot(const host::Notification* notification)
{
    if (!notification)
        return;
    // Removed before the pass so that later screenshots do nothing.
    m_screenshotObserver.remove();
    testPass();
}

void ZQPowerBtnTestController::testPass()
{
    // Stored before the base pass, so the value is in place before the item's result is handed on.
    Util::enSaveForKeyWithIntValue("HomeButton", 1);
    AppTestViewController::testPass();
}

void ZQPowerBtnTestController::testFailed()
{
    // A phone without a Home key stores 1 even on failure; otherwise 2.
    Util::enSaveForKeyWithIntValue("HomeButton", hasNoHomeButton() ? 1 : 2);
    AppTestViewController::testFailed();
}
