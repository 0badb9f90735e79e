/*
 * Puts a motion manager over the handset's motion sensors, with one Disposable subscription per
 * update stream and intervals read when each stream starts. Device motion is built from two
 * subscriptions, one to the accelerometer and one to the gyroscope. Both write into a shared
 * optional sample, which deviceMotion() reads and which outlives either callback.
 */
#include "host/device/MotionManager.h"

#include "host/device/Handset.h"

namespace host::device {

bool MotionManager::isAccelerometerAvailable() const { return Handset::current().sensorAvailable(MotionSensor::Accelerometer); }
bool MotionManager::isGyroAvailable() const { return Handset::current().sensorAvailable(MotionSensor::Gyroscope); }
bool MotionManager::isDeviceMotionAvailable() const { return Handset::current().deviceMotionAvailable(); }

void MotionManager::startAccelerometerUpdates(std::function<void(const Vector3&)> handler)
{
    // The interval is read now; changing it afterwards affects only the next start.
    m_accelerometer = Handset::current().startMotionUpdates(MotionSensor::Accelerometer, m_accelerometerInterval,
                                                            std::move(handler));
}

void MotionManager::startGyroUpdates(std::function<void(const Vector3&)> handler)
{
    m_gyro = Handset::current().startMotionUpdates(MotionSensor::Gyroscope, m_gyroInterval, std::move(handler));
}

void MotionManager::startDeviceMotionUpdates(std::function<void(const DeviceMotion&)> handler)
{
    auto& phone = Handset::current();
    // Without device motion nothing is subscribed, so isDeviceMotionActive stays false and the
    // last sample stays as it was.
    if (!phone.deviceMotionAvailable())
        return;
    // The callbacks hold the same shared optional as the manager, so each sample they write is
    // what deviceMotion() returns.
    auto last = m_lastMotion;
    // The gravity is the phone's resting reading; what the accelerometer reads beyond it is the user's.
    const Vector3 gravity = phone.motionValue(MotionSensor::Accelerometer);
    m_deviceMotionAccel = phone.startMotionUpdates(MotionSensor::Accelerometer, m_deviceMotionInterval,
        [last, gravity, handler](const Vector3& a) {
            DeviceMotion motion = last->value_or(DeviceMotion{});
            motion.gravity = gravity;
            motion.userAcceleration = {a.x - gravity.x, a.y - gravity.y, a.z - gravity.z};
            *last = motion;
            if (handler)
                handler(motion);
        });
    // Gyroscope samples only update rotationRate in the shared sample and never call the handler;
    // the handler runs on accelerometer samples, carrying the latest rotation rate.
    m_deviceMotionGyro = phone.startMotionUpdates(MotionSensor::Gyroscope, m_deviceMotionInterval,
        [last](const Vector3& r) {
            DeviceMotion motion = last->value_or(DeviceMotion{});
            motion.rotationRate = r;
            *last = motion;
        });
}

void MotionManager::stopDeviceMotionUpdates()
{
    m_deviceMotionAccel.dispose();
    m_deviceMotionGyro.dispose();
}

} // namespace host::device
