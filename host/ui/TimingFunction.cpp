/*
 * Maps animation progress in 0..1 to an eased value, through either a cubic Bézier with ends fixed
 * at (0,0) and (1,1) or a damped spring. The named curves and spring are built on the
 * four-control-point constructor.
 */
#include "host/ui/TimingFunction.h"

#include <algorithm>
#include <cmath>

namespace host::ui {

TimingFunction::TimingFunction(Name name)
{
    switch (name) {
    case Name::Linear: *this = TimingFunction(0, 0, 1, 1); break;
    case Name::EaseIn: *this = TimingFunction(0.42, 0, 1, 1); break;
    case Name::EaseOut: *this = TimingFunction(0, 0, 0.58, 1); break;
    case Name::EaseInEaseOut: *this = TimingFunction(0.42, 0, 0.58, 1); break;
    case Name::Default: *this = TimingFunction(0.25, 0.1, 0.25, 1); break;
    }
}

TimingFunction::TimingFunction(double c1x, double c1y, double c2x, double c2y)
    : m_c1x(c1x), m_c1y(c1y), m_c2x(c2x), m_c2y(c2y)
{
}

TimingFunction TimingFunction::spring(double dampingRatio, double initialVelocity)
{
    TimingFunction f(Name::Linear);
    f.m_spring = true;
    // Damping stays between 0.01 and 10 so omega below never divides by zero.
    f.m_damping = std::clamp(dampingRatio, 0.01, 10.0);
    f.m_velocity = initialVelocity;
    return f;
}

double TimingFunction::bezier(double x) const
{
    // Solve x(s) = x for the curve parameter s by bisection, then read y(s).
    auto coord = [](double s, double a, double b) {
        double u = 1 - s;
        return 3 * u * u * s * a + 3 * u * s * s * b + s * s * s;
    };
    // Bisection relies on x(s) rising with s, which holds for x controls in 0..1; EaseInEaseOut at
    // x = 0.5 hits s = 0.5 at once and returns 0.5.
    double lo = 0, hi = 1, s = x;
    for (int i = 0; i < 60; ++i) {
        s = (lo + hi) / 2;
        double v = coord(s, m_c1x, m_c2x);
        if (std::abs(v - x) < 1e-9)
            break;
        if (v < x)
            lo = s;
        else
            hi = s;
    }
    return coord(s, m_c1y, m_c2y);
}

double TimingFunction::evaluate(double t, double duration) const
{
    if (t <= 0)
        return 0;
    if (t >= 1)
        return 1;
    if (!m_spring)
        return bezier(t);
    // A damped spring that settles (to within 0.1 %) at the end of the duration.
    double T = duration > 0 ? duration : 1;
    double time = t * T;
    double zeta = m_damping;
    // omega makes the decay envelope at the end e^-6.9, about 0.001, for any damping, since
    // damping above 1 counts as 1 here.
    double omega = 6.9 / (std::min(zeta, 1.0) * T);
    double v0 = m_velocity; // distance per second, towards the target
    double x0 = -1;         // displacement from the target at the start
    double x;
    if (zeta < 1) {
        double wd = omega * std::sqrt(1 - zeta * zeta);
        x = std::exp(-zeta * omega * time) * (x0 * std::cos(wd * time) + ((zeta * omega * x0 + v0) / wd) * std::sin(wd * time));
    } else {
        // Damping at or above 1 uses the critically damped form.
        x = std::exp(-omega * time) * (x0 + (v0 + omega * x0) * time);
    }
    // The displacement starts at -1, so the value starts at 0 and settles at 1.
    return 1 + x;
}

} // namespace host::ui
