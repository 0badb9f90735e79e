/*
 * A card for entering a model number. loadNib reads the bundle's layout file for the card's size
 * and localised texts, then build makes the subviews and keeps weak outlets to them. build wires
 * the paste, settings and confirm buttons to pasteSender, copyAction and confirmAction through a
 * weak reference to the card. confirmAction checks the field with validateInput, hands the text to
 * the complete callback and removes the card. initWithFrame skips build, so a card made that way
 * has no subviews and all its outlets stay empty.
 */
#include "app/identity/ZQAModelFillView.h"

#include "app/core/LocalizedText.h"
#include "app/core/Util.h"
#include "app/sharedui/ButtonCategory.h"
#include "app/sharedui/ColorCategory.h"
#include "host/device/Handset.h"
#include "host/foundation/Bundle.h"
#include "host/foundation/Log.h"
#include "host/foundation/Regex.h"
#include "host/graphics/Font.h"
#include "host/ui/Application.h"
#include "host/ui/Button.h"
#include "host/ui/Label.h"
#include "host/ui/TextField.h"

#include <cstdlib>

using namespace host::ui;

namespace {

// Every button on the card shares this look: a custom type, a hex background, a white 14-point
// title and radius 5. The title itself is set through ButtonCategory::setUpperTitle.
std::shared_ptr<Button> titled(const std::string& title, const std::string& background, const std::string& id)
{
    auto button = Button::create(ButtonType::Custom);
    button->setBackgroundColor(ColorCategory::zq_colorWithHexString(background));
    button->setTitleColor(Color::white());
    button->titleLabel()->setFont(Font::system(14));
    button->layer()->setCornerRadius(5);
    button->setAccessibilityIdentifier(id);
    ButtonCategory::setUpperTitle(*button, title);
    return button;
}

} // namespace

std::shared_ptr<ZQAModelFillView> ZQAModelFillView::loadNib()
{
    auto layout = host::Bundle::main().plist("ZQAModelFillView");
    if (!layout || !layout->is_object()) {
        LOG_ERROR("{}", "ZQAModelFillView: the layout file cannot be read");
        return nullptr;
    }
    // A missing or non-string key gives an empty text. Strings pass through localizedText.
    auto text = [&](const char* key) {
        auto it = layout->find(key);
        return it != layout->end() && it->is_string() ? localizedText(it->get<std::string>()) : std::string();
    };
    // A missing, non-numeric, zero or negative value falls back to the default. For example,
    // "width": 0 gives 315.
    auto number = [&](const char* key, double fallback) {
        auto it = layout->find(key);
        return it != layout->end() && it->is_number() && it->get<double>() > 0 ? it->get<double>() : fallback;
    };
    auto view = std::make_shared<ZQAModelFillView>(Rect{0, 0, number("width", 315), number("height", 236)});
    view->build(Texts{text("title"), text("placeholder"), text("pasteTitle"), text("settingsTitle"),
                      text("confirmTitle"), text("tips")});
    return view;
}

std::shared_ptr<ZQAModelFillView> ZQAModelFillView::initWithFrame(const Rect& frame)
{
    return std::make_shared<ZQAModelFillView>(frame);
}

ZQAModelFillView::ZQAModelFillView(const Rect& frame) : View(frame) {}

