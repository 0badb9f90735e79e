/*
 * Runs the biometric enrolment item. The screen picks face or fingerprint texts and picture from
 * the local authentication type, lays out a top bar, picture, two hint labels and a test button,
 * and on the button sends the phone to the system settings. The verdict popup helper carries a due
 * flag across that trip: startTest raises it, and the callback handed over in viewWillAppear shows
 * the normal/abnormal popup only when the flag is due. Each answer in that popup dismisses it and
 * records a pass or a failure.
 */
#include "app/manualtests/ManualTouchIdTestViewController.h"

#include "app/core/Util.h"
#include "app/sharedui/OutlineButton.h"
#include "app/sharedui/ZQBundle.h"
#include "app/sharedui/ZQButton.h"
#include "host/device/Handset.h"
#include "host/graphics/Font.h"
#include "host/graphics/ImageCodec.h"
#include "host/ui/NavigationController.h"
#include "host/ui/Screen.h"

using namespace host::ui;

namespace {
bool enrolsFace()
{
    // Face texts are chosen only when the authentication type is exactly 0; every other value gets
    // the fingerprint texts and picture.
    return Util::supportLocalAuthType() == 0;
}
} // namespace

std::string ManualTouchIdTestViewController::settingsAddress()
{
    // A version text that std::stod cannot parse throws, is swallowed and leaves 0, which falls
    // through to the last address; stod reads only the leading number, so "13.4.1" gives 13.4 and
    // the first address.
    double version = 0;
    try {
        version = std::stod(host::device::Handset::current().systemVersion());
    } catch (...) {
    }
    if (version >= 11)
        return "App-Prefs:root=General";
    if (version >= 10)
        return "App-Prefs:root=TOUCHID_PASSCODE";
    return "prefs:root=TOUCHID_PASSCODE";
}

void ManualTouchIdTestViewController::viewDidLoad()
{
    // The navigation bar is hidden because the screen draws its own top bar, and this happens
    // before the base class runs its viewDidLoad.
    if (auto* nav = navigationController())
        nav->setNavigationBarHidden(true, false);
    AppBaseViewController::viewDidLoad();
    // Not due on load, so becoming active before any test shows no popup.
    m_verdictPopup.setDue(false);
    view()->setBackgroundColor(Color::white());
    const bool face = enrolsFace();
    // Callbacks hold the screen weakly: the top bar and the buttons are owned by the screen, so a
    // strong capture would keep it alive through its own subviews.
    std::weak_ptr<host::Object> weak = weak_from_this();
    m_topBar = std::make_unique<CameraTopBar>(*this, [weak] {
        if (auto self = std::dynamic_pointer_cast<ManualTouchIdTestViewController>(weak.lock()))
            self->backButtonEvent();
    });
    m_topBar->setTitle(ZQLocalized(face ? "面容识别功能" : "指纹功能"));
    view()->addSubview(m_topBar->navView());

    // From the bottom up: a 70-point margin, the button, a 22-point gap, the detail, the hint, and the
    // picture centred in what is left above.
    const double width = Screen::main().width();
    const double height = Screen::main().height();
    // Worked numbers for a 375 by 667 screen: the button spans 547 to 597, the detail label 485 to
    // 525, the hint 415 to 475, and the picture is 200 points square.
    double y = height - 70 - 50;
    m_button = ZQButton::initWithBgColor("5772FF", "4B64EB", "FFFFFF");
    m_button->setFrame({25, y, width - 50, 50});
    m_button->setTitle(ZQLocalized("点击测试"), ControlStates::Normal);
    m_button->titleLabel()->setFont(Font::system(22));
    m_button->addTarget(ControlEvent::TouchUpInside, [weak](Control&) {
        if (auto self = std::dynamic_pointer_cast<ManualTouchIdTestViewController>(weak.lock()))
            self->startTest();
    });
    y -= 22 + 40;
    m_hintDetailLabel = Label::create({15, y, width - 30, 40});
    m_hintDetailLabel->setText(ZQLocalized(face ? "请先到设置->面容 ID与密码 设置" : "请先到设置->Touch ID与密码 设置指纹"));
    m_hintDetailLabel->setFont(Font::system(15));
    m_hintDetailLabel->setTextColor(Color::white(0.4));
    m_hintDetailLabel->setNumberOfLines(2);
    m_hintDetailLabel->setTextAlignment(TextAlignment::Center);
    y -= 10 + 60;
    m_hintLabel = Label::create({15, y, width - 30, 60});
    m_hintLabel->setText(ZQLocalized(face ? "请先录入面容再验证" : "请先设置指纹再验证"));
    m_hintLabel->setFont(Font::system(25));
    m_hintLabel->setNumberOfLines(2);
    m_hintLabel->setAdjustsFontSizeToFitWidth(true);
    m_hintLabel->setTextAlignment(TextAlignment::Center);
    const double side = width * 200 / 375;
    const double top = m_topBar->height();
    // The picture sits one third of the way down the free space above the hint; taking a 64-point
    // bar, that is (415 - 64 - 200) / 3, about 50 points. On a screen too short the spacer is
    // clamped to 0, so the picture never starts above the bar's bottom edge.
    const double spacer = std::max(0.0, (y - top - side) / 3);
    m_contentImageView = std::make_shared<ImageView>();
    m_contentImageView->setFrame({(width - side) / 2, top + spacer, side, side});
    m_contentImageView->setImage(imageNamed(face ? "faceid" : "touchid"));
    m_contentImageView->setContentMode(ContentMode::ScaleAspectFit);
    for (auto v : std::initializer_list<std::shared_ptr<View>>{m_contentImageView, m_hintLabel, m_hintDetailLabel, m_button})
        view()->addSubview(v);
}

