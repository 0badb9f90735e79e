/*
 * A filled system button with rounded corners whose border and background share one colour, kept
 * in step by setBorderColor.
 */
#include "app/sharedui/RoundedRectButton.h"

#include "app/sharedui/OutlineButton.h"

using namespace host::ui;

RoundedRectButton::RoundedRectButton(const Color& fillColor, const Color& textColor) : Button(ButtonType::System)
{
    // Clips the background fill to the 7-point rounded corners.
    setClipsToBounds(true);
    layer()->setCornerRadius(7);
    layer()->setBorderWidth(1);
    setBorderColor(fillColor);
    setTextColor(textColor);
}

std::shared_ptr<RoundedRectButton> RoundedRectButton::initButton(const Color& fillColor, const Color& textColor)
{
    return std::make_shared<RoundedRectButton>(fillColor, textColor);
}

std::shared_ptr<RoundedRectButton> RoundedRectButton::initButton()
{
    // The defaults are OutlineButton's pressed green fill and a white title.
    return initButton(OutlineButton::kPressedGreen, Color::white());
}

void RoundedRectButton::setBorderColor(const Color& color)
{
    layer()->setBorderColor(color);
    setBackgroundColor(color);
}

void RoundedRectButton::setTextColor(const Color& color) { setTitleColor(color, ControlStates::Normal); }
