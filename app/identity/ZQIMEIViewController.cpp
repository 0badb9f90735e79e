/*
 * Lets the user paste or type the phone's IMEI, or the serial number on a device whose idiom is
 * not phone. The entry is stored as the phone's identity for later reports. baseUI fixes the mode,
 * builds the entry box, the submit button and a three-step guide, and wires every control to the
 * controller through weak pointers. submitIMEI strips spaces and checks the length. Serial numbers
 * are accepted directly; an IMEI is first sent to a server check and accepted only if that check
 * passes. accept stores the value, pops the screen and hands the value to the m_submitClick
 * callback.
 */
#include "app/identity/ZQIMEIViewController.h"

#include "app/core/LocalizedText.h"
#include "app/core/Util.h"
#include "app/request/ZQCheckIMEIApi.h"
#include "app/sharedui/ButtonCategory.h"
#include "app/sharedui/ColorCategory.h"
#include "app/sharedui/HUDCategory.h"
#include "app/sharedui/ViewCategory.h"
#include "app/sharedui/ZQAssistButton.h"
#include "app/sharedui/ZQButton.h"
#include "app/sharedui/ZQLanguageConfig.h"
#include "app/telemetry/ZQSensorManager.h"
#include "host/device/Handset.h"
#include "host/foundation/DispatchQueue.h"
#include "host/foundation/Log.h"
#include "host/graphics/Font.h"
#include "host/graphics/ImageCodec.h"
#include "host/ui/Application.h"
#include "host/ui/ConstraintMaker.h"
#include "host/ui/HUD.h"
#include "host/ui/ImageView.h"
#include "host/ui/Label.h"
#include "host/ui/NavigationController.h"
#include "host/ui/Screen.h"

#include <algorithm>
#include <cstdlib>

using namespace host::ui;

namespace {
// One message covers a failed format check, a server rejection and a failed request alike.
constexpr const char* kCheckFailed = "IMEI/SN校验失败";
}

ZQIMEIViewController::ZQIMEIViewController() { setClassName("ZQIMEIViewController"); }

ZQIMEIViewController::~ZQIMEIViewController() = default;

void ZQIMEIViewController::viewDidLoad()
{
    ZQBaseViewController::viewDidLoad();
    baseUI();
}

// A touch anywhere on the screen ends editing, which dismisses the keyboard.
void ZQIMEIViewController::touchesBegan(const TouchSet&, const Event&) { view()->endEditing(true); }

// Only the ASCII space is removed; tabs and other whitespace stay. For example, "35 1234 5678 90"
// becomes "351234567890", which is 12 characters.
std::string ZQIMEIViewController::removingSpaces(const std::string& text)
{
    std::string out;
    std::copy_if(text.begin(), text.end(), std::back_inserter(out), [](char c) { return c != ' '; });
    return out;
}

// The only format rule is a length of at least 10 after spaces are removed: "123456789" (9
// characters) is refused.
bool ZQIMEIViewController::acceptsEntry(const std::string& valueWithoutSpaces) { return valueWithoutSpaces.size() >= 10; }