void ManualTouchIdTestViewController::viewWillAppear(bool animated)
{
    AppBaseViewController::viewWillAppear(animated);
    if (m_topBar)
        m_topBar->leftBtn()->setHidden(false);
    std::weak_ptr<host::Object> weak = weak_from_this();
    m_verdictPopup.screenWillAppear([weak] {
        if (auto self = std::dynamic_pointer_cast<ManualTouchIdTestViewController>(weak.lock()))
            self->appDidBecomeActiveNotification();
    });
}

void ManualTouchIdTestViewController::viewWillDisappear(bool animated)
{
    AppBaseViewController::viewWillDisappear(animated);
    m_verdictPopup.screenWillDisappear();
}

void ManualTouchIdTestViewController::startTest()
{
    // The flag is raised before leaving for the settings, so the popup appears on return; if dial
    // cannot open the address, the flag stays raised anyway.
    m_verdictPopup.setDue(true);
    dial();
}

void ManualTouchIdTestViewController::dial()
{
    auto& phone = host::device::Handset::current();
    const std::string address = settingsAddress();
    if (phone.canOpenURL(address))
        phone.openURL(address);
}

void ManualTouchIdTestViewController::appDidBecomeActiveNotification()
{
    // The popup shows only when the helper reports a pending test, and startTest is the only place
    // here that makes one due.
    if (m_verdictPopup.takeDue())
        showSelectResultPopup();
}

void ManualTouchIdTestViewController::showSelectResultPopup()
{
    const double width = Screen::main().width() - 50;
    auto card = View::create({0, 0, width, 0});
    card->setBackgroundColor(Color::white());
    card->layer()->setCornerRadius(7);
    auto label = Label::create({20, 20, width - 40, 30});
    label->setText(ZQLocalized(enrolsFace() ? "面容录入是否正常" : "指纹录入是否正常"));
    label->setFont(Font::system(18));
    label->setTextAlignment(TextAlignment::Center);
    card->addSubview(label);
    std::weak_ptr<host::Object> weak = weak_from_this();
    // The card grows with its content: 70 points for the question, then 80 per button, so two
    // buttons give a card 230 points tall.
    double y = 20 + 30 + 20;
    for (int i = 0; i < 2; ++i) {
        auto button = OutlineButton::initOutlineButton(Color::white(0.8), Color::black());
        button->setFrame({20, y, width - 40, 60});
        button->setTitle(ZQLocalized(i == 0 ? "正常" : "异常"), ControlStates::Normal);
        button->setTitleColor(Color::black(), ControlStates::Normal);
        button->titleLabel()->setFont(Font::system(18));
        // Index 0 is the normal answer and index 1 the abnormal one; the flag is captured by
        // value, so each closure keeps its own answer.
        const bool ok = i == 0;
        button->addTarget(ControlEvent::TouchUpInside, [weak, ok](Control&) {
            auto self = std::dynamic_pointer_cast<ManualTouchIdTestViewController>(weak.lock());
            if (!self)
                return;
            if (ok)
                self->okBtnClicked();
            else
                self->failedBtnClicked();
        });
        card->addSubview(button);
        y += 60 + 20;
    }
    card->setFrame({0, 0, width, y});
    m_verdictPopup.present(card);
}

void ManualTouchIdTestViewController::okBtnClicked()
{
    m_verdictPopup.dismiss();
    // Stored under the item's key with the code of the untyped pass and type 1: the untyped pass
    // would look its key up by a class no item names and store nothing.
    testPassWithType(TestResultType::Test);
}

void ManualTouchIdTestViewController::failedBtnClicked()
{
    m_verdictPopup.dismiss();
    // The failure is recorded with code 2 and the same test type the pass uses.
    testFailed(2, TestResultType::Test);
}
