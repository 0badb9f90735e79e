/*
 * Simulates the phone's motion and proximity sensors and the shake gesture over one guarded State
 * built from the profile. Each motion sample starts from the profile reading, adds a half-sine
 * swing while a shake is under way, then adds per-sensor seeded noise. Motion updates are
 * repeating main-run-loop timers whose listeners live in State until their Disposable runs.
 * Proximity changes and shakes are posted to the main queue outside the guard, and overlay
 * reapplies the profile while keeping noise streams and proximity consistent.
 */
#include "host/device/HandsetSensors.h"

#include "host/device/HandsetFacility.h"
#include "host/foundation/AppEnvironment.h"
#include "host/foundation/NotificationCenter.h"
#include "host/foundation/Timer.h"

#include <chrono>
#include <cmath>

namespace host::device {

// One sampling subscription. The listener owns its timer, and State's motionListeners keeps the
// listener alive.
struct HandsetSensors::MotionListener {
    MotionSensor sensor;
    std::function<void(const Vector3&)> handler;
    std::unique_ptr<Timer> timer;
};

namespace {

// Whether the profile fits the sensor. The trailing false covers an enum value outside the three
// cases.
bool fitted(const Sensors& sensors, MotionSensor sensor)
{
    switch (sensor) {
    case MotionSensor::Accelerometer: return sensors.accelerometer;
    case MotionSensor::Gyroscope: return sensors.gyroscope;
    case MotionSensor::Magnetometer: return sensors.magnetometer;
    }
    return false;
}

// Returns a reference, so one helper serves both reading and writing a sensor's value.
template <class S> // Sensors or const Sensors
auto& valueOf(S& sensors, MotionSensor sensor)
{
    switch (sensor) {
    case MotionSensor::Accelerometer: return sensors.acceleration;
    case MotionSensor::Gyroscope: return sensors.rotationRate;
    case MotionSensor::Magnetometer: return sensors.magneticField;
    }
    return sensors.acceleration;
}

} // namespace

HandsetSensors::HandsetSensors(const HandsetProfile& profile)
{
    m_state.with([&](State& s) {
        s.sensors = profile.sensors;
        seed(s);
    });
}

// Gives each generator its own seed, seed*3+i: seed 5 gives 15, 16 and 17. The same profile seed
// repeats the same noise.
void HandsetSensors::seed(State& s)
{
    for (int i = 0; i < 3; ++i)
        s.noise[i].seed(s.sensors.noiseSeed * 3u + static_cast<unsigned>(i));
}

Vector3 HandsetSensors::sample(MotionSensor sensor)
{
    const auto now = AppEnvironment::current().clock().now();
    return m_state.with([&](State& s) {
        Vector3 v = valueOf(s.sensors, sensor);
        // A stuck accelerometer returns its bare reading, with no shake swing or noise.
        if (sensor == MotionSensor::Accelerometer && s.sensors.accelerometerStuck)
            return v;
        if (s.shakeStart) {
            const double t = std::chrono::duration<double>(now - *s.shakeStart).count();
            if (t >= 0 && t < kShakeDuration) {
                // A half sine that peaks mid-shake. At t = 0.3 s the swing is 1, so acceleration
                // gets +1.2 on x and -0.6 on y, and rotation gets +4, +4 and -4. The magnetometer
                // is untouched.
                const double swing = std::sin(3.14159265358979323846 * t / kShakeDuration);
                if (sensor == MotionSensor::Accelerometer) {
                    v.x += kShakeAcceleration * swing;
                    v.y -= 0.5 * kShakeAcceleration * swing;
                } else if (sensor == MotionSensor::Gyroscope) {
                    v.x += kShakeRotation * swing;
                    v.y += kShakeRotation * swing;
                    v.z -= kShakeRotation * swing;
                }
            } else if (t >= kShakeDuration) {
                s.shakeStart.reset();
            }
        }
        const Vector3 n = sensor == MotionSensor::Accelerometer ? s.sensors.noise
                          : sensor == MotionSensor::Gyroscope   ? s.sensors.gyroscopeNoise
                                                                : s.sensors.magnetometerNoise;
        // Noise is uniform in [-n, n] per axis. The generator advances only when some amplitude is
        // positive.
        if (n.x > 0 || n.y > 0 || n.z > 0) {
            // Indexed by enum order, so each sensor draws from its own stream and sampling one
            // never shifts another's sequence.
            auto& gen = s.noise[static_cast<int>(sensor)];
            std::uniform_real_distribution<double> unit(-1.0, 1.0);
            v.x += n.x * unit(gen);
            v.y += n.y * unit(gen);
            v.z += n.z * unit(gen);
        }
        return v;
    });
}

HandsetSensors::~HandsetSensors() = default;

bool HandsetSensors::available(MotionSensor sensor) const
{
    return m_state.with([sensor](const State& s) { return fitted(s.sensors, sensor); });
}

bool HandsetSensors::deviceMotionAvailable() const
{
    return m_state.with([](const State& s) { return s.sensors.deviceMotion; });
}

bool HandsetSensors::stepCountingAvailable() const
{
    return m_state.with([](const State& s) { return s.sensors.stepCounting; });
}

bool HandsetSensors::headingAvailable() const
{
    return m_state.with([](const State& s) { return s.sensors.heading; });
}

bool HandsetSensors::ambientLight() const
{
    return m_state.with([](const State& s) { return s.sensors.ambientLight; });
}

bool HandsetSensors::ambientLightStuck() const
{
    return m_state.with([](const State& s) { return s.sensors.ambientLightStuck; });
}

Vector3 HandsetSensors::motionValue(MotionSensor sensor) const
{
    return m_state.with([sensor](const State& s) { return valueOf(s.sensors, sensor); });
}

void HandsetSensors::setMotionValue(MotionSensor sensor, Vector3 value)
{
    m_state.with([&](State& s) { valueOf(s.sensors, sensor) = value; });
}

Disposable HandsetSensors::startMotionUpdates(MotionSensor sensor, Seconds interval,
                                              std::function<void(const Vector3&)> handler)
{
    // An unfitted sensor or an empty handler yields an empty Disposable and no timer.
    if (!available(sensor) || !handler)
        return Disposable();
    // A zero or negative interval becomes 10 ms.
    if (interval <= Seconds(0))
        interval = Seconds(0.01);
    auto listener = std::make_shared<MotionListener>();
    listener->sensor = sensor;
    listener->handler = std::move(handler);
    std::weak_ptr<HandsetSensors> weakSelf = weak_from_this();
    std::weak_ptr<MotionListener> weakListener = listener;
    // Weak captures keep the timer from holding the listener or the sensors alive. A tick after
    // either is gone delivers nothing.
    listener->timer = Timer::scheduled(
        interval, true,
        [weakSelf, weakListener](Timer&) {
            auto self = weakSelf.lock();
            auto l = weakListener.lock();
            if (self && l)
                l->handler(self->sample(l->sensor));
        },
        &RunLoop::main());
    m_state.with([&](State& s) { s.motionListeners.push_back(listener); });
    // Disposing stops the timer first. If the sensors still exist, it also drops the listener from
    // State.
    return Disposable([weakSelf, weakListener] {
        auto l = weakListener.lock();
        if (!l)
            return;
        l->timer->invalidate();
        if (auto self = weakSelf.lock())
            self->m_state.with([&](State& s) { std::erase(s.motionListeners, l); });
    });
}

void HandsetSensors::shake()
{
    const auto now = AppEnvironment::current().clock().now();
    // Shaking again restarts the swing window from now.
    m_state.with([now](State& s) { s.shakeStart = now; });
    // The shakes subject is main-thread only, so the send is posted there.
    postMain(weak_from_this(), [](HandsetSensors& self) { self.m_shakes.sendNext(true); });
}

bool HandsetSensors::proximityMonitoringEnabled() const
{
    return m_state.with([](const State& s) { return s.proximityMonitoring; });
}

void HandsetSensors::setProximityMonitoringEnabled(bool enabled)
{
    m_state.with([enabled](State& s) {
        // Enabling holds only on a phone with the sensor. Turning it off also clears the near
        // flag.
        s.proximityMonitoring = enabled && s.sensors.proximity;
        if (!s.proximityMonitoring)
            s.proximityNear = false;
    });
}

bool HandsetSensors::proximityState() const
{
    return m_state.with([](const State& s) { return s.proximityMonitoring && s.proximityNear; });
}

void HandsetSensors::setProximityNear(bool near)
{
    bool changed = m_state.with([near](State& s) {
        // Nothing changes while monitoring is off, for the same value, or while the sensor is
        // stuck. The notification is posted only for a real change, and outside the guard.
        if (!s.proximityMonitoring || s.proximityNear == near || s.sensors.proximityStuck)
            return false;
        s.proximityNear = near;
        return true;
    });
    if (changed)
        postMain(weak_from_this(), [](HandsetSensors&) {
            NotificationCenter::defaultCenter().post(kDeviceProximityStateDidChangeNotification);
        });
}

void HandsetSensors::store(HandsetProfile& into) const
{
    into.sensors = m_state.with([](const State& s) { return s.sensors; });
}

ErrorOr<void> HandsetSensors::overlay(const nlohmann::json& patch)
{
    return overlayPart(
        m_state, patch, [](const State& s, HandsetProfile& p) { p.sensors = s.sensors; },
        [](const HandsetProfile& p, State& s) {
            // Reseeds only when the seed changes, so an unrelated patch continues the current
            // noise sequences.
            const bool reseed = s.sensors.noiseSeed != p.sensors.noiseSeed;
            s.sensors = p.sensors;
            if (reseed)
                seed(s);
            if (!s.sensors.proximity) {
                s.proximityMonitoring = false;
                s.proximityNear = false;
            }
        });
}

} // namespace host::device
