#pragma once
// The flashlight item: the screen switches the rear torch on and the operator judges whether it
// lights; the torch comes back on whenever the application becomes active again. In station mode the
// torch stays off until the station asks for it (operation 1010) and the station's camera judges.
#include "app/manualtests/AppTestViewController.h"
#include "host/foundation/NotificationCenter.h"

#include <cstdint>

class FlashlightViewController : public AppTestViewController {
public:
    static constexpr std::int32_t kTestItemId = 0x2000000;
    static constexpr int kOperationTorchOn = 1010;

    std::int64_t getTestItemId() const override { return kTestItemId; }
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    using AppTestViewController::testFailed;
    void testPass() override;
    void testFailed() override;
    void backButtonEvent() override;
    void handlePCTestResult(const host::Notification& notification) override;
    void handlePCOperation(const host::Notification& notification) override;

    void openFlash() { manageFlash(true); }
    // Switches the torch of the default video device (nothing without a torch or the device's lock).
    static void manageFlash(bool on);

private:
    void initUI();

    host::ObserverToken m_activeObserver;
};