void ZQIMEIViewController::baseUI()
{
    // Any idiom other than phone switches the title, placeholder, guide picture, last step and the
    // submit path to serial-number mode.
    m_serialMode = Screen::main().idiom() != UserInterfaceIdiom::Phone;
    const double s = Screen::main().width() / 375.0;
    auto& root = *view();
    root.setBackgroundColor(Color::white());
    navTitleLabel()->setText(localizedText(m_serialMode ? "SN序列号" : "IMEI号"));
    const Color line = ColorCategory::zq_colorWithHexString("949CA2");

    auto box = std::make_shared<View>();
    box->layer()->setBorderWidth(1);
    box->layer()->setBorderColor(line);
    box->layer()->setCornerRadius(4);
    box->setClipsToBounds(true);
    root.addSubview(box);
    makeConstraints(*box, [&](ConstraintMaker& make) {
        make.top().equalTo(navView()->bottomAnchor()).offset(33);
        make.left().right().equalTo(view()).inset(16 * s);
        make.height().equalTo(60 * s);
    });

    auto paste = ZQButton::initWithBgColor("FFFFFF", "FFFFFF", "5772FF", "4B64EB");
    ButtonCategory::setUpperTitle(*paste, localizedText("粘贴"));
    box->addSubview(paste);
    makeConstraints(*paste, [&](ConstraintMaker& make) {
        make.top().right().bottom().equalTo(box);
        make.width().equalTo(80 * s);
    });
    // The paste, edit and submit targets all share one weak pointer, so the controls never keep
    // the controller alive.
    std::weak_ptr<ZQIMEIViewController> weak = sharedAs<ZQIMEIViewController>();
    paste->addTarget(ControlEvent::TouchUpInside, [weak](Control&) {
        if (auto self = weak.lock())
            self->pasteImei();
    });

    auto divider = std::make_shared<View>();
    divider->setBackgroundColor(line);
    box->addSubview(divider);
    makeConstraints(*divider, [&](ConstraintMaker& make) {
        make.width().equalTo(1);
        make.height().equalTo(32 * s);
        make.centerY().equalTo(box);
        // The divider sits against the paste button's left edge, and the text field ends 8 points
        // left of the divider.
        make.right().equalTo(paste->leftAnchor());
    });

    m_textField = TextField::create();
    m_textField->setFont(Font::system(14));
    m_textField->setPlaceholder(localizedText(m_serialMode ? "请粘贴或输入SN" : "请粘贴或输入IMEI"));
    m_textField->setReturnKeyType(ReturnKeyType::Done);
    m_textField->setKeyboardType(KeyboardType::ASCIICapable);
    m_textField->setAccessibilityIdentifier("imeiField");
    box->addSubview(m_textField);
    makeConstraints(*m_textField, [&](ConstraintMaker& make) {
        make.left().equalTo(box).offset(16 * s);
        make.right().equalTo(divider->leftAnchor()).offset(-8);
        make.height().equalTo(32 * s);
        make.centerY().equalTo(box);
    });
    // Every keystroke re-evaluates the submit button. pasteImei calls updateSubmitState itself
    // after setText, so a paste also updates the button.
    m_textField->addTarget(ControlEvent::EditingChanged, [weak](Control&) {
        if (auto self = weak.lock())
            self->updateSubmitState();
    });

    m_submitButton = ZQButton::initWithBgColor("5772FF", "4B64EB", "FFFFFF", "FFFFFF");
    ButtonCategory::setUpperTitle(*m_submitButton, localizedText("提交"));
    root.addSubview(m_submitButton);
    makeConstraints(*m_submitButton, [&](ConstraintMaker& make) {
        make.top().equalTo(box->bottomAnchor()).offset(23 * s);
        make.left().right().equalTo(box);
        make.height().equalTo(44 * s);
    });
    m_submitButton->addTarget(ControlEvent::TouchUpInside, [weak](Control& sender) {
        if (auto self = weak.lock())
            self->submitIMEI(sender);
    });

    auto separator = std::make_shared<View>();
    separator->setBackgroundColor(ColorCategory::zq_colorWithHexString("#EEEEEE"));
    root.addSubview(separator);
    makeConstraints(*separator, [&](ConstraintMaker& make) {
        make.top().equalTo(m_submitButton->bottomAnchor()).offset(38 * s);
        make.left().right().equalTo(box);
        make.height().equalTo(1);
    });

    auto heading = Label::create();
    heading->setNumberOfLines(2);
    heading->setText(localizedText(m_serialMode ? "获取SN教程" : "获取IMEI教程"));
    root.addSubview(heading);
    makeConstraints(*heading, [&](ConstraintMaker& make) {
        make.top().equalTo(separator->bottomAnchor()).offset(30 * s);
        make.left().right().equalTo(box);
    });

    auto panel = std::make_shared<View>();
    panel->setBackgroundColor(ColorCategory::zq_colorWithHexString("F3F3F3"));
    root.addSubview(panel);
    makeConstraints(*panel, [&](ConstraintMaker& make) {
        make.top().equalTo(heading->bottomAnchor()).offset(20);
        make.left().right().equalTo(box);
    });
    auto picture = ImageView::create();
    const bool chinese = ZQLanguageConfig::isChinese();
    picture->setImage(imageNamed(m_serialMode ? (chinese ? "getsn" : "getsn_en") : (chinese ? "getImei" : "getImei_en")));
    picture->setContentMode(ContentMode::ScaleAspectFit);
    panel->addSubview(picture);
    makeConstraints(*picture, [&](ConstraintMaker& make) {
        make.right().bottom().equalTo(panel);
        make.width().equalTo(161);
        make.height().equalTo(140);
    });
    const std::string steps[] = {localizedText("打开设置"), localizedText("进入关于本机页面"),
                                 localizedText(m_serialMode ? "长按复制SN" : "长按复制IMEI")};
    const Color stepColor = ColorCategory::zq_colorWithHexString("333333");
    std::shared_ptr<Label> previous;
    // The steps form a chain. The first bullet sits 40 points below the panel's top, and each
    // later bullet sits 14 points below the previous step's text. Each text starts 4 points above
    // its bullet's top to line up with the small glyph.
    for (const auto& step : steps) {
        auto bullet = Label::create();
        bullet->setText("●");
        bullet->setFont(Font::named("PingFangSC-Medium", 5 * s));
        bullet->setTextColor(stepColor);
        panel->addSubview(bullet);
        auto text = Label::create();
        text->setText(step);
        text->setFont(Font::named("PingFangSC-Medium", 12 * s));
        text->setTextColor(stepColor);
        text->setNumberOfLines(0);
        panel->addSubview(text);
        makeConstraints(*bullet, [&](ConstraintMaker& make) {
            make.left().equalTo(panel).offset(15);
            make.width().equalTo(5);
            if (previous)
                make.top().equalTo(previous->bottomAnchor()).offset(14);
            else
                make.top().equalTo(panel).offset(40);
        });
        makeConstraints(*text, [&](ConstraintMaker& make) {
            make.left().equalTo(bullet->rightAnchor()).offset(5);
            make.right().equalTo(picture->leftAnchor()).offset(-5);
            make.top().equalTo(bullet->topAnchor()).offset(-4);
        });
        previous = text;
    }
    // previous is non-null here because steps always holds three entries. The panel ends 36 points
    // below the last step.
    makeConstraints(*panel, [&](ConstraintMaker& make) { make.bottom().equalTo(previous->bottomAnchor()).offset(36); });

    auto shortcut = ZQAssistButton::initWithTitle(localizedText("去复制"));
    root.addSubview(shortcut);
    makeConstraints(*shortcut, [&](ConstraintMaker& make) {
        make.centerX().equalTo(box);
        make.top().equalTo(panel->bottomAnchor()).offset(40 * s);
        make.height().equalTo(40 * s);
    });
    shortcut->addTarget(ControlEvent::TouchUpInside, [](Control&) {
        // atof reads only the leading number of the version string: "9.3" gives 9 and the older
        // URL, while "10.0" gives the newer one. A version string with no leading number gives 0
        // and also the older URL.
        const bool modern = std::atof(Util::getOsVersion().c_str()) >= 10;
        std::string url = modern ? "App-Prefs:root=General&path=About" : "prefs:root=General&path=About";
        auto& app = Application::shared();
        // The settings page is opened only if the application reports that it can open the URL;
        // otherwise the tap does nothing.
        if (app.canOpenURL(url))
            app.openURL(url);
    });

    // This runs once the field and the button exist, so an empty field starts with a faded,
    // disabled button.
    updateSubmitState();
}

