#pragma once
// The motion sensors, the proximity sensor and the shake gesture of the simulated phone. Samples,
// shakes and proximity changes reach the application on the main queue.
#include "host/device/HandsetProfile.h"
#include "host/foundation/Clock.h"
#include "host/foundation/Guarded.h"
#include "host/foundation/Signal.h"

#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string_view>
#include <vector>

namespace host::device {

inline constexpr std::string_view kDeviceProximityStateDidChangeNotification =
    "UIDeviceProximityStateDidChangeNotification";

enum class MotionSensor { Accelerometer, Gyroscope, Magnetometer };

class HandsetSensors : public std::enable_shared_from_this<HandsetSensors> {
public:
    explicit HandsetSensors(const HandsetProfile& profile);
    ~HandsetSensors();

    bool available(MotionSensor sensor) const;
    bool deviceMotionAvailable() const;
    bool stepCountingAvailable() const;
    bool headingAvailable() const;
    bool ambientLight() const;
    // The light sensor meters the room whatever reaches the front camera.
    bool ambientLightStuck() const;
    // Samples of the sensor every interval on the main queue (first one interval after the start),
    // until the disposable goes. Nothing is delivered for a sensor the phone lacks.
    [[nodiscard]] Disposable startMotionUpdates(MotionSensor sensor, Seconds interval,
                                                std::function<void(const Vector3&)> handler);
    Vector3 motionValue(MotionSensor sensor) const;
    void setMotionValue(MotionSensor sensor, Vector3 value);

    // Main thread only.
    Subject<bool>& shakes() { return m_shakes; }
    // A shake: the gesture, and for kShakeDuration the accelerometer and gyroscope samples follow a
    // swing of the phone (up to kShakeAcceleration g and kShakeRotation rad/s beyond the reading).
    void shake();
    static constexpr double kShakeDuration = 0.6;
    static constexpr double kShakeAcceleration = 1.2;
    static constexpr double kShakeRotation = 4.0;

    // Switching monitoring on fails silently on a phone without the sensor.
    bool proximityMonitoringEnabled() const;
    void setProximityMonitoringEnabled(bool enabled);
    bool proximityState() const;          // NO while monitoring is off
    void setProximityNear(bool near);     // notification while monitoring is on and the state changes

    void store(HandsetProfile& into) const;
    // A profile without the proximity sensor switches its monitoring off, as the platform would.
    ErrorOr<void> overlay(const nlohmann::json& patch);

private:
    struct MotionListener;
    struct State {
        Sensors sensors;
        bool proximityMonitoring = false;
        bool proximityNear = false;
        // Kept here so that a sampling lives until its disposable goes.
        std::vector<std::shared_ptr<MotionListener>> motionListeners;
        // One noise generator per sensor, seeded from the profile.
        std::mt19937 noise[3];
        std::optional<Clock::Instant> shakeStart;
    };
    // One sample of the sensor: its reading, the swing of a shake under way, and its noise.
    Vector3 sample(MotionSensor sensor);
    static void seed(State& s);
    Guarded<State> m_state;
    Subject<bool> m_shakes; // main thread
};

} // namespace host::device
