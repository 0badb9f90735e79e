#pragma once
// The proximity item: the operator covers the top of the screen and takes the hand away; the screen
// passes when the sensor reports "not near" again. A phone without the sensor is not supported. In
// station mode the uncovering is only remembered, and the station's next operation turns it into the
// station's verdict.
#include "app/autotests/PSensorTestService.h"
#include "app/manualtests/AppTestViewController.h"

#include <cstdint>
#include <memory>

class PSensorTestViewController : public AppTestViewController {
public:
    static constexpr std::int64_t kTestItemId = 0x1000;
    static constexpr double kVerdictDelay = 1.0;

    PSensorTestViewController();
    ~PSensorTestViewController() override;

    std::int64_t getTestItemId() const override { return kTestItemId; }
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void handlePCOperation(const host::Notification& notification) override;

    // Made on first use; its block holds the screen weakly.
    const std::shared_ptr<PSensorTestService>& sensorTestService();
    void setSensorTestService(std::shared_ptr<PSensorTestService> service) { m_sensorTestService = std::move(service); }

private:
    void initUI();

    std::shared_ptr<PSensorTestService> m_sensorTestService;
};
