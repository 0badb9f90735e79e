/*
 * Builds the overlay for typing or pasting an IMEI (or, on a pad, a serial number). initWithFrame
 * makes the view, then build decides the kind and adds the card's ten parts, each made lazily by
 * its getter. layoutSubviews places them inside a card of fixed height, scaled to a 375×667 base
 * screen. Confirming removes spaces and checks the format. On a phone the value also goes through
 * ZQCheckIMEIApi before sureButtonClick gets it, and m_checking blocks a second confirm meanwhile.
 * Button targets hold the view weakly.
 */
#include "app/identity/IMEIView.h"

#include "app/core/LocalizedText.h"
#include "app/core/Util.h"
#include "app/request/ZQCheckIMEIApi.h"
#include "app/sharedui/ButtonCategory.h"
#include "app/sharedui/ColorfulImage.h"
#include "app/sharedui/HUDCategory.h"
#include "host/device/Handset.h"
#include "host/foundation/Log.h"
#include "host/graphics/Font.h"
#include "host/ui/Button.h"
#include "host/ui/ImageView.h"
#include "host/ui/Label.h"
#include "host/ui/Screen.h"

#include <algorithm>

using namespace host::ui;

namespace {

// The key shown for both failures of the server check: an answer that saveResult rejects, and a
// failed request.
constexpr const char* kViewCheckFailed = "IMEI/SN校验失败";

// Maps 0–255 components to 0–1; for example, rgb(228, 228, 228) is a grey of about 0.894.
Color rgb(int r, int g, int b) { return Color(r / 255.0, g / 255.0, b / 255.0); }

// The one "%@" of a looked-up text filled with value.
std::string filled(std::string format, const std::string& value)
{
    // Only the first "%@" is replaced. A text without one comes back unchanged, so a translation
    // that lacks the placeholder shows no kind.
    if (auto at = format.find("%@"); at != std::string::npos)
        format.replace(at, 2, value);
    return format;
}

} // namespace

// build runs only once make_shared owns the view, because the getters take sharedAs<IMEIView>()
// for the text field's delegate and for the weak button targets.
std::shared_ptr<IMEIView> IMEIView::initWithFrame(const Rect& frame)
{
    auto view = std::make_shared<IMEIView>(frame);
    view->build();
    return view;
}

IMEIView::IMEIView(const Rect& frame) : View(frame) {}

void IMEIView::judgeIsIpadOrIphone()
{
    // The idiom is read once here. Pads get the serial texts and the "imei_ipad" icon; everything
    // else gets the IMEI ones.
    const bool pad = Screen::main().idiom() == UserInterfaceIdiom::Pad;
    m_serial = pad;
    m_currentStr = pad ? localizedText("序列") : "IMEI";
    m_icon = pad ? "imei_ipad" : "imei_icon";
}

void IMEIView::build()
{
    // This must come first. The getters below read m_serial, m_currentStr and m_icon when they
    // make their parts, and they never reset those texts afterwards.
    judgeIsIpadOrIphone();
    // Used only for the card's top (180 × m_scale); for example, a 414-wide frame gives 1.104, so
    // the top is at about 198.7.
    m_scale = frame().size.width / 375.0;
    setBackgroundColor(Color(0, 0, 0, 0.8));
    setAccessibilityIdentifier("imeiOverlay");
    addSubview(contentView());
    // The list order is the order of the subviews, so later parts draw over earlier ones. The
    // close button lies over the title label.
    for (const auto& part : std::initializer_list<std::shared_ptr<View>>{
             titleLabel(), closeBtn(), imageView(), IMEILabel(), textField(), lineLabel(), checkButton(),
             messageLabel(), pasteBtn(), sureButton()})
        contentView()->addSubview(part);
    setNeedsLayout();
}

const std::shared_ptr<View>& IMEIView::contentView()
{
    // Each getter builds its part on the first call and afterwards returns the same member by
    // reference.
    if (!m_contentView) {
        m_contentView = std::make_shared<View>();
        m_contentView->setBackgroundColor(Color::white());
        m_contentView->layer()->setCornerRadius(5);
        m_contentView->setClipsToBounds(true);
    }
    return m_contentView;
}

const std::shared_ptr<Label>& IMEIView::titleLabel()
{
    if (!m_titleLabel) {
        m_titleLabel = Label::create();
        m_titleLabel->setFont(Font::system(18));
        m_titleLabel->setTextAlignment(TextAlignment::Center);
        m_titleLabel->setBackgroundColor(rgb(228, 228, 228));
        m_titleLabel->setText(localizedText(m_serial ? "序列号导入" : "IMEI号导入"));
    }
    return m_titleLabel;
}

const std::shared_ptr<ImageView>& IMEIView::imageView()
{
    if (!m_imageView) {
        m_imageView = ImageView::create();
        m_imageView->setContentMode(ContentMode::Center);
        m_imageView->setImage(ColorfulImage::kvbBundleImageNamed(m_icon));
    }
    return m_imageView;
}

