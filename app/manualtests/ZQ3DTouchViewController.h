#pragma once
// The 3D Touch item: the operator presses the picture hard; the platform's peek shows it enlarged and
// pressing harder pops, which passes the item (the test's own verdict). The force and the maximum
// possible force are shown live. Without force touch the screen asks the operator to switch it on in
// the settings ("去设置", checked again on the return) or to confirm it is on ("已设置", which fails the
// item as the operator's verdict). In station mode the robot finger presses: the screen only notes
// whether the force changed and answers 1015 with the current force; the station's verdict comes
// through the base.
#include "app/manualtests/AppTestViewController.h"
#include "host/foundation/NotificationCenter.h"
#include "host/ui/Previewing.h"

#include <cstdint>
#include <memory>

class ZQ3DTouchViewController : public AppTestViewController, public host::ui::ViewControllerPreviewingDelegate {
public:
    static constexpr std::int64_t kTestItemId = 512;
    static constexpr int kOperationPressure = 1015;

    ZQ3DTouchViewController();
    ~ZQ3DTouchViewController() override;

    std::int64_t getTestItemId() const override { return kTestItemId; }
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    using AppTestViewController::testFailed;
    void testFailed() override { testFailedWithType(TestResultType::Operator); }
    void handlePCOperation(const host::Notification& notification) override;

    // YES when force touch can be used; otherwise the settings alert (once while it is shown).
    bool checkIsNeedShowAlert();
    // On becoming active: register for previewing again when force touch can now be used.
    void reCheckStatus();
    void goSetting();

    std::shared_ptr<host::ui::ViewController> previewingContextViewControllerForLocation(
        host::ui::ViewControllerPreviewing& context, host::ui::Point location) override;
    void previewingContextCommitViewController(host::ui::ViewControllerPreviewing& context,
                                               const std::shared_ptr<host::ui::ViewController>& page) override;

    void touchesBegan(const host::ui::TouchSet& touches, const host::ui::Event& event) override;
    void touchesMoved(const host::ui::TouchSet& touches, const host::ui::Event& event) override;

    bool isShowAlert() const { return m_isShowAlert; }
    double currentTouchForce() const { return m_currentTouchForce; }
    const std::shared_ptr<host::ui::Label>& valueLab() const { return m_valueLab; }

private:
    void initUI();
    void registerPreviewing();
    void showForce(const host::ui::TouchSet& touches, bool moved);

    bool m_isShowAlert = false;
    std::shared_ptr<host::ui::Label> m_valueLab;
    double m_lastTouchForce = 0;
    double m_currentTouchForce = 0;
    host::ObserverToken m_activeObserver;
    std::shared_ptr<host::ui::ViewControllerPreviewing> m_previewing;
};
