#pragma once
// The calling function judged by the operator: on an iPhone the screen dials the test number and,
// when the application is active again after the call, asks in a popup whether the voice was heard;
// on other devices it asks at once whether the mobile network works.
//
// The number is a setting ("TelephonyTestNumber"), a test line of the site: without one the screen
// says so and dials nothing (an emergency number is never a default).
#include "app/manualtests/AppTestViewController.h"
#include "app/manualtests/ReturnVerdictPopup.h"

#include <memory>
#include <optional>
#include <string>

class TelephonyTestViewController : public AppTestViewController {
public:
    static constexpr std::int32_t kTestItemId = 0x10000;
    static constexpr std::string_view kTestNumberKey = "TelephonyTestNumber";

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
    // The "TelephonyTestNumber" setting; nothing when it is missing or empty.
    static std::optional<std::string> testNumber();

    bool needShowPopup() const { return m_verdictPopup.isDue(); }
    const std::unique_ptr<host::ui::PopupPresenter>& mPopup() const { return m_verdictPopup.popup(); }

private:
    void initUI();

    ReturnVerdictPopup m_verdictPopup;
};
