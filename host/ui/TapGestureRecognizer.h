#pragma once
// A tap: the required number of fingers touch and lift within allowable movement, the required number
// of times in a row (the touch's tap count).
#include "host/ui/GestureRecognizer.h"

namespace host::ui {

class TapGestureRecognizer : public GestureRecognizer {
public:
    using GestureRecognizer::GestureRecognizer;

    int numberOfTapsRequired() const { return m_taps; }
    void setNumberOfTapsRequired(int taps) { m_taps = std::max(1, taps); }
    int numberOfTouchesRequired() const { return m_touches; }
    void setNumberOfTouchesRequired(int touches) { m_touches = std::max(1, touches); }

    static constexpr double kAllowableMovement = 10;

    void touchesBegan(const TouchSet& touches, const Event& event) override;
    void touchesMoved(const TouchSet& touches, const Event& event) override;
    void touchesEnded(const TouchSet& touches, const Event& event) override;
    void reset() override;
    // A plain single tap leaves a control's own tap handling alone.
    bool yieldsToControls() const override { return m_taps == 1 && m_touches == 1; }

private:
    int m_taps = 1;
    int m_touches = 1;
    int m_maxDown = 0;
    int m_down = 0;
    Point m_start;
};

} // namespace host::ui