const std::shared_ptr<Label>& IMEIView::IMEILabel()
{
    if (!m_IMEILabel) {
        m_IMEILabel = Label::create();
        m_IMEILabel->setFont(Font::system(14));
        m_IMEILabel->setText(localizedText(m_serial ? "序列号" : "IMEI号") + ":");
    }
    return m_IMEILabel;
}

const std::shared_ptr<TextField>& IMEIView::textField()
{
    if (!m_textField) {
        m_textField = TextField::create();
        m_textField->setFont(Font::system(14));
        m_textField->setReturnKeyType(ReturnKeyType::Done);
        m_textField->setKeyboardType(KeyboardType::ASCIICapable);
        m_textField->setPlaceholder(localizedText(m_serial ? "序列号" : "IMEI号"));
        m_textField->setAccessibilityIdentifier("imeiOverlayField");
        // The view is its own text field delegate; the cast selects its TextFieldDelegate base.
        m_textField->setDelegate(std::static_pointer_cast<TextFieldDelegate>(sharedAs<IMEIView>()));
    }
    return m_textField;
}

const std::shared_ptr<Label>& IMEIView::lineLabel()
{
    if (!m_lineLabel) {
        m_lineLabel = Label::create();
        m_lineLabel->setBackgroundColor(rgb(195, 195, 195));
    }
    return m_lineLabel;
}

const std::shared_ptr<Button>& IMEIView::checkButton()
{
    if (!m_checkButton) {
        m_checkButton = Button::create(ButtonType::System);
        m_checkButton->titleLabel()->setFont(Font::system(14));
        ButtonCategory::setUpperTitle(*m_checkButton, localizedText(m_serial ? "查看序列号" : "查看IMEI号"));
        m_checkButton->layer()->setBorderWidth(1);
        m_checkButton->layer()->setBorderColor(rgb(30, 189, 91));
        m_checkButton->layer()->setCornerRadius(5);
        // The captures are weak because the view owns the button. A strong capture would keep the
        // view alive through its own button, and after the view is gone a tap does nothing.
        std::weak_ptr<IMEIView> weak = sharedAs<IMEIView>();
        m_checkButton->addTarget(ControlEvent::TouchUpInside, [weak](Control&) {
            if (auto self = weak.lock())
                self->checkButtonAction();
        });
    }
    return m_checkButton;
}

const std::shared_ptr<Label>& IMEIView::messageLabel()
{
    if (!m_messageLabel) {
        m_messageLabel = Label::create();
        m_messageLabel->setFont(Font::system(12));
        m_messageLabel->setTextAlignment(TextAlignment::Center);
        m_messageLabel->setText(filled(localizedText("请前往设置->通用->关于本机->%@号，长按拷贝"), m_currentStr));
    }
    return m_messageLabel;
}

// The style shared by the paste and confirm buttons. It is not cached: each call makes a new
// button.
std::shared_ptr<Button> IMEIView::greenButton(const std::string& title)
{
    auto button = Button::create(ButtonType::System);
    button->setBackgroundColor(rgb(52, 191, 100));
    button->setTitleColor(Color::white());
    button->layer()->setCornerRadius(5);
    ButtonCategory::setUpperTitle(*button, title);
    return button;
}

const std::shared_ptr<Button>& IMEIView::sureButton()
{
    if (!m_sureButton) {
        m_sureButton = greenButton(localizedText("确定"));
        m_sureButton->setAccessibilityIdentifier("imeiOverlaySure");
        std::weak_ptr<IMEIView> weak = sharedAs<IMEIView>();
        m_sureButton->addTarget(ControlEvent::TouchUpInside, [weak](Control&) {
            if (auto self = weak.lock())
                self->sureButtonAction();
        });
    }
    return m_sureButton;
}

const std::shared_ptr<Button>& IMEIView::pasteBtn()
{
    if (!m_pasteBtn) {
        m_pasteBtn = greenButton(localizedText("粘贴"));
        std::weak_ptr<IMEIView> weak = sharedAs<IMEIView>();
        m_pasteBtn->addTarget(ControlEvent::TouchUpInside, [weak](Control&) {
            if (auto self = weak.lock())
                self->pasteButtonAction();
        });
    }
    return m_pasteBtn;
}

const std::shared_ptr<Button>& IMEIView::closeBtn()
{
    if (!m_closeBtn) {
        m_closeBtn = Button::create(ButtonType::Custom);
        m_closeBtn->setImage(ColorfulImage::kvbBundleImageNamed("close"));
        m_closeBtn->setAccessibilityIdentifier("imeiOverlayClose");
        std::weak_ptr<IMEIView> weak = sharedAs<IMEIView>();
        m_closeBtn->addTarget(ControlEvent::TouchUpInside, [weak](Control&) {
            if (auto self = weak.lock())
                self->closeAction();
        });
    }
    return m_closeBtn;
}

