/*
 * Measures shake by asking for accelerometer updates every 10 ms and passing each one to sample.
 * sample accepts a reading only when more than 32 ms have passed since the last accepted one. It
 * divides the size of the change by the gap in milliseconds, multiplies by 10,000, and keeps the
 * largest result. stop cancels the updates and resets that maximum.
 */
#include "app/manualtests/ZQCameraShake.h"

#include "host/device/Handset.h"
#include "host/foundation/AppEnvironment.h"
#include "host/ui/HUD.h"

#include <algorithm>
#include <cmath>

void ZQCameraShake::start()
{
    m_lastTime = 0;
    auto& phone = host::device::Handset::current();
    if (!phone.sensorAvailable(host::device::MotionSensor::Accelerometer)) {
        host::ui::HUD::showErrorWithStatus("加速计不可用");
        host::ui::HUD::dismissWithDelay(2);
        return;
    }
    m_updates = phone.startMotionUpdates(host::device::MotionSensor::Accelerometer, host::Seconds(0.01),
                                         [this](const host::device::Vector3& a) { sample(a.x, a.y, a.z); });
}

void ZQCameraShake::stop()
{
    m_updates.dispose();
    m_maxSpeed = 0;
}

void ZQCameraShake::sample(double x, double y, double z)
{
    const auto now =
        static_cast<std::int64_t>(host::AppEnvironment::current().clock().secondsSince1970() * 1000.0);
    const std::int64_t dt = now - m_lastTime;
    // With 10 ms updates, roughly every fourth reading is accepted (a 40 ms gap). For example, a
    // change of 0.02 g over 40 ms gives 0.02 / 40 * 10000 = 5.
    if (dt <= 32)
        return;
    const double speed =
        std::sqrt((x - m_lastX) * (x - m_lastX) + (y - m_lastY) * (y - m_lastY) + (z - m_lastZ) * (z - m_lastZ)) /
        static_cast<double>(dt) * 10000.0;
    m_maxSpeed = std::max(m_maxSpeed, speed);
    m_lastX = x;
    m_lastY = y;
    m_lastZ = z;
    m_lastTime = now;
}
