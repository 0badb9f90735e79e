#pragma once
// An on/off switch (51 x 31 points): a tap flips it and sends ValueChanged; setOn in code sends nothing.
#include "host/ui/Control.h"

namespace host::ui {

class Switch : public Control {
public:
    Switch();
    explicit Switch(const Rect& frame);

    bool isOn() const { return m_on; }
    void setOn(bool on, bool animated = false);
    const std::optional<Color>& onTintColor() const { return m_onTint; }
    void setOnTintColor(std::optional<Color> color) { m_onTint = color; }
    const std::optional<Color>& thumbTintColor() const { return m_thumbTint; }
    void setThumbTintColor(std::optional<Color> color) { m_thumbTint = color; }

    Size intrinsicContentSize() const override { return {51, 31}; }
    Size sizeThatFits(Size) const override { return {51, 31}; }
    void draw(GraphicsContext& context, const Rect& rect) const override;
    void touchesEnded(const TouchSet& touches, const Event& event) override;

private:
    bool m_on = false;
    std::optional<Color> m_onTint;
    std::optional<Color> m_thumbTint;
};

} // namespace host::ui
