#pragma once
// A pan: a finger moving more than 10 points begins it; translation and velocity follow the finger
// (translation measured from where the finger went down).
#include "host/ui/GestureRecognizer.h"

namespace host::ui {

class PanGestureRecognizer : public GestureRecognizer {
public:
    using GestureRecognizer::GestureRecognizer;

    static constexpr double kHysteresis = 10;

    int minimumNumberOfTouches() const { return m_min; }
    void setMinimumNumberOfTouches(int n) { m_min = std::max(1, n); }
    int maximumNumberOfTouches() const { return m_max; }
    void setMaximumNumberOfTouches(int n) { m_max = std::max(1, n); }

    // In view's coordinate space (the window's when null).
    Point translation(const View* inView) const;
    void setTranslation(Point translation, const View* inView);
    // Points per second.
    Point velocity(const View* inView) const;

    void touchesBegan(const TouchSet& touches, const Event& event) override;
    void touchesMoved(const TouchSet& touches, const Event& event) override;
    void touchesEnded(const TouchSet& touches, const Event& event) override;
    void reset() override;

protected:
    // Whether movement of delta (from the start) may begin the pan; edge pans and scroll views refine it.
    virtual bool shouldBeginWithMovement(Point start, Point delta) const { return true; }
    Point startLocation() const { return m_start; }

private:
    Point current() const;
    int m_min = 1;
    int m_max = 1000;
    int m_down = 0;
    Point m_start;       // window coordinates
    Point m_origin;      // translation origin in window coordinates
    Point m_last;
    double m_lastTime = 0;
    Point m_velocity;
};

} // namespace host::ui
