/*
 * A custom button whose visible title is a multi-line label inset 8 by 15 points. Border and label
 * are painted in one hex colour, and touch events repaint them at 30 % or full alpha. At build
 * time the title is capitalised for English or Arabic interfaces.
 */
#include "app/sharedui/ZQAssistButton.h"

#include "app/sharedui/ButtonCategory.h"
#include "app/sharedui/ColorCategory.h"
#include "app/sharedui/ZQLanguageConfig.h"
#include "host/ui/ConstraintMaker.h"
#include "host/ui/Screen.h"

using namespace host::ui;

ZQAssistButton::ZQAssistButton(std::string title, std::string colorHex)
    : Button(ButtonType::Custom), m_title(std::move(title)), m_colorHex(std::move(colorHex))
{
    baseUI();
}

std::shared_ptr<ZQAssistButton> ZQAssistButton::initWithTitle(std::string title, std::string colorHex)
{
    return std::make_shared<ZQAssistButton>(std::move(title), std::move(colorHex));
}

std::shared_ptr<ZQAssistButton> ZQAssistButton::initWithTitle(std::string title)
{
    return std::make_shared<ZQAssistButton>(std::move(title));
}

void ZQAssistButton::baseUI()
{
    layer()->setBorderWidth(1);
    layer()->setCornerRadius(4);
    setClipsToBounds(true);

    m_label = Label::create();
    addSubview(m_label);
    makeConstraints(*m_label, [&](ConstraintMaker& make) { make.edges().equalTo(this).insets({8, 15, 8, 15}); });
    m_label->setNumberOfLines(0);
    m_label->setTextAlignment(TextAlignment::Center);
    // Font size scales with screen width against 375: 16 points on a 375-wide screen, about 17.7
    // on a 414-wide one.
    m_label->setFont(Font::named("PingFangSC-Regular", 16 * Screen::main().width() / 375));
    bool capitals = ZQLanguageConfig::isEnglish() || ZQLanguageConfig::isArabia();
    m_label->setText(capitals ? ButtonCategory::upperCased(m_title) : m_title);
    paint(1.0);

    addTarget(ControlEvent::TouchDown, [this](Control&) { pressTouchDown(); });
    // Lifting inside, a cancelled touch and dragging out all restore full alpha, so the faded
    // state lasts only while the finger is on the button.
    addTarget(ControlEvent::TouchUpInside | ControlEvent::TouchCancel, [this](Control&) { pressTouchUpInside(); });
    addTarget(ControlEvent::TouchDragExit, [this](Control&) { pressUIControlEventTouchDragExit(); });
}

void ZQAssistButton::paint(double alpha)
{
    // Border and label get the same colour and alpha, so they always fade together.
    Color color = ColorCategory::zq_colorWithHexString(m_colorHex, alpha);
    layer()->setBorderColor(color);
    m_label->setTextColor(color);
}

void ZQAssistButton::setAssTitle(const std::string& title)
{
    m_label->setText(ZQLanguageConfig::isEnglish() ? ButtonCategory::upperCased(title) : title);
    // The multi-line label would be measured at the width the old title gave it, and a longer
    // title would wrap: it is measured afresh at the next layout.
    auto frame = m_label->frame();
    frame.size.width = 0;
    m_label->setFrame(frame);
    if (auto* parent = superview())
        parent->setNeedsLayout();
}

void ZQAssistButton::pressTouchDown() { paint(0.3); }
void ZQAssistButton::pressTouchUpInside() { paint(1.0); }
void ZQAssistButton::pressUIControlEventTouchDragExit() { paint(1.0); }
