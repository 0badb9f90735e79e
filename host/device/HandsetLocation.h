#pragma once
// The location services of the simulated phone: fixes, failures and headings while updates run, and
// the announcements of the location authorisation (whose status the permissions keep). Everything
// reaches the application on the main queue.
#include "host/device/HandsetProfile.h"
#include "host/foundation/Guarded.h"
#include "host/foundation/Signal.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace host::device {

inline constexpr int kLocationErrorDenied = 1; // location manager: access denied

class HandsetLocation : public std::enable_shared_from_this<HandsetLocation> {
public:
    explicit HandsetLocation(const HandsetProfile& profile);
    ~HandsetLocation();

    bool servicesEnabled() const;
    // Fixes and failures while the disposable lives; the profile's fix comes after its delay. Without
    // the services or an authorisation for use (the status the caller passes) the updates fail at once.
    [[nodiscard]] Disposable startLocationUpdates(int authorization, std::function<void(const Location&)> onFix,
                                                  std::function<void(int errorCode)> onFailure);
    // Nothing is delivered on a phone without heading hardware (which the caller passes). Headings,
    // heading failures and calibration needs reach the handlers given.
    [[nodiscard]] Disposable startHeadingUpdates(bool headingHardware, std::function<void(const Heading&)> onHeading,
                                                 std::function<void(int errorCode)> onFailure = nullptr,
                                                 std::function<void()> onCalibrationNeed = nullptr);
    void injectLocation(const Location& fix);
    void injectLocationFailure(int errorCode);
    void injectHeading(const Heading& heading);
    void injectHeadingFailure(int errorCode);
    void injectHeadingCalibrationNeed();

    // Main thread only.
    Subject<int>& authorizationChanges() { return m_authorization; }
    void announceAuthorization(int status);
    // A change made while the application is away (in the settings) is announced when it comes back,
    // after the return's lifecycle events: kept here until then.
    void deferAuthorization(int status);
    void announceDeferredAuthorization();

    void store(HandsetProfile& into) const;
    ErrorOr<void> overlay(const nlohmann::json& patch);

private:
    struct LocationListener;
    struct HeadingListener;
    struct State {
        LocationFacts facts;
        std::vector<std::shared_ptr<LocationListener>> locationListeners;
        std::vector<std::shared_ptr<HeadingListener>> headingListeners;
        std::optional<int> deferredAuthorization;
    };
    void deliverHeadingFailure(int code);
    void deliverCalibrationNeed();
    void deliverFix(const Location& fix);
    void deliverFailure(int code);
    void deliverHeading(const Heading& heading);

    Guarded<State> m_state;
    Subject<int> m_authorization; // main thread
};

} // namespace host::device
