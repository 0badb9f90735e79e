/*
 * Runs the charging item: the charger detector starts when the screen appears and ends when it
 * disappears. When the detector reports success, testPass is scheduled kPassDelay seconds later.
 * Both the success callback and the delayed task hold the screen only weakly, so neither keeps it
 * alive. Any station operation fails the item and is answered with 2.
 */
#include "app/manualtests/ChargerTestViewController.h"

#include "app/core/StationNotifications.h"
#include "app/core/Util.h"
#include "app/sharedui/ZQBundle.h"
#include "host/foundation/Log.h"
#include "host/foundation/RunLoop.h"

ChargerTestViewController::ChargerTestViewController() = default;

// The scheduled pass holds the screen weakly and the poll's timer goes with the detector; the screen
// may be released while its environment shuts down, so it touches nothing else here.
ChargerTestViewController::~ChargerTestViewController() = default;

void ChargerTestViewController::viewDidLoad()
{
    AppTestViewController::viewDidLoad();
    initUI();
    // This item's announcement carries "value" 2 (the station cannot test it) and the fixed id.
    sendResToPC(nlohmann::json{{"type", 5}, {"data", {{"itemId", kTestItemId}, {"value", 2}}}});
}

void ChargerTestViewController::initUI()
{
    setTitle(ZQLocalized("充电功能"));
    // The title goes both to the screen's own setTitle and to the base view controller's title.
    ViewController::setTitle(ZQLocalized("充电功能"));
    setCheckingHint(ZQLocalized("请连接充电器"));
    setContentImage("charge");
    loadNormalBtn();
}

const std::shared_ptr<ChargerTestService>& ChargerTestViewController::chargerService()
{
    if (!m_chargerService) {
        m_chargerService = std::make_shared<ChargerTestService>();
        // Only a weak pointer is captured, and it is locked again inside the delayed task, so a
        // screen released in between gets no verdict.
        std::weak_ptr<host::Object> weak = weak_from_this();
        m_chargerService->setChargeTestSuccessed([weak] {
            LOG_INFO("检测通过");
            auto self = std::dynamic_pointer_cast<ChargerTestViewController>(weak.lock());
            if (!self)
                return;
            host::RunLoop::main().performAfterDelay(self.get(), "testPass", host::Seconds(kPassDelay), [weak] {
                if (auto screen = std::dynamic_pointer_cast<ChargerTestViewController>(weak.lock()))
                    screen->testPass();
            });
        });
    }
    return m_chargerService;
}

void ChargerTestViewController::viewDidAppear(bool animated)
{
    AppTestViewController::viewDidAppear(animated);
    // chargerService() builds the detector on first use, so the first appearance creates it.
    chargerService()->chargerTestStart();
}

void ChargerTestViewController::viewDidDisappear(bool animated)
{
    AppTestViewController::viewDidDisappear(animated);
    chargerService()->chargerTestEnd();
}

void ChargerTestViewController::tapNormalButton() { testPassWithType(TestResultType::Operator); }

void ChargerTestViewController::testFailed() { AppTestViewController::testFailed(); }

void ChargerTestViewController::handlePCOperation(const host::Notification& notification)
{
    testFailed();
    replyToOperation(notification.userInfo, 2);
}

void ChargerTestViewController::testPassed()
{
    // The flag is false for the automatic pass and true in manualTestPassed.
    Util::saveForKeyWithBoolValue(kUsbChargeSelectedByUserKey, false);
    AppTestViewController::testPass();
}

void ChargerTestViewController::manualTestPassed()
{
    chargerService()->chargerTestEnd();
    Util::saveForKeyWithBoolValue(kUsbChargeSelectedByUserKey, true);
    setResultImage("pass_new.png");
    setResultImageHidden(false);
    testPassWithType(TestResultType::Operator);
}
