/*
 * Runs the calling check. On an iPhone the bottom button dials the configured test number through
 * a tel URL and marks the verdict popup due, so the popup asks the operator for a verdict once the
 * application is active again after the call. Other devices show the popup at once.
 * ReturnVerdictPopup keeps the due flag, listens for activations between viewWillAppear and
 * viewWillDisappear, and holds the single popup. okBtnClicked and failedBtnClicked dismiss that
 * popup and record an operator verdict.
 */
#include "app/manualtests/TelephonyTestViewController.h"

#include "app/core/Util.h"
#include "app/sharedui/ZQBundle.h"
#include "app/sharedui/ZQButton.h"
#include "host/device/Handset.h"
#include "host/foundation/Log.h"
#include "host/foundation/UserDefaults.h"
#include "host/graphics/Font.h"
#include "host/ui/ConstraintMaker.h"
#include "host/ui/HUD.h"
#include "host/ui/Label.h"
#include "host/ui/NavigationController.h"
#include "host/ui/Screen.h"

using namespace host::ui;

namespace {

constexpr const char* kNoTestNumberText = "未设置测试号码，无法拨打电话";

} // namespace

// The number is read from the standard user defaults on every call, so a setting changed while the
// screen is open is used at the next tap. An empty string counts as missing.
std::optional<std::string> TelephonyTestViewController::testNumber()
{
    auto number = host::UserDefaults::standard().stringForKey(kTestNumberKey);
    if (!number || number->empty())
        return std::nullopt;
    return number;
}

// The due flag is cleared here, so an activation before the first tap shows no popup.
void TelephonyTestViewController::viewDidLoad()
{
    if (auto* nav = navigationController())
        nav->setNavigationBarHidden(true, false);
    AppTestViewController::viewDidLoad();
    m_verdictPopup.setDue(false);
    initUI();
}

void TelephonyTestViewController::initUI()
{
    if (Util::isIPhone()) {
        setTitle(ZQLocalized("通话功能"));
        setHintTitle(ZQLocalized("请检查通话功能"));
        // Whether a number is set is checked only once, at load. The hint does not change if the
        // setting is added later, but startTest checks again.
        setCheckingHint(testNumber() ? ZQLocalized("能否正常拨打电话、语音是否正常") : ZQLocalized(kNoTestNumberText));
    } else {
        setTitle(ZQLocalized("移动网络功能"));
        setHintTitle(ZQLocalized("请检移动网络功能"));
        setCheckingHint("能否插入SIM卡上网，能上网表示移动网络正常；WI-FI版本直接选择正常");
    }
    setContentImage("tele");
    // The button target holds only a weak pointer, so the button does not keep the controller
    // alive.
    std::weak_ptr<host::Object> weak = weak_from_this();
    customizeDefaultBtn([&](ZQButton& button) {
        // 30 points narrower than the screen, where the page put it.
        const double width = Screen::main().width() - 30;
        auto* container = button.superview();
        // The button is centred, sits 34 points above the container's bottom and is 50 high. For
        // example, a 375-point screen gives a 345-point-wide button.
        remakeConstraints(button, [&](ConstraintMaker& make) {
            make.centerX().equalTo(container);
            make.bottom().equalTo(container).offset(-34);
            make.width().equalTo(width);
            make.height().equalTo(50);
        });
        button.setTitle(ZQLocalized("点击测试"), ControlStates::Normal);
        button.setBgColor(std::string("5772FF"), std::string("4B64EB"));
        // The button starts the test instead of failing it.
        button.removeAllTargets(ControlEvent::TouchUpInside);
        button.addTarget(ControlEvent::TouchUpInside, [weak](Control&) {
            if (auto self = std::dynamic_pointer_cast<TelephonyTestViewController>(weak.lock()))
                self->startTest();
        });
    });
}

void TelephonyTestViewController::viewWillAppear(bool animated)
{
    AppTestViewController::viewWillAppear(animated);
    // The left button is shown again on every appearance.
    leftBtn()->setHidden(false);
    std::weak_ptr<host::Object> weak = weak_from_this();
    // The observer is registered anew at each appearance. showIfDue also runs at once here, so a
    // popup that came due while the screen was away shows when the screen returns.
    m_verdictPopup.screenWillAppear([weak] {
        if (auto self = std::dynamic_pointer_cast<TelephonyTestViewController>(weak.lock()))
            self->appDidBecomeActiveNotification();
    });
}

