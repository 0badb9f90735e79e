#pragma once
// Moves the screen brightness to a level in steps of 0.01, one step every 1/180 s on the main run
// loop, the way the pages that a station camera reads do. A new ramp cancels the steps of the one
// under way that have not run (and its completion). Steps keep the ramp alive, so a page that goes
// away still gets its brightness put back.
#include "host/foundation/Clock.h"

#include <cstdint>
#include <functional>
#include <memory>

class ZQBrightnessRamp : public std::enable_shared_from_this<ZQBrightnessRamp> {
public:
    static constexpr double kStep = 0.01;
    static constexpr double kStepsPerSecond = 180.0;

    static std::shared_ptr<ZQBrightnessRamp> create();

    // Ramps to target (clamped to 0..1); completion runs when the last step has set the brightness,
    // at once when no step is needed. The last step may stop up to 0.01 short of the target.
    void graduallySetBrightness(double target, std::function<void()> completeBlock = {});
    void cancelAll();
    // Whether steps are still to run.
    bool isRunning() const { return m_remaining > 0; }

private:
    ZQBrightnessRamp() = default;
    void runStep(std::uint64_t generation, int index, int count, double start, double step,
                 std::shared_ptr<std::function<void()>> completeBlock);

    std::uint64_t m_generation = 0;
    int m_remaining = 0;
};
