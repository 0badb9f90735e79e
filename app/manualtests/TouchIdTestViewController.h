#pragma once
// The biometric item ("FaceId" or "TouchId" by the phone's kind): right after the screen is shown it
// asks the phone for a biometric check through TouchIdTestService and the answer decides the item.
// Without enrolment it sends the operator to the settings and checks again when the application is
// back in front ("shouldShowTouchIdView"), as long as it is the screen in front.
#include "app/autotests/TouchIdTestService.h"
#include "app/manualtests/AppTestViewController.h"
#include "host/foundation/NotificationCenter.h"

#include <memory>
#include <string>

class TouchIdTestViewController : public AppTestViewController, public TouchIdTestDelegate {
public:
    static constexpr std::int32_t kTestItemId = 0x800000;
    static constexpr std::string_view kShouldShowTouchIdViewNotification = "shouldShowTouchIdView";

    TouchIdTestViewController();
    ~TouchIdTestViewController() override;

    std::int64_t getTestItemId() const override { return kTestItemId; }
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

    int startTest();
    void backStartTest();
    void toSetting();
    TouchIdTestService& touchIdService();

    // The detector's messages.
    void showTestResult(int code) override;
    void changeHintText(const std::string& text) override;
    bool respondsToNeedShowAlert() const override { return true; }
    void needShowAlert() override;

    // The settings address of the phone's system version.
    static std::string settingsAddress();

private:
    void initUI();

    std::shared_ptr<TouchIdTestService> m_service;
    host::ObserverToken m_foregroundObserver;
};
