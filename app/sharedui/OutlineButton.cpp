/*
 * Builds a rounded, bordered button and wires its touch events to one of two handler sets. The
 * public constructor binds this button's own handlers, which honour touchDownBorderColor;
 * initOutlineButton goes through the private tagged constructor, which binds the static handlers
 * that always press green. Both sets turn to updateUI when the touch ends, so the at-rest look
 * returns.
 */
#include "app/sharedui/OutlineButton.h"

#include "app/sharedui/ColorCategory.h"

using namespace host::ui;

void OutlineButton::setUpLook(const Color& borderColor, const Color& textColor)
{
    m_borderColor = borderColor;
    m_normalTextColor = textColor;
    // Clipping keeps the title and the background inside the rounded corners.
    setClipsToBounds(true);
    layer()->setCornerRadius(7);
    layer()->setBorderWidth(1);
    layer()->setBorderColor(borderColor);
    setTitleColor(textColor, ControlStates::Normal);
    setBackgroundColor(Color::clear());
}

OutlineButton::OutlineButton(const Color& borderColor, const Color& textColor) : Button(ButtonType::System)
{
    setUpLook(borderColor, textColor);
    // Drag exit is not handled: the pressed look stays until the finger lifts.
    addTarget(ControlEvent::TouchDown, [this](Control& sender) { touchDown(sender); });
    addTarget(ControlEvent::TouchUpInside | ControlEvent::TouchCancel, [this](Control& sender) { touchFinish(sender); });
    // A touch that ends outside also restores the at-rest look, so every way a touch can end
    // resets it.
    addTarget(ControlEvent::TouchUpOutside, [this](Control& sender) { clicked(sender); });
}

OutlineButton::OutlineButton(ClassMade, const Color& borderColor, const Color& textColor) : Button(ButtonType::System)
{
    setUpLook(borderColor, textColor);
    addTarget(ControlEvent::TouchDown, [](Control& sender) { classTouchDown(static_cast<OutlineButton&>(sender)); });
    addTarget(ControlEvent::TouchUpInside | ControlEvent::TouchCancel,
              [](Control& sender) { classTouchFinish(static_cast<OutlineButton&>(sender)); });
    addTarget(ControlEvent::TouchUpOutside, [](Control& sender) { classClicked(static_cast<OutlineButton&>(sender)); });
}

std::shared_ptr<OutlineButton> OutlineButton::initOutlineButton(const Color& borderColor, const Color& textColor)
{
    // The constructor is private, so make_shared cannot reach it and the object is built with new.
    return std::shared_ptr<OutlineButton>(new OutlineButton(ClassMade{}, borderColor, textColor));
}

std::shared_ptr<OutlineButton> OutlineButton::initOutlineButton(const Color& borderColor)
{
    return initOutlineButton(borderColor, Color::black());
}

std::shared_ptr<OutlineButton> OutlineButton::initOutlineButton()
{
    return initOutlineButton(ColorCategory::zq_colorWithHexString("FF6969"));
}

void OutlineButton::classTouchDown(OutlineButton& button)
{
    button.layer()->setBorderColor(kPressedGreen);
    button.setTitleColor(kPressedGreen, ControlStates::Normal);
}

void OutlineButton::touchDown(Control&)
{
    // With no colour set, only the border turns green and the title keeps its normal colour.
    layer()->setBorderColor(m_touchDownBorderColor.value_or(kPressedGreen));
    if (m_touchDownBorderColor)
        setTitleColor(*m_touchDownBorderColor, ControlStates::Normal);
}

void OutlineButton::updateUI()
{
    // A text colour set through setMNormalTextColor takes effect only when this runs.
    layer()->setBorderColor(m_borderColor);
    setTitleColor(m_normalTextColor, ControlStates::Normal);
}
