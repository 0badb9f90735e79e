#pragma once
// The start screen: the root of the application's own navigation stack. It shows the home screen at
// once when the initial data is loaded, otherwise runs the start-up chain and routes its failure code
// to the screen that can resolve it (not supported, QR authorisation, pre-check questionnaire, load
// failed). QR authorisation and the questionnaire resume the chain through two notifications that
// this screen observes while it sits at the root.
#include "app/core/TestServiceDelegate.h"
#include "app/shell/InitDataBaseViewController.h"
#include "host/ui/ImageView.h"
#include "host/ui/Label.h"

class SplashViewController : public InitDataBaseViewController, public TestServiceDelegate {
public:
    SplashViewController();
    ~SplashViewController() override;

    void viewDidLoad() override;

    // The home screen when the data is loaded, else the chain.
    void beginLoadData();
    // Resumes the chain for the stored product id (after the questionnaire).
    void continueloadWithNotification(const host::Notification& notification);
    void loadInitDataSuccess() override;
    // The routing of a failure code.
    void loadInitDataFailed(std::int64_t code, const std::string& reason) override;
    // Makes the home screen (or the quality-check screen) the only screen of the stack.
    void goMainController();

    void testService(BaseTestService& service, TestResultCode code) override;

    const std::shared_ptr<host::ui::ImageView>& imageView() const { return m_imageView; }

private:
    void buildView();
    // Pushes a screen made by class name on the stack of the top-most visible screen.
    void pushOnTopMost(std::string_view className);

    std::shared_ptr<host::ui::ImageView> m_imageView;
    std::shared_ptr<host::ui::Label> m_nameLabel;
    host::ObserverToken m_firstReqObserver;
    host::ObserverToken m_secondReqObserver;
};
