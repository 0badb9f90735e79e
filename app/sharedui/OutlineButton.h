#pragma once
// A clear button with a rounded 1-point border. Made by the class operations, it presses green
// whatever is set; made with the constructor (the instance operation), it presses in its
// touchDownBorderColor (green when none is set), which then also colours the title.
#include "host/ui/Button.h"

#include <memory>
#include <optional>

class OutlineButton : public host::ui::Button {
public:
    static constexpr host::ui::Color kPressedGreen{45.0 / 255, 190.0 / 255, 96.0 / 255, 1.0}; // #2DBE60

    // The instance way: touches go to this button's handlers.
    OutlineButton(const host::ui::Color& borderColor, const host::ui::Color& textColor);

    // The class way: touches go to the handlers shared by the whole kind.
    static std::shared_ptr<OutlineButton> initOutlineButton(const host::ui::Color& borderColor,
                                                            const host::ui::Color& textColor);
    static std::shared_ptr<OutlineButton> initOutlineButton(const host::ui::Color& borderColor);
    static std::shared_ptr<OutlineButton> initOutlineButton();

    // Class-level handlers (argument: the button).
    static void classTouchDown(OutlineButton& button);
    static void classTouchFinish(OutlineButton& button) { button.updateUI(); }
    static void classClicked(OutlineButton& button) { button.updateUI(); }
    // Instance-level handlers.
    void touchDown(host::ui::Control& sender);
    void touchFinish(host::ui::Control& sender) { updateUI(); }
    void clicked(host::ui::Control& sender) { updateUI(); }

    // Back to the look at rest.
    void updateUI();

    const std::optional<host::ui::Color>& touchDownBorderColor() const { return m_touchDownBorderColor; }
    void setTouchDownBorderColor(std::optional<host::ui::Color> color) { m_touchDownBorderColor = color; }
    const host::ui::Color& mNormalTextColor() const { return m_normalTextColor; }
    void setMNormalTextColor(const host::ui::Color& color) { m_normalTextColor = color; }
    const host::ui::Color& mBorderColor() const { return m_borderColor; }

private:
    struct ClassMade {};
    OutlineButton(ClassMade, const host::ui::Color& borderColor, const host::ui::Color& textColor);
    void setUpLook(const host::ui::Color& borderColor, const host::ui::Color& textColor);

    host::ui::Color m_borderColor;
    host::ui::Color m_normalTextColor;
    std::optional<host::ui::Color> m_touchDownBorderColor;
};
