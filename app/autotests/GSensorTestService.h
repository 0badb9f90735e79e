#pragma once
// An automatic test of the accelerometer: movement (the sum of the absolute differences from the first
// sample above 0.001 g) passes; none within 2.0 s, or a phone without an accelerometer, fails. No test
// item names it; it is registered by name like the other services.
//
// A station-triggered run (a flag nothing sets) only notes that the movement crossed 1.0 and observes
// the station's operations, which it logs and otherwise leaves alone.
#include "app/core/BaseTestService.h"
#include "host/device/MotionManager.h"
#include "host/foundation/NotificationCenter.h"

#include <memory>
#include <string_view>

// What a station-triggered run posts to announce itself.
inline constexpr std::string_view kResPCForStartTestNotification = "Res_PC_For_Start_Test";

class GSensorTestService : public BaseTestService {
public:
    GSensorTestService();
    ~GSensorTestService() override;

    void startTest() override;
    void stopTest() override;
    using BaseTestService::testFailed;

    void initMotionManager();

    bool hasGotData() const { return m_hasGotData; }
    bool haveTheResult() const { return m_haveTheResult; }
    const std::unique_ptr<host::device::MotionManager>& motionManager() const { return m_motionManager; }

    static constexpr double kNoMovementTimeout = 2.0;
    static constexpr double kMovementThreshold = 0.001;
    static constexpr double kStationMovementThreshold = 1.0;
    static constexpr double kSampleInterval = 0.1;

private:
    void sample(const host::device::Vector3& acceleration);
    void schedule(std::string name, host::Seconds delay, void (*method)(GSensorTestService&));

    std::unique_ptr<host::device::MotionManager> m_motionManager;
    bool m_hasGotData = false;
    double rotaionOrigX = 0;
    double rotaionOrigY = 0;
    double rotaionOrigZ = 0;
    bool m_haveTheResult = false;
    bool m_isSuccess = false;
    host::ObserverToken m_operationObserver;
};
