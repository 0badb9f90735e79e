#pragma once
// The standard page of the operator-guided tests: its own top bar (title, close button), then in the
// page area a step badge ("3/12"), a content picture, a title line and a hint, the red "异常" button
// at the bottom and, when a screen asks for it, the green "正常" button beside it and an assist button
// below the hint. Every verdict shows a pass or fail toast before the base stores it; the untyped pass
// counts as the test's own verdict, the untyped failure as the operator's.
//
// Concrete screens fill in the texts and the picture after viewDidLoad, answer getTestItemId() and
// override the hooks (tapContentImage, tapAssistButton, handlePCOperation, testPass, testFailed).
#include "app/core/AppBaseViewController.h"
#include "app/sharedui/ZQAssistButton.h"
#include "app/sharedui/ZQButton.h"
#include "host/ui/Button.h"
#include "host/ui/ImageView.h"
#include "host/ui/Label.h"
#include "host/ui/View.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>

class AppTestViewController : public AppBaseViewController {
public:
    AppTestViewController();
    ~AppTestViewController() override;

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

    // ---- The top bar ----
    const std::shared_ptr<host::ui::View>& navView();
    const std::shared_ptr<host::ui::Label>& navTitleLabel();
    const std::shared_ptr<host::ui::Button>& leftBtn();
    const std::shared_ptr<host::ui::View>& navSeptaorLine();
    // Status bar plus navigation bar: where the page starts.
    double getNavHeight() const;

    // ---- Page texts and pictures ----
    // Writes into the bar's title (the screen's own title stays as it is).
    void setTitle(std::string title) override;
    void setHintTitle(const std::string& text);
    void setCheckingHint(const std::string& text);
    void setContentImage(const std::string& imageName);
    // Accepted for the screens that call them; the page shows no result picture.
    void setResultImage(const std::string& imageName);
    void setResultImageHidden(bool hidden);
    // The bottom of a reserved slot of the layout that holds no view: 0.
    double getSelectButtonY() const { return m_selectButtonY; }

    // ---- Buttons ----
    void loadNormalBtn();
    virtual void tapNormalButton();
    void hiddenAbnormalBtn(bool hidden);
    void customizeDefaultBtn(const std::function<void(ZQButton&)>& block);
    void setAssistButtonTitle(const std::string& title);

    // ---- Hooks ----
    virtual void tapContentImage() {}
    virtual void tapAssistButton() {}
    // A back button placed by a screen of its own: the cancellation that tells the flow first.
    virtual void backBtnClicked() { backButtonPressed(); }

    // ---- Verdicts: a toast, then the base ----
    using AppBaseViewController::testFailed;
    void testPass() override;
    void testFailed() override;
    void testNotSupport() override;
    void testPassWithType(TestResultType type) override;
    void testFailedWithType(TestResultType type) override;
    void testFailed(TestResultCode code, TestResultType type) override;

    // ---- Views ----
    const std::shared_ptr<host::ui::View>& containerView() const { return m_containerView; }
    const std::shared_ptr<host::ui::Label>& stepLabel() const { return m_stepLabel; }
    const std::shared_ptr<host::ui::ImageView>& contentImageView() const { return m_contentImageView; }
    const std::shared_ptr<host::ui::Label>& hintTitleLabel() const { return m_hintTitleLabel; }
    const std::shared_ptr<host::ui::Label>& hintLabel() const { return m_hintLabel; }
    const std::shared_ptr<ZQButton>& button() const { return m_button; }
    const std::shared_ptr<ZQButton>& normalButton() const { return m_normalButton; }
    const std::shared_ptr<ZQAssistButton>& assistButton() const { return m_assistButton; }

    // Set by a screen in station mode once the condition under test has been met. Atomic: a screen may
    // set it on a capture queue while the station's operation reads it on main.
    bool hasTestPassViaRobot() const { return m_hasTestPassViaRobot.load(); }
    void setHasTestPassViaRobot(bool passed) { m_hasTestPassViaRobot = passed; }

private:
    void baseUI();
    void layoutAssistButton();
    void showToast(bool pass);

    std::shared_ptr<host::ui::View> m_navView;
    std::shared_ptr<host::ui::Label> m_navTitleLabel;
    std::shared_ptr<host::ui::Button> m_leftBtn;
    std::shared_ptr<host::ui::View> m_navSeptaorLine;

    std::shared_ptr<host::ui::View> m_containerView;
    std::shared_ptr<host::ui::Label> m_stepLabel;
    std::shared_ptr<host::ui::ImageView> m_contentImageView;
    std::shared_ptr<host::ui::Label> m_hintTitleLabel;
    std::shared_ptr<host::ui::Label> m_hintLabel;
    std::shared_ptr<ZQButton> m_button;
    std::shared_ptr<ZQButton> m_normalButton;
    std::shared_ptr<ZQAssistButton> m_assistButton;
    host::ui::Rect m_reservedSlot;
    double m_selectButtonY = 0;
    std::atomic<bool> m_hasTestPassViaRobot{false};
};
