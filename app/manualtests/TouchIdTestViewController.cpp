/*
 * Runs the fingerprint or face check through a TouchIdTestService. The service is made on first
 * use with this controller as its delegate. viewDidAppear checks enrolment and starts the test; a
 * code returned at once is turned into a verdict, while kResultLater waits for the platform's
 * answer through the delegate. The kShouldShowTouchIdViewNotification observer restarts the test
 * whenever this screen is the top of the navigation stack. Without enrolment the alert offers to
 * open the system settings.
 */
#include "app/manualtests/TouchIdTestViewController.h"

#include "app/core/Util.h"
#include "app/sharedui/ZQBundle.h"
#include "host/device/Handset.h"
#include "host/foundation/Log.h"
#include "host/ui/AlertController.h"
#include "host/ui/Application.h"
#include "host/ui/NavigationController.h"
#include "host/ui/Window.h"

namespace {
// When Util::supportLocalAuthType() reports 0, the face texts, image and alert are used instead of
// the fingerprint ones.
bool checksFace()
{
    return Util::supportLocalAuthType() == 0;
}
} // namespace

TouchIdTestViewController::TouchIdTestViewController() = default;
TouchIdTestViewController::~TouchIdTestViewController() = default;

TouchIdTestService& TouchIdTestViewController::touchIdService()
{
    // shared_from_this needs the controller to be owned by a shared_ptr already, so this cannot
    // run from the constructor. The delegate is set only once, at creation.
    if (!m_service) {
        m_service = std::make_shared<TouchIdTestService>();
        m_service->setDelegate(std::dynamic_pointer_cast<TouchIdTestDelegate>(shared_from_this()));
    }
    return *m_service;
}

void TouchIdTestViewController::viewDidLoad()
{
    AppTestViewController::viewDidLoad();
    initUI();
    std::weak_ptr<host::Object> weak = weak_from_this();
    // The observer lives from load onward. It holds only a weak pointer and restarts the test on
    // each notification.
    m_foregroundObserver = host::NotificationCenter::defaultCenter().addObserver(
        std::string(kShouldShowTouchIdViewNotification), [weak](const host::Notification&) {
            if (auto self = std::dynamic_pointer_cast<TouchIdTestViewController>(weak.lock()))
                self->backStartTest();
        });
}

void TouchIdTestViewController::initUI()
{
    const bool face = checksFace();
    const std::string title = ZQLocalized(face ? "面容识别功能" : "指纹功能");
    // Both the base view controller's title and the page title get the same text.
    ViewController::setTitle(title);
    setTitle(title);
    setCheckingHint(ZQLocalized(face ? "请用面容解锁" : "请用指纹解锁"));
    setContentImage(face ? "faceid" : "touchid.png");
}

void TouchIdTestViewController::viewDidAppear(bool animated)
{
    AppTestViewController::viewDidAppear(animated);
    // Without enrolment the service calls needShowAlert, and no test starts.
    if (!touchIdService().checkHasTouchId())
        return; // the detector has asked for the enrolment alert
    const int code = startTest();
    if (code != TouchIdTestService::kResultLater)
        showTestResult(code);
}

int TouchIdTestViewController::startTest()
{
    return touchIdService().touchIdTestStart();
}

void TouchIdTestViewController::backStartTest()
{
    // Only when this screen is the last of the window's navigation stack.
    auto window = host::ui::Application::shared().keyWindowPtr();
    auto* root = window ? window->rootViewController() : nullptr;
    auto* nav = dynamic_cast<host::ui::NavigationController*>(root);
    // The screen must be the window root's last pushed controller; otherwise the notification is
    // ignored.
    if (!nav || nav->viewControllers().empty() || nav->viewControllers().back().get() != this)
        return;
    // An immediate code is not acted on: only the platform's later answer gives a verdict.
    (void)startTest();
}

void TouchIdTestViewController::showTestResult(int code)
{
    // A missing passcode sets the failure image and fails with type Test. Any code not listed,
    // including unknown ones, counts as a pass.
    switch (code) {
    case TouchIdTestService::kResultNoPasscode:
        setResultImage("failed_new.png");
        testFailedWithType(TestResultType::Test);
        break;
    case TouchIdTestService::kResultFailed:
        testFailed();
        break;
    case TouchIdTestService::kResultNotSupported:
        testNotSupport();
        break;
    default:
        testPass();
        break;
    }
}

// The service calls this to replace the hint while the check runs.
void TouchIdTestViewController::changeHintText(const std::string& text)
{
    setCheckingHint(text);
}

void TouchIdTestViewController::needShowAlert()
{
    const bool face = checksFace();
    auto alert = host::ui::AlertController::create(
        ZQLocalized(face ? "请先到设置->面容 ID与密码 设置面容后重试" : "请先到设置->Touch ID与密码 设置指纹后重试"), "",
        host::ui::AlertControllerStyle::Alert);
    std::weak_ptr<host::Object> weak = weak_from_this();
    // The OK action opens the settings through toSetting. The weak pointer keeps the alert from
    // holding the controller.
    alert->addAction(host::ui::AlertAction::create(ZQLocalized("确定"), host::ui::AlertActionStyle::Default,
                                                   [weak](host::ui::AlertAction&) {
                                                       if (auto self = std::dynamic_pointer_cast<TouchIdTestViewController>(
                                                               weak.lock()))
                                                           self->toSetting();
                                                   }));
    presentViewController(alert, true);
}

std::string TouchIdTestViewController::settingsAddress()
{
    int major = 0;
    try {
        // stoi takes the leading integer of the version: "9.3" gives 9 and the older address,
        // "10.0" gives 10. An unparsable version leaves 0, which also picks the older address.
        major = std::stoi(host::device::Handset::current().systemVersion());
    } catch (...) {
    }
    return major >= 10 ? "App-Prefs:root=TOUCHID_PASSCODE" : "prefs:root=TOUCHID_PASSCODE";
}

void TouchIdTestViewController::toSetting()
{
    const std::string address = settingsAddress();
    auto& phone = host::device::Handset::current();
    // If the address cannot be opened, nothing happens.
    if (phone.canOpenURL(address))
        phone.openURL(address);
}
