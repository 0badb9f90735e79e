/*
 * Styles a rounded, bordered system button and wires its touch events. The border and title turn
 * green on press, then return to the look set by the checked flag when the touch ends, whether
 * inside, outside or cancelled.
 */
#include "app/sharedui/CheckBoxButton.h"

#include "app/sharedui/OutlineButton.h"

using namespace host::ui;

namespace {
// Border colour of the unchecked state.
constexpr Color kGrey{174.0 / 255, 174.0 / 255, 174.0 / 255, 1.0}; // #AEAEAE
}

CheckBoxButton::CheckBoxButton() : Button(ButtonType::System)
{
    setClipsToBounds(true);
    layer()->setCornerRadius(7);
    layer()->setBorderWidth(1);
    titleLabel()->setLineBreakMode(LineBreakMode::WordWrapping);
    updateUI();
    // The targets capture nothing and cast the sender back, so the button holds no reference to
    // itself.
    addTarget(ControlEvent::TouchDown, [](Control& sender) { touchDown(static_cast<CheckBoxButton&>(sender)); });
    addTarget(ControlEvent::TouchUpInside | ControlEvent::TouchCancel,
              [](Control& sender) { touchFinish(static_cast<CheckBoxButton&>(sender)); });
    addTarget(ControlEvent::TouchUpOutside, [](Control& sender) { clicked(static_cast<CheckBoxButton&>(sender)); });
}

std::shared_ptr<CheckBoxButton> CheckBoxButton::initRoundedButton() { return std::make_shared<CheckBoxButton>(); }

void CheckBoxButton::setChecked(bool checked)
{
    m_isChecked = checked;
    updateUI();
}

void CheckBoxButton::updateUI()
{
    // The checked branch recolours only the border and title and leaves the background as
    // previously set.
    if (m_isChecked) {
        layer()->setBorderColor(OutlineButton::kPressedGreen);
        setTitleColor(OutlineButton::kPressedGreen, ControlStates::Normal);
        return;
    }
    layer()->setBorderColor(kGrey);
    setTitleColor(Color::black(), ControlStates::Normal);
    setBackgroundColor(Color::white());
}

void CheckBoxButton::touchDown(CheckBoxButton& button)
{
    button.layer()->setBorderColor(OutlineButton::kPressedGreen);
    button.setTitleColor(OutlineButton::kPressedGreen, ControlStates::Normal);
}