void ZQAModelFillView::build(const Texts& texts)
{
    // All frames follow from the card's size. With the default 315 by 236, the input box spans 15
    // to 230, paste spans 238 to 300, and each bottom button is (315 - 45) / 2 = 135 wide.
    // Settings sits at x 15 and confirm at x 165, both at y 177.
    const double W = frame().size.width;
    const double H = frame().size.height;
    setBackgroundColor(Color::white());
    layer()->setCornerRadius(8);
    setClipsToBounds(true);
    setAccessibilityIdentifier("aModelFillView");

    auto title = Label::create(Rect{0, 0, W, 48});
    title->setText(texts.title);
    title->setFont(Font::named("PingFangSC-Medium", 17));
    title->setTextAlignment(TextAlignment::Center);
    title->setBackgroundColor(ColorCategory::zq_colorWithHexString("F7F7F7"));
    addSubview(title);

    auto box = std::make_shared<View>(Rect{15, 64, W - 30 - 70, 40});
    box->layer()->setBorderWidth(1);
    box->layer()->setBorderColor(ColorCategory::zq_colorWithHexString("DDDDDD"));
    box->layer()->setCornerRadius(4);
    addSubview(box);
    auto field = TextField::create();
    // The field sits 10 points inside the bordered box on each side. The box, not the card, holds
    // it.
    field->setFrame(Rect{10, 0, box->frame().size.width - 20, 40});
    field->setPlaceholder(texts.placeholder);
    field->setFont(Font::system(14));
    field->setKeyboardType(KeyboardType::ASCIICapable);
    field->setAccessibilityIdentifier("aModelField");
    box->addSubview(field);
    m_aModelField = field;

    auto paste = titled(texts.paste, "5772FF", "aModelPaste");
    paste->setFrame(Rect{W - 15 - 62, 64, 62, 40});
    addSubview(paste);
    m_pasteButton = paste;

    auto tips = Label::create(Rect{15, 110, W - 30, 34});
    tips->setText(texts.tips);
    tips->setFont(Font::system(12));
    tips->setTextColor(ColorCategory::zq_colorWithHexString("FF4D4F"));
    tips->setNumberOfLines(2);
    // Stays hidden until confirmAction rejects an entry.
    tips->setHidden(true);
    addSubview(tips);
    m_tipsLabel = tips;

    const double buttonWidth = (W - 45) / 2;
    auto settings = titled(texts.settings, "A0A5C1", "aModelSettings");
    settings->setFrame(Rect{15, H - 15 - 44, buttonWidth, 44});
    addSubview(settings);
    m_settingsButton = settings;

    auto confirm = titled(texts.confirm, "5772FF", "aModelConfirm");
    confirm->setFrame(Rect{30 + buttonWidth, H - 15 - 44, buttonWidth, 44});
    addSubview(confirm);
    m_confirmButton = confirm;

    // The closures capture the card weakly. The card holds its buttons and the buttons hold the
    // closures, so a strong capture would keep the card alive forever.
    std::weak_ptr<ZQAModelFillView> weak = sharedAs<ZQAModelFillView>();
    paste->addTarget(ControlEvent::TouchUpInside, [weak](Control&) {
        if (auto self = weak.lock())
            self->pasteSender();
    });
    settings->addTarget(ControlEvent::TouchUpInside, [weak](Control&) {
        if (auto self = weak.lock())
            self->copyAction();
    });
    confirm->addTarget(ControlEvent::TouchUpInside, [weak](Control&) {
        if (auto self = weak.lock())
            self->confirmAction();
    });
}

void ZQAModelFillView::pasteSender()
{
    // An absent or empty pasteboard leaves whatever is already in the field.
    auto text = host::device::Handset::current().pasteboardString();
    auto field = aModelField();
    if (field && text && !text->empty())
        field->setText(*text);
}

void ZQAModelFillView::copyAction()
{
    // atof reads only the leading number of the version. "9.3.5" gives 9 and the "prefs:" link,
    // "14.2" gives 14 and the "App-Prefs:" link, and an unreadable version gives 0 and the old
    // link.
    const bool modern = std::atof(Util::getOsVersion().c_str()) >= 10;
    const std::string url = modern ? "App-Prefs:root=General&path=About" : "prefs:root=General&path=About";
    auto& app = Application::shared();
    // When canOpenURL refuses the link, the button does nothing.
    if (app.canOpenURL(url))
        app.openURL(url);
}

bool ZQAModelFillView::validateInput(std::string_view text)
{
    // The whole text: a line break after the number is no number either.
    static const auto pattern = host::Regex::compile("^[a-zA-Z][0-9]{4,5}$");
    // If the pattern failed to compile, every text is rejected.
    if (!pattern.ok())
        return false;
    // group(0) must equal the whole text. "A1234" and "b12345" pass, while "A123", "AB1234" and
    // "A123456" fail.
    auto match = pattern->firstMatch(text);
    return match && match->group(0) == text;
}

void ZQAModelFillView::confirmAction()
{
    auto field = aModelField();
    const std::string text = field ? field->text() : std::string();
    // An empty field does nothing and does not show the tips.
    if (text.empty())
        return;
    if (!validateInput(text)) {
        // A rejected entry shows the tips and leaves the card in place for correction.
        if (auto tips = tipsLabel())
            tips->setHidden(false);
        return;
    }
    // Keeps the card alive through dismiss in case the callback drops the owner's last reference
    // to it.
    auto keepAlive = sharedAs<ZQAModelFillView>();
    // With no callback set, the tips stay as they are, but the card is still removed.
    if (m_complete) {
        m_complete(text);
        if (auto tips = tipsLabel())
            tips->setHidden(true);
    }
    dismiss();
}
