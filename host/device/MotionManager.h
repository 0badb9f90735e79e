#pragma once
// The platform's motion manager over the simulated phone's motion sensors: accelerometer, gyroscope
// and device-motion updates at the intervals asked for, delivered on the main thread (the operation
// queue current at the start, which is the main queue for the application). Releasing the manager
// stops its updates. Main thread only.
#include "host/device/HandsetProfile.h"
#include "host/foundation/Signal.h"

#include <functional>
#include <memory>
#include <optional>

namespace host::device {

// One device-motion sample: the acceleration the user gives the phone (gravity removed) and the
// rotation rate.
struct DeviceMotion {
    Vector3 gravity;
    Vector3 userAcceleration;
    Vector3 rotationRate;
};

class MotionManager {
public:
    MotionManager() = default;
    ~MotionManager() = default;
    MotionManager(const MotionManager&) = delete;
    MotionManager& operator=(const MotionManager&) = delete;

    bool isAccelerometerAvailable() const;
    bool isGyroAvailable() const;
    bool isDeviceMotionAvailable() const;

    Seconds accelerometerUpdateInterval() const { return m_accelerometerInterval; }
    void setAccelerometerUpdateInterval(Seconds interval) { m_accelerometerInterval = interval; }
    Seconds gyroUpdateInterval() const { return m_gyroInterval; }
    void setGyroUpdateInterval(Seconds interval) { m_gyroInterval = interval; }
    Seconds deviceMotionUpdateInterval() const { return m_deviceMotionInterval; }
    void setDeviceMotionUpdateInterval(Seconds interval) { m_deviceMotionInterval = interval; }

    // Nothing is delivered for a sensor the phone lacks.
    void startAccelerometerUpdates(std::function<void(const Vector3& acceleration)> handler);
    void stopAccelerometerUpdates() { m_accelerometer.dispose(); }
    bool isAccelerometerActive() const { return !m_accelerometer.isDisposed(); }
    void startGyroUpdates(std::function<void(const Vector3& rotationRate)> handler);
    void stopGyroUpdates() { m_gyro.dispose(); }
    bool isGyroActive() const { return !m_gyro.isDisposed(); }
    // Device motion from the accelerometer and the gyroscope; a handler may be left out (updates run
    // and are read elsewhere).
    void startDeviceMotionUpdates(std::function<void(const DeviceMotion&)> handler = nullptr);
    void stopDeviceMotionUpdates();
    bool isDeviceMotionActive() const { return !m_deviceMotionAccel.isDisposed(); }
    // The last device-motion sample (nothing before the first).
    const std::optional<DeviceMotion>& deviceMotion() const { return *m_lastMotion; }

private:
    Seconds m_accelerometerInterval{0.01};
    Seconds m_gyroInterval{0.01};
    Seconds m_deviceMotionInterval{0.01};
    Disposable m_accelerometer;
    Disposable m_gyro;
    Disposable m_deviceMotionAccel;
    Disposable m_deviceMotionGyro;
    std::shared_ptr<std::optional<DeviceMotion>> m_lastMotion = std::make_shared<std::optional<DeviceMotion>>();
};

} // namespace host::device
