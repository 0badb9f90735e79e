#pragma once
// The platform's location manager over the simulated phone's location services: desired accuracy and
// distance filter, a weak delegate, the when-in-use request, location and heading updates.
//
// The delegate is told the authorisation status on a later turn of the main run loop after it is set,
// then every change of the status (a change made in the settings reaches it after the return's
// lifecycle events). Fixes, failures and headings arrive on the main thread while updates run; a
// manager that is released stops its updates, so nothing reaches a delegate through it afterwards.
// Main thread only.
#include "host/device/HandsetProfile.h"
#include "host/foundation/Signal.h"

#include <memory>
#include <optional>
#include <vector>

namespace host::device {

class LocationManager;

// Every method is optional, as in the platform's protocol.
class LocationManagerDelegate {
public:
    virtual ~LocationManagerDelegate() = default;
    virtual void locationManagerDidUpdateLocations(LocationManager&, const std::vector<Location>&) {}
    virtual void locationManagerDidUpdateHeading(LocationManager&, const Heading&) {}
    virtual void locationManagerDidFailWithError(LocationManager&, int /*errorCode*/) {}
    virtual void locationManagerDidChangeAuthorizationStatus(LocationManager&, int /*status*/) {}
    // Asked when the compass needs calibrating; YES shows the system's calibration screen.
    virtual bool locationManagerShouldDisplayHeadingCalibration(LocationManager&) { return false; }
};

inline constexpr double kLocationAccuracyBest = -1;
inline constexpr double kLocationDistanceFilterNone = -1;

class LocationManager : public std::enable_shared_from_this<LocationManager> {
public:
    static std::shared_ptr<LocationManager> create();
    ~LocationManager();
    LocationManager(const LocationManager&) = delete;
    LocationManager& operator=(const LocationManager&) = delete;

    // The phone's facts, as the platform's class methods give them.
    static bool locationServicesEnabled();
    static int authorizationStatus();
    static bool headingAvailable();

    double desiredAccuracy() const { return m_desiredAccuracy; }
    void setDesiredAccuracy(double accuracy) { m_desiredAccuracy = accuracy; }
    // Metres a fix must move from the last delivered one to be delivered; none: every fix.
    double distanceFilter() const { return m_distanceFilter; }
    void setDistanceFilter(double metres) { m_distanceFilter = metres; }

    std::shared_ptr<LocationManagerDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<LocationManagerDelegate> delegate);

    void requestWhenInUseAuthorization();
    void startUpdatingLocation();
    void stopUpdatingLocation();
    void startUpdatingHeading();
    void stopUpdatingHeading();
    bool isUpdatingLocation() const { return !m_locationUpdates.isDisposed(); }
    bool isUpdatingHeading() const { return !m_headingUpdates.isDisposed(); }

    // The calibration screens the delegate asked for.
    int calibrationsShown() const { return m_calibrationsShown; }

private:
    LocationManager() = default;
    void deliverFix(const Location& fix);

    double m_desiredAccuracy = kLocationAccuracyBest;
    double m_distanceFilter = kLocationDistanceFilterNone;
    std::weak_ptr<LocationManagerDelegate> m_delegate;
    unsigned m_delegateGeneration = 0;
    std::optional<Location> m_lastDelivered;
    int m_calibrationsShown = 0;
    Disposable m_authorization;
    Disposable m_locationUpdates;
    Disposable m_headingUpdates;
};

} // namespace host::device
