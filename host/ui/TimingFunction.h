#pragma once
// Pacing of an animation: the platform's named cubic curves, or a spring (damping ratio and initial
// velocity in units of the whole distance per second, as the platform's spring animations take them).
namespace host::ui {

class TimingFunction {
public:
    enum class Name { Linear, EaseIn, EaseOut, EaseInEaseOut, Default };

    TimingFunction() : TimingFunction(Name::Default) {}
    explicit TimingFunction(Name name);
    TimingFunction(double c1x, double c1y, double c2x, double c2y);
    static TimingFunction spring(double dampingRatio, double initialVelocity);

    // Progress (0 at the start, 1 at the end; a spring may overshoot) at fraction t of the duration.
    double evaluate(double t, double duration) const;
    bool isSpring() const { return m_spring; }
    double dampingRatio() const { return m_damping; }
    double initialVelocity() const { return m_velocity; }

private:
    double bezier(double t) const;
    double m_c1x = 0.25, m_c1y = 0.1, m_c2x = 0.25, m_c2y = 1;
    bool m_spring = false;
    double m_damping = 1;
    double m_velocity = 0;
};

} // namespace host::ui
