#pragma once
// The operator number typed in: opened from the scanner, with a button back to it. In the station
// flow the number is checked with the servers first; a refusal leaves the screen open for another try.
#include "app/sharedui/InsetsTextField.h"
#include "app/sharedui/ZQBaseViewController.h"
#include "host/ui/Button.h"

#include <memory>

class ManualCodeViewController : public ZQBaseViewController {
public:
    ManualCodeViewController();

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    // "确认": an empty field, or one of blanks only, shows "工号不能为空".
    void sureBtnClick();
    // "切换为扫码" and the bar's back button: back to the scanner.
    void backItemAction();
    void backButtonEvent(host::ui::Control& sender) override;

    bool isTarvoNewFlow() const { return m_isTarvoNewFlow; }
    void setIsTarvoNewFlow(bool flag) { m_isTarvoNewFlow = flag; }

    const std::shared_ptr<InsetsTextField>& textfield();
    const std::shared_ptr<host::ui::Button>& sureBtn();
    const std::shared_ptr<host::ui::Button>& switchCameraBtn();

private:
    void setupTitleBar();
    void initUI();

    bool m_isTarvoNewFlow = false;
    std::shared_ptr<InsetsTextField> m_textfield;
    std::shared_ptr<host::ui::Button> m_sureBtn;
    std::shared_ptr<host::ui::Button> m_switchCameraBtn;
};
