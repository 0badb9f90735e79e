/*
 * Puts a location manager over the handset's location services. setDelegate subscribes to
 * authorisation changes and posts one status report to the main queue, and a generation counter
 * drops that report if the delegate is replaced first. startUpdatingLocation and
 * startUpdatingHeading keep Disposable subscriptions whose callbacks hold only a weak pointer to
 * the manager, so a released manager receives nothing. Fixes pass through deliverFix, which
 * applies the distance filter against the last fix actually delivered.
 */
#include "host/device/LocationManager.h"

#include "host/device/Handset.h"
#include "host/foundation/DispatchQueue.h"

#include <cmath>

namespace host::device {

namespace {

// Metres between two fixes on a sphere of the earth's mean radius.
double distanceBetween(const Location& a, const Location& b)
{
    // Haversine distance. For example, one degree of latitude along a meridian gives 6371000 ×
    // π/180 ≈ 111195 m.
    constexpr double kEarthRadius = 6371000.0;
    constexpr double kRadians = 3.14159265358979323846 / 180.0;
    const double dLat = (b.latitude - a.latitude) * kRadians;
    const double dLon = (b.longitude - a.longitude) * kRadians;
    const double h = std::sin(dLat / 2) * std::sin(dLat / 2) +
                     std::cos(a.latitude * kRadians) * std::cos(b.latitude * kRadians) * std::sin(dLon / 2) * std::sin(dLon / 2);
    // The clamp keeps rounding from pushing asin's argument above 1 for nearly antipodal points.
    return 2 * kEarthRadius * std::asin(std::min(1.0, std::sqrt(h)));
}

} // namespace

std::shared_ptr<LocationManager> LocationManager::create()
{
    return std::shared_ptr<LocationManager>(new LocationManager());
}

LocationManager::~LocationManager() = default;

bool LocationManager::locationServicesEnabled() { return Handset::current().locationServicesEnabled(); }
int LocationManager::authorizationStatus() { return Handset::current().locationAuthorization(); }
bool LocationManager::headingAvailable() { return Handset::current().headingAvailable(); }

void LocationManager::setDelegate(std::weak_ptr<LocationManagerDelegate> delegate)
{
    // The same delegate again changes nothing (it was told the status when it was set).
    const bool same = !m_delegate.owner_before(delegate) && !delegate.owner_before(m_delegate);
    if (same && !m_delegate.expired())
        return;
    m_delegate = std::move(delegate);
    // The new generation makes a status report still queued for the previous delegate return
    // without calling anyone.
    const unsigned generation = ++m_delegateGeneration;
    // The old subscription ends before the expired check, so clearing the delegate also stops
    // change reports.
    m_authorization.dispose();
    if (m_delegate.expired())
        return;
    std::weak_ptr<LocationManager> weak = weak_from_this();
    // The platform tells a new delegate the current status, on a later turn.
    DispatchQueue::main().async([weak, generation] {
        auto self = weak.lock();
        if (!self || self->m_delegateGeneration != generation)
            return;
        if (auto d = self->m_delegate.lock())
            d->locationManagerDidChangeAuthorizationStatus(*self, authorizationStatus());
    });
    // Later changes reach whichever delegate is current when they fire; the subscription ends when
    // the delegate is replaced or when the disposable is reset.
    m_authorization = Handset::current().locationAuthorizationChanges().subscribe([weak](const int& status) {
        auto self = weak.lock();
        if (!self)
            return;
        if (auto d = self->m_delegate.lock())
            d->locationManagerDidChangeAuthorizationStatus(*self, status);
    });
}

void LocationManager::requestWhenInUseAuthorization() { Handset::current().requestLocationWhenInUseAuthorization(); }

void LocationManager::startUpdatingLocation()
{
    // Already running: the updates go on as they are.
    if (isUpdatingLocation())
        return;
    std::weak_ptr<LocationManager> weak = weak_from_this();
    // Forgetting the last delivered fix lets the first fix after each start through the filter.
    m_lastDelivered.reset();
    m_locationUpdates = Handset::current().startLocationUpdates(
        [weak](const Location& fix) {
            if (auto self = weak.lock())
                self->deliverFix(fix);
        },
        [weak](int code) {
            auto self = weak.lock();
            if (!self)
                return;
            if (auto d = self->m_delegate.lock())
                d->locationManagerDidFailWithError(*self, code);
        });
}

void LocationManager::deliverFix(const Location& fix)
{
    // The filter compares against the last delivered fix, not the last received one. With a 100 m
    // filter, fixes 60 m and then 70 m on in a straight line: the first is dropped, and the second
    // (130 m from the last delivered) is delivered. A filter of 0 or less passes every fix.
    if (m_distanceFilter > 0 && m_lastDelivered && distanceBetween(*m_lastDelivered, fix) < m_distanceFilter)
        return;
    m_lastDelivered = fix;
    if (auto d = m_delegate.lock())
        d->locationManagerDidUpdateLocations(*this, {fix});
}

// Disposing the subscription is what makes isUpdatingLocation false, so a later start begins
// afresh.
void LocationManager::stopUpdatingLocation() { m_locationUpdates.dispose(); }

void LocationManager::startUpdatingHeading()
{
    if (isUpdatingHeading())
        return;
    std::weak_ptr<LocationManager> weak = weak_from_this();
    m_headingUpdates = Handset::current().startHeadingUpdates(
        [weak](const Heading& heading) {
            auto self = weak.lock();
            if (!self)
                return;
            if (auto d = self->m_delegate.lock())
                d->locationManagerDidUpdateHeading(*self, heading);
        },
        [weak](int code) {
            auto self = weak.lock();
            if (!self)
                return;
            if (auto d = self->m_delegate.lock())
                d->locationManagerDidFailWithError(*self, code);
        },
        [weak] {
            auto self = weak.lock();
            if (!self)
                return;
            auto d = self->m_delegate.lock();
            // A screen is counted only when a live delegate answers yes.
            if (d && d->locationManagerShouldDisplayHeadingCalibration(*self))
                ++self->m_calibrationsShown;
        });
}

// Stops only the heading updates; location updates carry on if they were started.
void LocationManager::stopUpdatingHeading() { m_headingUpdates.dispose(); }

} // namespace host::device
