#pragma once
// Decides the compass item: the first valid magnetic heading (0 up to but not including 360) passes;
// none within 4.0 s, a phone without heading hardware or a location error fails. The calibration
// screen is never shown. In station mode verdicts carry the station's type and the result goes to the
// station when the service stops.
#include "app/core/BaseTestService.h"
#include "host/device/LocationManager.h"

#include <memory>
#include <string_view>

// Plain flag: report the stored compass result instead of measuring again (nothing sets it).
inline constexpr std::string_view kSecondCompassTestKey = "secondCompassTest";

class CompassTestService : public BaseTestService, public host::device::LocationManagerDelegate {
public:
    CompassTestService();
    ~CompassTestService() override;

    void startTest() override;
    void stopTest() override;
    void testPass() override;
    void testFailed() override;
    using BaseTestService::testFailed;

    // Creates the location manager and starts heading updates (fails without heading hardware).
    void initMotionManager();

    void locationManagerDidUpdateHeading(host::device::LocationManager&, const host::device::Heading& heading) override;
    void locationManagerDidFailWithError(host::device::LocationManager&, int errorCode) override;
    bool locationManagerShouldDisplayHeadingCalibration(host::device::LocationManager&) override { return false; }

    // A plain-defaults reader that answers YES for an absent key (kept; nothing calls it).
    static bool boolValueForKey(std::string_view key);

    const std::shared_ptr<host::device::LocationManager>& locationManager() const { return m_locationManager; }

    static constexpr double kHeadingTimeout = 4.0;

private:
    void schedule(std::string name, host::Seconds delay, void (CompassTestService::*method)());

    std::shared_ptr<host::device::LocationManager> m_locationManager;
    bool m_isSuccess = false;
};
