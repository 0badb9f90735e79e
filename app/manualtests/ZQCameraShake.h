#pragma once
// The shake meter of the front camera's station videos: the largest rate of change of the
// accelerometer (g per millisecond, times 10,000) between accepted samples since it was made or last
// started. Samples closer than 33 ms to the previous accepted one do not count. Main thread; samples
// arrive on the main queue.
#include "host/foundation/Signal.h"

#include <cstdint>

class ZQCameraShake {
public:
    ZQCameraShake() { start(); }

    // Starts measuring (again): the next sample only sets the reference. maxSpeed is kept.
    void start();
    // Stops measuring and forgets the largest rate.
    void stop();
    double maxSpeed() const { return m_maxSpeed; }
    // One accelerometer sample in g (the motion updates call this; tests may too).
    void sample(double x, double y, double z);

    double lastX() const { return m_lastX; }
    std::int64_t lastTime() const { return m_lastTime; }

private:
    double m_lastX = 0, m_lastY = 0, m_lastZ = 0;
    std::int64_t m_lastTime = 0;
    double m_maxSpeed = 0;
    host::Disposable m_updates;
};
