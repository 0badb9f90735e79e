/*
 * Ramps the screen brightness in timed steps on the main queue. graduallySetBrightness cancels any
 * ramp under way, computes the step count from the current brightness and starts a chain of
 * runStep calls. Each step schedules the next one. All steps carry the generation at which they
 * started, and cancelAll bumps it, so steps already queued return without acting.
 */
#include "app/station/ZQBrightnessRamp.h"

#include "host/device/Handset.h"
#include "host/foundation/DispatchQueue.h"
#include "host/foundation/Log.h"

#include <algorithm>
#include <cmath>

std::shared_ptr<ZQBrightnessRamp> ZQBrightnessRamp::create() { return std::shared_ptr<ZQBrightnessRamp>(new ZQBrightnessRamp()); }

void ZQBrightnessRamp::cancelAll()
{
    ++m_generation;
    m_remaining = 0;
}

void ZQBrightnessRamp::graduallySetBrightness(double target, std::function<void()> completeBlock)
{
    cancelAll();
    // A NaN or infinite target becomes 0 before clamping, since std::clamp would pass NaN through.
    if (!std::isfinite(target))
        target = 0;
    target = std::clamp(target, 0.0, 1.0);
    double start = host::device::Handset::current().brightness();
    // A hair of tolerance: 0.5 to 1.0 is 50 steps, not 49 because of binary fractions.
    int count = static_cast<int>(std::floor(std::fabs(target - start) / kStep + 1e-9));
    if (count == 0) {
        LOG_INFO("调节亮度结束，当前亮度：{:f}", start);
        if (completeBlock)
            completeBlock();
        return;
    }
    m_remaining = count;
    double step = target > start ? kStep : -kStep;
    // The completion is boxed in a shared_ptr, so every chained step shares one copy instead of
    // copying the function each time.
    runStep(m_generation, 1, count, start, step, std::make_shared<std::function<void()>>(std::move(completeBlock)));
}

void ZQBrightnessRamp::runStep(std::uint64_t generation, int index, int count, double start, double step,
                               std::shared_ptr<std::function<void()>> completeBlock)
{
    // Each pending step holds the ramp strongly, so the ramp outlives its owner until the chain
    // ends.
    auto self = shared_from_this();
    host::DispatchQueue::main().after(host::Seconds(1.0 / kStepsPerSecond), [self, generation, index, count, start, step, completeBlock] {
        if (self->m_generation != generation)
            return;
        auto& handset = host::device::Handset::current();
        // Each brightness is computed from start rather than from the current brightness, so
        // rounding does not accumulate across steps.
        handset.setBrightness(start + index * step);
        // Reaches 0 on the last step, which makes isRunning false before the completion runs.
        self->m_remaining = count - index;
        if (index < count) {
            self->runStep(generation, index + 1, count, start, step, completeBlock);
            return;
        }
        LOG_INFO("调节亮度结束，当前亮度：{:.2f}", handset.brightness());
        if (*completeBlock)
            (*completeBlock)();
    });
}
