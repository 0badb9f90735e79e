#pragma once
// A button on a stretchable green background picture (caps of 18 points at top and bottom and 76 at
// the sides keep their shape at any size); the title is black, red while pressed.
#include "host/ui/Button.h"

#include <memory>

class RoundedButton : public host::ui::Button {
public:
    static constexpr host::ui::EdgeInsets kCapInsets{18, 76, 18, 76};

    RoundedButton();
    static std::shared_ptr<RoundedButton> initRoundedButton();

    void layoutSubviews() override;

    // The picture stretched to size: corners kept, edges stretched along, the middle both ways. Caps
    // larger than the target shrink in proportion.
    static host::ui::Image stretchedImage(const host::ui::Image& image, const host::ui::EdgeInsets& caps,
                                          host::ui::Size size);

private:
    void applyBackgrounds();
    host::ui::Size m_stretchedFor;
};
