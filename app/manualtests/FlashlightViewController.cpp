/*
 * Runs the flashlight item by switching the torch of the current handset. Outside station mode,
 * the torch goes on at load. In either mode, it also goes on whenever the application becomes
 * active between viewWillAppear and viewWillDisappear. Pass, fail, back and any station verdict
 * each switch it off before going on. In station mode the torch starts off and goes on only
 * through the station's torch operation, which is answered with 1 when the lock was taken and the
 * torch set, and 2 otherwise.
 */
#include "app/manualtests/FlashlightViewController.h"

#include "app/core/StationNotifications.h"
#include "app/sharedui/ZQBundle.h"
#include "host/device/Handset.h"
#include "host/foundation/Log.h"
#include "host/foundation/Value.h"

void FlashlightViewController::viewDidLoad()
{
    AppTestViewController::viewDidLoad();
    initUI();
    if (!robotCheck())
        manageFlash(true);
    else
        announceToStation();
}

void FlashlightViewController::initUI()
{
    ViewController::setTitle(ZQLocalized("闪光灯功能"));
    setTitle(ZQLocalized("闪光灯功能"));
    setCheckingHint(ZQLocalized("手电筒默认为开启状态，请检查手电筒是否完好"));
    setContentImage("shanguangdeng");
    loadNormalBtn();
}

void FlashlightViewController::viewWillAppear(bool animated)
{
    AppTestViewController::viewWillAppear(animated);
    std::weak_ptr<host::Object> weak = weak_from_this();
    // The observer holds a weak reference, so a notification arriving after the screen is gone
    // does nothing. The token is removed on disappearing, so each appearance registers anew.
    m_activeObserver = host::NotificationCenter::defaultCenter().addObserver(
        std::string(host::device::kApplicationDidBecomeActiveNotification), [weak](const host::Notification&) {
            if (auto self = std::dynamic_pointer_cast<FlashlightViewController>(weak.lock()))
                self->openFlash();
        });
}

void FlashlightViewController::viewWillDisappear(bool animated)
{
    AppTestViewController::viewWillDisappear(animated);
    m_activeObserver.remove();
}

void FlashlightViewController::testPass()
{
    manageFlash(false);
    testPassWithType(TestResultType::Operator);
}

void FlashlightViewController::testFailed()
{
    manageFlash(false);
    testFailedWithType(TestResultType::Operator);
}

void FlashlightViewController::backButtonEvent()
{
    manageFlash(false);
    AppTestViewController::backButtonEvent();
}

void FlashlightViewController::handlePCTestResult(const host::Notification& notification)
{
    // Any station verdict ends the torch, whichever item it names.
    manageFlash(false);
    AppTestViewController::handlePCTestResult(notification);
}

void FlashlightViewController::manageFlash(bool on)
{
    auto& device = host::device::Handset::current();
    if (!device.hasTorch())
        return;
    if (on) {
        // Switching on needs the configuration lock; if the lock is refused, the torch is left as
        // it was.
        if (!device.lockForConfiguration())
            return;
        device.setTorchOn(true);
        device.unlockForConfiguration();
        return;
    }
    // Switching off goes ahead even when the lock reports an error.
    device.lockForConfiguration();
    device.setTorchOn(false);
    device.unlockForConfiguration();
}

void FlashlightViewController::handlePCOperation(const host::Notification& notification)
{
    // Any other operation id is ignored, with no reply.
    const auto operationId = host::value::intOf(notification.userInfo, kOperationIdKey);
    if (operationId != kOperationTorchOn)
        return;
    auto& device = host::device::Handset::current();
    // A missing torch and a refused lock both leave the answer at 2 and are only logged.
    int result = 2;
    if (device.hasTorch()) {
        if (device.lockForConfiguration()) {
            device.setTorchOn(true);
            device.unlockForConfiguration();
            result = 1;
        } else {
            LOG_ERROR("lockForConfiguration :{}", "the device could not be locked for configuration");
        }
    } else {
        LOG_ERROR("not hasTorch");
    }
    replyToOperation(notification.userInfo, result);
}
