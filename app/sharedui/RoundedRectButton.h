#pragma once
// A filled button with rounded corners and a border in the fill colour (green with a white title by
// default); the platform's own highlighting only.
#include "host/ui/Button.h"

#include <memory>

class RoundedRectButton : public host::ui::Button {
public:
    RoundedRectButton(const host::ui::Color& fillColor, const host::ui::Color& textColor);
    static std::shared_ptr<RoundedRectButton> initButton(const host::ui::Color& fillColor,
                                                         const host::ui::Color& textColor);
    static std::shared_ptr<RoundedRectButton> initButton();

    // Fill and border.
    void setBorderColor(const host::ui::Color& color);
    void setTextColor(const host::ui::Color& color);
};
