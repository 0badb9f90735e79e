/*
 * Computes an animation's timing: its total running time, and where its curve stands at any
 * elapsed time after repeats, autoreversal and the timing function.
 */
#include "host/ui/Animation.h"

#include <cmath>

namespace host::ui {

double Animation::activeDuration() const
{
    if (repeatsForever())
        return std::numeric_limits<double>::infinity();
    // A repeatCount of 0 means one cycle; fractional counts give a partial last cycle.
    double cycles = repeatCount > 0 ? repeatCount : 1;
    return duration * cycles * (autoreverses ? 2 : 1);
}

double Animation::progressAt(double elapsed) const
{
    if (duration <= 0)
        return 1;
    double cycle = duration * (autoreverses ? 2 : 1);
    double active = activeDuration();
    double t;
    if (elapsed >= active) {
        // The end state: where the last cycle stops.
        double cycles = repeatCount > 0 ? repeatCount : 1;
        double frac = cycles - std::floor(cycles);
        // E.g. repeatCount 2.5 with duration 1 and no autoreverse ends at t = 0.5, mid-cycle; a
        // whole count ends at the cycle's end.
        t = frac > 0 ? frac * cycle : cycle;
    } else {
        t = std::fmod(std::max(0.0, elapsed), cycle);
    }
    double local = t / duration;
    // In the reverse half local runs from 1 to 2 and is folded back, e.g. 1.3 becomes 0.7.
    if (autoreverses && local > 1)
        local = 2 - local;
    local = std::clamp(local, 0.0, 1.0);
    return timingFunction.evaluate(local, duration);
}

} // namespace host::ui
