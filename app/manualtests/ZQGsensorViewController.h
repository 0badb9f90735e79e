#pragma once
// The motion-sensor item: the operator shakes the phone and the screen passes by itself once the
// acceleration has moved more than 0.5 g (summed over the three axes) from its first reading; the
// reference is never renewed, so one jolt is enough. In station mode the shake is only remembered and
// the station's next operation, whatever it is, turns it into the station's verdict.
#include "app/manualtests/AppTestViewController.h"
#include "host/device/MotionManager.h"

#include <cstdint>
#include <memory>

class ZQGsensorViewController : public AppTestViewController {
public:
    static constexpr std::int64_t kTestItemId = 2048;
    static constexpr double kShakeThreshold = 0.5;
    static constexpr double kUpdateInterval = 0.1;
    static constexpr double kUnavailableErrorTime = 2.0;

    ZQGsensorViewController();
    ~ZQGsensorViewController() override;

    std::int64_t getTestItemId() const override { return kTestItemId; }
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void handlePCOperation(const host::Notification& notification) override;

    // Made on first use with the 0.1 s accelerometer interval; released when the screen disappears.
    host::device::MotionManager& motionManager();
    bool hasMotionManager() const { return m_motionManager != nullptr; }
    bool haveTheResult() const { return m_haveTheResult; }

private:
    void initUI();
    void initMotionManager();
    void sample(const host::device::Vector3& acceleration);

    std::unique_ptr<host::device::MotionManager> m_motionManager;
    bool m_hasGotData = false;
    double m_rotaionOrigX = 0;
    double m_rotaionOrigY = 0;
    double m_rotaionOrigZ = 0;
    bool m_haveTheResult = false;
    bool m_loaded = false;
};
