#pragma once
// A check box drawn as a bordered button: grey and black at rest, green while pressed or checked.
// Tapping does not change the checked state; the owner sets it.
#include "host/ui/Button.h"

#include <memory>

class CheckBoxButton : public host::ui::Button {
public:
    CheckBoxButton();
    static std::shared_ptr<CheckBoxButton> initRoundedButton();

    bool isChecked() const { return m_isChecked; }
    void setChecked(bool checked);
    void updateUI();

    static void touchDown(CheckBoxButton& button);
    static void touchFinish(CheckBoxButton& button) { button.updateUI(); }
    static void clicked(CheckBoxButton& button) { button.updateUI(); }

private:
    bool m_isChecked = false;
};
