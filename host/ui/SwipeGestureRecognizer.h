/*
 * Declares the swipe recognizer: a bit set of permitted directions, a required finger count of at
 * least one, and the distance and time limits that touchesMoved checks.
 */
#pragma once
// A swipe: a quick movement of at least kMinimumDistance points in one of the permitted directions,
// mostly along it.
#include "host/ui/GestureRecognizer.h"

namespace host::ui {

namespace SwipeDirection {
// Each direction is a separate bit, so several can be OR-ed into setDirection and tested with &.
inline constexpr unsigned Right = 1u << 0;
inline constexpr unsigned Left = 1u << 1;
inline constexpr unsigned Up = 1u << 2;
inline constexpr unsigned Down = 1u << 3;
} // namespace SwipeDirection

class SwipeGestureRecognizer : public GestureRecognizer {
public:
    using GestureRecognizer::GestureRecognizer;

    static constexpr double kMinimumDistance = 50;
    // Compared with differences of Event::timestamp, in the same units.
    static constexpr double kMaximumDuration = 0.5;

    unsigned direction() const { return m_direction; }
    void setDirection(unsigned direction) { m_direction = direction; }
    int numberOfTouchesRequired() const { return m_touches; }
    void setNumberOfTouchesRequired(int n) { m_touches = std::max(1, n); }

    void touchesBegan(const TouchSet& touches, const Event& event) override;
    void touchesMoved(const TouchSet& touches, const Event& event) override;
    void touchesEnded(const TouchSet& touches, const Event& event) override;
    void reset() override;

private:
    unsigned m_direction = SwipeDirection::Right;
    int m_touches = 1;
    // The number of fingers currently down; reset sets it back to zero.
    int m_down = 0;
    Point m_start;
    double m_startTime = 0;
};

} // namespace host::ui
