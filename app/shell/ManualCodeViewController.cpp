/*
 * Typed entry of the operator number, pushed over the scanner. A number-pad field sits 100 points
 * above the screen's middle, with "确认" below it and "切换为扫码" above it; the latter pops back to the
 * scanner. Confirming trims blanks and refuses an empty number. Otherwise the number is stored and
 * announced at once, or, in the station flow, only after GetEmployeeInfoApi accepts it.
 */
#include "app/shell/ManualCodeViewController.h"

#include "app/core/LocalizedText.h"
#include "app/request/GetEmployeeInfoApi.h"
#include "app/sharedui/ButtonCategory.h"
#include "app/sharedui/ColorfulImage.h"
#include "app/sharedui/HUDCategory.h"
#include "app/shell/ScanCodeViewController.h"
#include "host/graphics/Font.h"
#include "host/ui/HUD.h"
#include "host/ui/NavigationController.h"
#include "host/ui/Screen.h"

#include <nlohmann/json.hpp>

using namespace host::ui;

namespace {

// A white-titled button with a 0.5-point white border; only the corner radius differs (0 for "确认",
// 15 for "切换为扫码").
std::shared_ptr<Button> outlined(double cornerRadius)
{
    auto button = Button::create();
    button->setTitleColor(Color::white(), ControlStates::Normal);
    button->layer()->setBorderColor(Color::white());
    button->layer()->setBorderWidth(0.5);
    button->layer()->setCornerRadius(cornerRadius);
    return button;
}

} // namespace

ManualCodeViewController::ManualCodeViewController() { setClassName("ManualCodeViewController"); }

void ManualCodeViewController::viewDidLoad()
{
    ZQBaseViewController::viewDidLoad();
    setupTitleBar();
    initUI();
}

void ManualCodeViewController::viewWillAppear(bool animated)
{
    ZQBaseViewController::viewWillAppear(animated);
    // The bar drawn in navView stands in for the navigation bar, which stays hidden.
    if (auto* nav = navigationController())
        nav->setNavigationBarHidden(true);
}

void ManualCodeViewController::viewWillDisappear(bool animated)
{
    ZQBaseViewController::viewWillDisappear(animated);
    if (auto* nav = navigationController())
        nav->setNavigationBarHidden(true);
}

void ManualCodeViewController::setupTitleBar()
{
    // A transparent bar with no title: only the back image shows over the dark background.
    navView()->setBackgroundColor(Color::clear());
    navSeptaorLine()->setBackgroundColor(Color::clear());
    navTitleLabel()->setText("");
    leftBtn()->setImage(ColorfulImage::kvbBundleImageNamed("back"), ControlStates::Normal);
}

const std::shared_ptr<InsetsTextField>& ManualCodeViewController::textfield()
{
    if (!m_textfield) {
        m_textfield = std::make_shared<InsetsTextField>();
        m_textfield->setBackgroundColor(Color::white());
        m_textfield->setKeyboardType(KeyboardType::NumberPad);
        m_textfield->layer()->setBorderWidth(0.5);
        m_textfield->setPlaceholder(localizedText("请输入工号"));
    }
    return m_textfield;
}

const std::shared_ptr<Button>& ManualCodeViewController::sureBtn()
{
    if (!m_sureBtn) {
        m_sureBtn = outlined(0);
        ButtonCategory::setUpperTitle(*m_sureBtn, localizedText("确认"));
        m_sureBtn->addTarget(ControlEvent::TouchUpInside, [this](Control&) { sureBtnClick(); });
    }
    return m_sureBtn;
}

const std::shared_ptr<Button>& ManualCodeViewController::switchCameraBtn()
{
    if (!m_switchCameraBtn) {
        m_switchCameraBtn = outlined(15);
        ButtonCategory::setUpperTitle(*m_switchCameraBtn, localizedText("切换为扫码"));
        m_switchCameraBtn->addTarget(ControlEvent::TouchUpInside, [this](Control&) { backItemAction(); });
    }
    return m_switchCameraBtn;
}

void ManualCodeViewController::initUI()
{
    auto& root = *view();
    root.setBackgroundColor(Color(46.0 / 255, 47.0 / 255, 51.0 / 255, 1));
    const Rect bounds = Screen::main().bounds();
    // On a 375 x 667 screen the midpoint is (187.5, 333.5). The field's centre is then at y 233.5,
    // and its 260 x 35 frame starts at (57.5, 216).
    const double fieldCentreY = bounds.midY() - 100;
    auto& field = *textfield();
    field.setFrame({{bounds.midX() - 130, fieldCentreY - 17.5}, {260, 35}});
    root.addSubview(m_textfield);
    // 15 points above the field: with the field at y 216, this 30-high button starts at y 171.
    switchCameraBtn()->setFrame({{bounds.midX() - 55, field.frame().origin.y - 15 - 30}, {110, 30}});
    root.addSubview(m_switchCameraBtn);
    // 15 points below the field: with the field's bottom at y 251, this button starts at y 266.
    sureBtn()->setFrame({{bounds.midX() - 25, field.frame().maxY() + 15}, {50, 30}});
    root.addSubview(m_sureBtn);
    root.bringSubviewToFront(navView().get());
}

void ManualCodeViewController::sureBtnClick()
{
    // Blanks around the number are no part of it; blanks only are no number.
    const std::string number = employee_number::trimmedNumber(textfield()->text());
    if (number.empty()) {
        HUDCategory::showErrorWithStatus(localizedText("工号不能为空"), 2.0);
        return;
    }
    view()->endEditing(true);
    if (!m_isTarvoNewFlow) {
        // Outside the station flow the number is stored and announced without a check, with the
        // flow flag false.
        employee_number::storeAndAnnounce(number, false);
        return;
    }
    HUD::show();
    // The completion blocks hold the request, so it lives until one of them runs. They do not hold
    // the screen, which stays open after a refusal or failure for another try.
    auto api = std::make_shared<GetEmployeeInfoApi>();
    api->setEmployeeId(number);
    api->start(
        [api, number](VeltraBaseApi&) {
            HUD::dismiss();
            if (api->saveResult()) {
                employee_number::storeAndAnnounce(number, true);
                return;
            }
            // A refusal shows its code and reason for 2 seconds, and only when the reply names a
            // reason. A failed request shows status and message for 5 seconds.
            if (auto text = employee_number::refusalText(api->responseJSONObject()))
                HUDCategory::showErrorWithStatus(*text, 2.0);
        },
        [](VeltraBaseApi& request) {
            HUD::dismiss();
            if (auto text = employee_number::failureText(employee_number::replyBody(request)))
                HUDCategory::showErrorWithStatus(*text, 5.0);
        });
}

void ManualCodeViewController::backItemAction()
{
    if (auto* nav = navigationController())
        nav->popViewController(true);
}

void ManualCodeViewController::backButtonEvent(Control&) { backItemAction(); }