void TelephonyTestViewController::viewWillDisappear(bool animated)
{
    AppTestViewController::viewWillDisappear(animated);
    // The observer is removed and the popup dismissed, but the due flag is kept for the next
    // appearance.
    m_verdictPopup.screenWillDisappear();
}

void TelephonyTestViewController::startTest()
{
    if (!Util::isIPhone()) {
        m_verdictPopup.setDue(true);
        showSelectResultPopup(); // and again at the next activation: the flag stays set
        return;
    }
    // An emergency number is never a default: without a test line nothing is dialled.
    if (!testNumber()) {
        LOG_WARN("未设置{}，不拨打电话", kTestNumberKey);
        HUD::showErrorWithStatus(ZQLocalized(kNoTestNumberText));
        return;
    }
    // The flag is set before dialling, so the activation after the call shows the popup. dial
    // reads the number again. If the setting vanished in between, nothing is dialled but the flag
    // stays set.
    m_verdictPopup.setDue(true);
    dial();
}

void TelephonyTestViewController::dial()
{
    auto number = testNumber();
    if (!number)
        return;
    // The stored number is appended to the tel scheme as it stands.
    host::device::Handset::current().openURL("tel://" + *number);
}

void TelephonyTestViewController::appDidBecomeActiveNotification()
{
    // takeDue clears the flag, so each tap yields one popup on return. Later activations show
    // nothing until the next tap.
    if (m_verdictPopup.takeDue())
        showSelectResultPopup();
}

void TelephonyTestViewController::showSelectResultPopup()
{
    // A 375-point screen gives a card 325 wide. The label is 20 from the top and 50 high, and the
    // buttons start at 100. Each button is (325 − 69) / 2 = 128 wide, and the card ends up 100 +
    // 40 + 30 = 170 high.
    const double width = Screen::main().width() - 50;
    auto card = View::create({0, 0, width, 0});
    card->setBackgroundColor(Color::white());
    card->layer()->setCornerRadius(7);
    auto label = Label::create({20, 20, width - 40, 50});
    // Off an iPhone the label stays empty.
    label->setText(Util::isIPhone() ? ZQLocalized("能听到语音即为正常") : std::string());
    label->setFont(Font::system(18));
    label->setNumberOfLines(2);
    label->setTextAlignment(TextAlignment::Center);
    card->addSubview(label);
    const double top = 20 + 50 + 30;
    const double buttonWidth = (width - 28 - 13 - 28) / 2;
    std::weak_ptr<host::Object> weak = weak_from_this();
    // The failure button is on the left and the pass button on the right, with a 13-point gap
    // between them.
    auto failed = ZQButton::initWithBgColor("FF6B6B", "FD5151", "FFFFFF");
    failed->setFrame({28, top, buttonWidth, 40});
    failed->setTitle(ZQLocalized("异常"), ControlStates::Normal);
    failed->addTarget(ControlEvent::TouchUpInside, [weak](Control&) {
        if (auto self = std::dynamic_pointer_cast<TelephonyTestViewController>(weak.lock()))
            self->failedBtnClicked();
    });
    auto ok = ZQButton::initWithBgColor("10CE6F", "0DBA63", "FFFFFF");
    ok->setFrame({28 + buttonWidth + 13, top, buttonWidth, 40});
    ok->setTitle(ZQLocalized("正常"), ControlStates::Normal);
    ok->addTarget(ControlEvent::TouchUpInside, [weak](Control&) {
        if (auto self = std::dynamic_pointer_cast<TelephonyTestViewController>(weak.lock()))
            self->okBtnClicked();
    });
    card->addSubview(failed);
    card->addSubview(ok);
    card->setFrame({0, 0, width, top + 40 + 30});
    // Shown again (a popup already up is replaced, not stacked).
    m_verdictPopup.present(card);
}

void TelephonyTestViewController::okBtnClicked()
{
    // The popup goes before the verdict is reported.
    m_verdictPopup.dismiss();
    testPassWithType(TestResultType::Operator);
}

void TelephonyTestViewController::failedBtnClicked()
{
    m_verdictPopup.dismiss();
    testFailedWithType(TestResultType::Operator);
}
