#pragma once
// Biometric enrolment judged by the operator: the screen sends the phone to the settings to enrol a
// fingerprint or a face, and when the application is active again asks in a popup whether it worked.
// Built directly on AppBaseViewController with its own layout.
#include "app/core/AppBaseViewController.h"
#include "app/manualtests/CameraTopBar.h"
#include "app/manualtests/ReturnVerdictPopup.h"
#include "host/ui/Button.h"
#include "host/ui/ImageView.h"
#include "host/ui/Label.h"

#include <memory>
#include <string>

class ManualTouchIdTestViewController : public AppBaseViewController {
public:
    static constexpr std::int32_t kTestItemId = 0x800000;

    std::int64_t getTestItemId() const override { return kTestItemId; }
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    void startTest();
    void dial();
    void showSelectResultPopup();
    void appDidBecomeActiveNotification();
    void okBtnClicked();
    void failedBtnClicked();
    // The settings address for the phone's system version.
    static std::string settingsAddress();

    bool needShowPopup() const { return m_verdictPopup.isDue(); }
    const std::unique_ptr<host::ui::PopupPresenter>& mPopup() const { return m_verdictPopup.popup(); }
    const std::shared_ptr<host::ui::Label>& hintLabel() const { return m_hintLabel; }
    const std::shared_ptr<host::ui::Label>& hintDetailLabel() const { return m_hintDetailLabel; }
    const std::shared_ptr<host::ui::Button>& button() const { return m_button; }
    const CameraTopBar* topBar() const { return m_topBar.get(); }

private:
    ReturnVerdictPopup m_verdictPopup;
    std::unique_ptr<CameraTopBar> m_topBar;
    std::shared_ptr<host::ui::ImageView> m_contentImageView;
    std::shared_ptr<host::ui::Label> m_hintLabel, m_hintDetailLabel;
    std::shared_ptr<host::ui::Button> m_button;
};