void IMEIView::layoutSubviews()
{
    View::layoutSubviews();
    // Ratios to the 375×667 base. sh scales the vertical gaps, and also the label's left inset.
    const double sw = Screen::main().width() / 375.0;
    const double sh = Screen::main().height() / 667.0;
    const double W = frame().size.width - 25;
    // W is the frame width less 12.5 pt on each side. The card's height stays 282 whatever the
    // screen.
    contentView()->setFrame(Rect{12.5, 180 * m_scale, W, 282});
    titleLabel()->setFrame(Rect{0, 0, W, 49});
    closeBtn()->setFrame(Rect{W - 49, 0, 49, 49});
    // The buttons end 15 pt above the card's bottom; the picture takes what is left above the entry.
    const double buttonTop = 282 - 15 - 40;
    // Worked for sw = sh = 1: buttonTop = 227, lineTop = 197, fieldTop = 174, imageTop = 64, and
    // the picture is 174 − 35 − 64 = 75 pt tall.
    const double lineTop = buttonTop - 28 * sh - 2;
    const double fieldTop = lineTop - 3 - 20;
    const double imageTop = 49 + 15 * sh;
    // The clamp keeps the height from going negative when wide or short screens shrink the gap.
    imageView()->setFrame(Rect{0, imageTop, W, std::max(0.0, fieldTop - 35 * sw - imageTop)});
    IMEILabel()->setFrame(Rect{10 * sh, fieldTop, 60 * sw, 20});
    // The field and the underline start at the label's right edge, so they follow its 60 × sw
    // width.
    const double labelRight = IMEILabel()->frame().maxX();
    textField()->setFrame(Rect{labelRight, fieldTop, 170 * sw, 20});
    lineLabel()->setFrame(Rect{labelRight - 3, lineTop, 165 * sw, 2});
    const double checkLeft = textField()->frame().maxX() + 2;
    const double checkBottom = lineLabel()->frame().maxY() + 3;
    // The check button sits right of the field with its bottom 3 pt below the underline, and it
    // takes whatever width remains up to 10 pt from the card's right edge, never less than 0.
    checkButton()->setFrame(Rect{checkLeft, checkBottom - 31 * sh, std::max(0.0, W - 10 - checkLeft), 31 * sh});
    messageLabel()->setFrame(Rect{0, lineLabel()->frame().maxY() + 2.5 * sh, W, 20});
    // Paste ends 20 pt left of the centre and confirm starts 20 pt right of it, leaving a 40 pt
    // gap.
    pasteBtn()->setFrame(Rect{W / 2 - 20 - 110 * sw, buttonTop, 110 * sw, 40});
    sureButton()->setFrame(Rect{W / 2 + 20, buttonTop, 110 * sw, 40});
}

void IMEIView::checkButtonAction()
{
    if (m_checkButtonClick)
        m_checkButtonClick();
}

void IMEIView::pasteButtonAction()
{
    // A missing or empty pasteboard leaves the typed text as it is.
    auto text = host::device::Handset::current().pasteboardString();
    if (text && !text->empty())
        textField()->setText(*text);
}

// Only removes the view; the owner is not told.
void IMEIView::closeAction() { removeFromSuperview(); }

void IMEIView::sureButtonAction()
{
    // A second confirm while the server still checks the first would run the owner's callback twice.
    if (m_checking)
        return;
    std::string value = textField()->text();
    // Every space is removed before the checks, and the value handed on has none.
    std::erase(value, ' ');
    if (Util::isEmpty(value)) {
        HUDCategory::showErrorWithStatus(localizedText(m_serial ? "必须输入序列号，不能为空" : "必须输入IMEI号，不能为空"), 2);
        return;
    }
    // The same isValidIMEI format check applies to serial numbers on a pad.
    if (!Util::isValidIMEI(value)) {
        HUDCategory::showErrorWithStatus(
            localizedText(m_serial ? "序列格式不正确，请输入正确的序列" : "IMEI格式不正确，请输入正确的IMEI"), 2);
        return;
    }
    // The idiom is read again rather than using m_serial. Pad values skip the server check and go
    // straight to the owner.
    if (Screen::main().idiom() == UserInterfaceIdiom::Pad) {
        if (m_sureButtonClick)
            m_sureButtonClick(value);
        return;
    }
    // Set before the request starts and cleared in both callbacks, but only while the view is
    // still alive.
    m_checking = true;
    std::weak_ptr<IMEIView> weak = sharedAs<IMEIView>();
    auto api = ZQCheckIMEIApi::initWithImei(value);
    api->start(
        [weak, value](VeltraBaseApi& request) {
            // If the view is gone, the failure message still shows but the owner's callback is
            // skipped.
            auto self = weak.lock();
            if (self)
                self->m_checking = false;
            // A completed request whose result saveResult rejects counts as a failure: the message
            // shows and the owner is not called.
            if (!request.saveResult()) {
                HUDCategory::showErrorWithStatus(localizedText(kViewCheckFailed), 2);
                return;
            }
            if (self && self->m_sureButtonClick)
                self->m_sureButtonClick(value);
        },
        [weak](VeltraBaseApi&) {
            if (auto self = weak.lock())
                self->m_checking = false;
            HUDCategory::showErrorWithStatus(localizedText(kViewCheckFailed), 2);
        });
}
