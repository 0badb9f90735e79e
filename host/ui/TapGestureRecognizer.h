#pragma once
// A tap: the required number of fingers touch and lift within allowable movement, the required number
// of times in a row (the touch's tap count).
#include "host/foundation/RunLoop.h"
#include "host/ui/GestureRecognizer.h"

namespace host::ui {

class TapGestureRecognizer : public GestureRecognizer {
public:
    using GestureRecognizer::GestureRecognizer;
    ~TapGestureRecognizer() override;

    // The most time between one tap's lift and the next tap of the same series.
    static constexpr double kMultiTapInterval = 0.35;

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

    // A tap held back for a recognizer that must fail first (see requireGestureRecognizerToFail).
    bool hasPendingTap() const { return m_pending != 0; }

private:
    // A tap that another tap recognizer could still turn into its own series waits until that series
    // can no longer complete: no further tap within the interval. A further tap drops the wait; the
    // other recognizing drops it too.
    bool deferForRequiredFailure(int tapCount);
    void cancelPending();

    RunLoop::TaskId m_pending = 0;
    int m_taps = 1;
    int m_touches = 1;
    int m_maxDown = 0;
    int m_down = 0;
    Point m_start;
};

} // namespace host::ui
