#pragma once
// The charging item: the operator connects a charger and the screen passes by itself once the
// battery reports charging or full (the detector polls while the screen is visible); the operator may
// also decide with the page's buttons. A station cannot perform it: any operation fails it.
#include "app/autotests/ChargerTestService.h"
#include "app/manualtests/AppTestViewController.h"

#include <cstdint>
#include <memory>
#include <string_view>

// Plain flag: whether the operator passed the charging item by hand (read by the report).
inline constexpr std::string_view kUsbChargeSelectedByUserKey = "UsbChargeSelectedByUser";

class ChargerTestViewController : public AppTestViewController {
public:
    ChargerTestViewController();
    ~ChargerTestViewController() override;

    static constexpr std::int32_t kTestItemId = 262144;
    // From charging seen to the verdict.
    static constexpr double kPassDelay = 0.5;

    std::int64_t getTestItemId() const override { return kTestItemId; }
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;

    // The battery detector, made on first use.
    const std::shared_ptr<ChargerTestService>& chargerService();
    void setChargerService(std::shared_ptr<ChargerTestService> service) { m_chargerService = std::move(service); }

    void tapNormalButton() override;
    using AppTestViewController::testFailed;
    void testFailed() override;
    void handlePCOperation(const host::Notification& notification) override;

    // Not called by the flow: the automatic pass and the operator's pass, with the flag for the report.
    void testPassed();
    void manualTestPassed();

private:
    void initUI();

    std::shared_ptr<ChargerTestService> m_chargerService;
};
