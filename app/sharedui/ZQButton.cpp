/*
 * Implements a button that swaps its background and title colours on touch. Every constructor ends
 * in setUp, which applies the normal colours from the stored hex texts. setUp also wires
 * touch-down to the pressed colours, and touch-up-inside and drag-exit back to the normal ones.
 * The factory overloads chain down to the four-colour one: the three-colour one fills the pressed
 * title with the title colour, and the two-colour one uses a white title.
 */
#include "app/sharedui/ZQButton.h"

#include "app/sharedui/ColorCategory.h"

using namespace host::ui;

ZQButton::ZQButton(std::string bgColor, std::string selBgColor, std::string titleColor, std::string selTitleColor)
    : Button(ButtonType::Custom),
      m_normalBgColorStr(std::move(bgColor)),
      m_selBgColorStr(std::move(selBgColor)),
      m_titleColorStr(std::move(titleColor)),
      m_selTitleColorStr(std::move(selTitleColor))
{
    setUp();
}

// Keeps the status and runs the same setUp as the colour constructor.
ZQButton::ZQButton(std::int64_t status) : Button(ButtonType::System), m_buttonStatus(status) { setUp(); }

std::shared_ptr<ZQButton> ZQButton::initWithBgColor(std::string bgColor, std::string selBgColor,
                                                    std::string titleColor, std::string selTitleColor)
{
    return std::make_shared<ZQButton>(std::move(bgColor), std::move(selBgColor), std::move(titleColor),
                                      std::move(selTitleColor));
}

std::shared_ptr<ZQButton> ZQButton::initWithBgColor(std::string bgColor, std::string selBgColor, std::string titleColor)
{
    // Copied before the move, because titleColor is moved into the call.
    std::string pressed = titleColor;
    return initWithBgColor(std::move(bgColor), std::move(selBgColor), std::move(titleColor), std::move(pressed));
}

std::shared_ptr<ZQButton> ZQButton::initWithBgColor(std::string bgColor, std::string selBgColor)
{
    return initWithBgColor(std::move(bgColor), std::move(selBgColor), "FFFFFF");
}

std::shared_ptr<ZQButton> ZQButton::initWithStatus(std::int64_t status) { return std::make_shared<ZQButton>(status); }

void ZQButton::setUp()
{
    layer()->setCornerRadius(5);
    setClipsToBounds(true);
    titleLabel()->setFont(Font::named("PingFang SC Semibold", 18));
    setBackgroundColor(ColorCategory::zq_colorWithHexString(m_normalBgColorStr));
    // Only the Normal state's title colour is set; the pressed look comes from swapping this
    // colour, not from a separate control state.
    setTitleColor(ColorCategory::zq_colorWithHexString(m_titleColorStr), ControlStates::Normal);
    // The actions live as long as the button itself.
    addTarget(ControlEvent::TouchDown, [this](Control&) { pressTouchDown(); });
    addTarget(ControlEvent::TouchUpInside, [this](Control&) { pressTouchUpInside(); });
    addTarget(ControlEvent::TouchDragExit, [this](Control&) { pressUIControlEventTouchDragExit(); });
}

void ZQButton::setBgColor(std::optional<std::string> bgColor, std::optional<std::string> selBgColor)
{
    if (bgColor) {
        m_normalBgColorStr = std::move(*bgColor);
        setBackgroundColor(ColorCategory::zq_colorWithHexString(m_normalBgColorStr));
    }
    if (selBgColor)
        m_selBgColorStr = std::move(*selBgColor);
}

void ZQButton::pressTouchDown()
{
    setBackgroundColor(ColorCategory::zq_colorWithHexString(m_selBgColorStr));
    setTitleColor(ColorCategory::zq_colorWithHexString(m_selTitleColorStr), ControlStates::Normal);
}

void ZQButton::pressTouchUpInside()
{
    // The colours are parsed again from the stored texts, so a setBgColor change made while
    // pressed shows on release.
    setBackgroundColor(ColorCategory::zq_colorWithHexString(m_normalBgColorStr));
    setTitleColor(ColorCategory::zq_colorWithHexString(m_titleColorStr), ControlStates::Normal);
}

// Dragging out ends the pressed look just as lifting inside does.
void ZQButton::pressUIControlEventTouchDragExit() { pressTouchUpInside(); }