void ZQIMEIViewController::updateSubmitState()
{
    if (!m_submitButton || !m_textField)
        return;
    // This check counts the raw text, spaces included: "1234 5678 9" has 11 characters and enables
    // the button, but submitIMEI strips it to 9 and refuses it.
    const bool enough = m_textField->text().size() >= 10;
    m_submitButton->setAlpha(enough ? 1.0 : 0.2);
    m_submitButton->setEnabled(enough);
}

void ZQIMEIViewController::pasteImei()
{
    // A null or empty pasteboard leaves the field and the button unchanged.
    auto text = host::device::Handset::current().pasteboardString();
    if (!text || text->empty())
        return;
    m_textField->setText(*text);
    updateSubmitState();
}

void ZQIMEIViewController::accept(const std::string& value)
{
    Util::enSaveForKeyWithStringValue("IMEI", value);
    Util::saveForKeyWithBoolValue("manualGetImei", true);
    // The strong reference keeps the controller alive while popping it from the stack, so the
    // m_submitClick callback still runs on a live object after the pop.
    auto keepAlive = sharedAs<ZQIMEIViewController>();
    if (auto* nav = navigationController())
        nav->popViewController(true);
    if (m_submitClick)
        m_submitClick(value);
}

void ZQIMEIViewController::submitIMEI(Control& sender)
{
    // The button is disabled at once to block repeated taps. The queued task re-enables it on a
    // later main-queue turn through updateSubmitState, whatever the submission's outcome.
    sender.setEnabled(false);
    std::weak_ptr<Control> weakSender = std::static_pointer_cast<Control>(sender.shared_from_this());
    std::weak_ptr<ZQIMEIViewController> weak = sharedAs<ZQIMEIViewController>();
    host::DispatchQueue::main().async([weakSender, weak] {
        auto button = weakSender.lock();
        auto self = weak.lock();
        if (button && self)
            self->updateSubmitState();
    });

    const std::string value = removingSpaces(m_textField->text());
    // What is stored becomes the phone's identity in every report: it must meet the entry rule on
    // every device, also where no server check follows.
    if (!acceptsEntry(value)) {
        LOG_WARN("IMEI/SN格式不符：{}位", value.size());
        HUDCategory::showErrorWithStatus(localizedText(kCheckFailed), 2);
        return;
    }
    // In serial mode no server check follows, so an entry that passes the length rule is stored at
    // once.
    if (m_serialMode) {
        accept(value);
        return;
    }
    // While a check is outstanding, further submits return here, even after the button has been
    // re-enabled.
    if (m_checking)
        return;
    m_checking = true;
    HUD::show();
    // The clear mask applies only while the request runs; both callbacks set it back to None.
    HUD::setDefaultMaskType(HUDMaskType::Clear);
    auto api = ZQCheckIMEIApi::initWithImei(value);
    api->start(
        [weak, value](VeltraBaseApi& request) {
            // The HUD is dismissed and the mask restored even if the controller is gone. Only
            // acceptance and tracking need the controller.
            HUD::dismiss();
            auto self = weak.lock();
            if (self)
                self->m_checking = false;
            // request.saveResult() alone decides validity. A valid IMEI is accepted first, then
            // reported to the sensor manager.
            bool valid = request.saveResult();
            HUD::setDefaultMaskType(HUDMaskType::None);
            if (!self)
                return;
            if (valid) {
                self->accept(value);
                ZQSensorManager::shareManager().trackImei(value);
            } else {
                HUDCategory::showErrorWithStatus(localizedText(kCheckFailed), 2);
            }
        },
        [weak](VeltraBaseApi&) {
            // A failed request is reported exactly like a rejected IMEI, and the busy flag is
            // cleared so that the user can retry.
            HUD::dismiss();
            if (auto self = weak.lock())
                self->m_checking = false;
            HUDCategory::showErrorWithStatus(localizedText(kCheckFailed), 2);
            HUD::setDefaultMaskType(HUDMaskType::None);
        });
}
