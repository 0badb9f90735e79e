#pragma once
// A long press: fingers held down for minimumPressDuration (on the run loop's clock) without moving
// more than allowableMovement; then Began, Changed while moving, Ended on lifting.
#include "host/foundation/RunLoop.h"
#include "host/ui/GestureRecognizer.h"

namespace host::ui {

class LongPressGestureRecognizer : public GestureRecognizer {
public:
    using GestureRecognizer::GestureRecognizer;
    ~LongPressGestureRecognizer() override;

    double minimumPressDuration() const { return m_duration; }
    void setMinimumPressDuration(double seconds) { m_duration = seconds; }
    double allowableMovement() const { return m_movement; }
    void setAllowableMovement(double points) { m_movement = points; }
    int numberOfTouchesRequired() const { return m_touches; }
    void setNumberOfTouchesRequired(int touches) { m_touches = std::max(1, touches); }

    void touchesBegan(const TouchSet& touches, const Event& event) override;
    void touchesMoved(const TouchSet& touches, const Event& event) override;
    void touchesEnded(const TouchSet& touches, const Event& event) override;
    void touchesCancelled(const TouchSet& touches, const Event& event) override;
    void reset() override;

private:
    void cancelTimer();
    double m_duration = 0.5;
    double m_movement = 10;
    int m_touches = 1;
    int m_down = 0;
    Point m_start;
    host::RunLoop::TaskId m_timer = 0;
};

} // namespace host::ui
