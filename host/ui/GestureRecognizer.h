#pragma once
// Gesture recognizers: attached to a view, they see the touches that begin in it (or its subviews)
// before the views do, move through the platform's states, and call their actions. A recognizer that
// recognizes cancels the touches in the view (unless told otherwise) and makes the other recognizers
// that were watching the same touches fail.
#include "host/graphics/Geometry.h"
#include "host/ui/Touch.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace host::ui {

class View;

enum class GestureState { Possible, Began, Changed, Ended, Cancelled, Failed };

class GestureRecognizer : public std::enable_shared_from_this<GestureRecognizer> {
public:
    using Action = std::function<void(GestureRecognizer&)>;

    explicit GestureRecognizer(Action action = {});
    virtual ~GestureRecognizer();

    void addTarget(Action action);
    void removeAllTargets() { m_actions.clear(); }

    GestureState state() const { return m_state; }
    View* view() const { return m_view; }
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    bool cancelsTouchesInView() const { return m_cancelsTouchesInView; }
    void setCancelsTouchesInView(bool value) { m_cancelsTouchesInView = value; }

    // Centroid of the touches (in view's coordinates; the window's for null).
    Point location(const View* inView) const;
    Point locationOfTouch(std::size_t index, const View* inView) const;
    std::size_t numberOfTouches() const { return m_touches.size(); }

    // Delegate questions as hooks (absent: yes, yes, no).
    std::function<bool(GestureRecognizer&)> shouldBegin;
    std::function<bool(GestureRecognizer&, const Touch&)> shouldReceiveTouch;
    std::function<bool(GestureRecognizer&, GestureRecognizer& other)> shouldRecognizeSimultaneously;

    // Fed by the touch dispatch.
    virtual void touchesBegan(const TouchSet& touches, const Event& event);
    virtual void touchesMoved(const TouchSet& touches, const Event& event);
    virtual void touchesEnded(const TouchSet& touches, const Event& event);
    virtual void touchesCancelled(const TouchSet& touches, const Event& event);
    // Back to Possible after a touch sequence (or when removed).
    virtual void reset();

    // Whether this kind of recognizer takes precedence over a control's own tracking (single taps do not).
    virtual bool yieldsToControls() const { return false; }

    // This recognizer recognizes only once other has failed (a single tap that waits for a triple tap
    // on the same view). Held weakly.
    void requireGestureRecognizerToFail(const std::shared_ptr<GestureRecognizer>& other) { m_requiredToFail = other; }
    std::shared_ptr<GestureRecognizer> requiredToFail() const { return m_requiredToFail.lock(); }
    // How often this recognizer has recognized (Began or Ended) in its life.
    std::uint64_t recognitionCount() const { return m_recognitions; }

protected:
    // Moves to a state; Began, Changed, Ended and Cancelled call the actions.
    void setState(GestureState state);
    const TouchSet& trackedTouches() const { return m_touches; }
    void fail() { setState(GestureState::Failed); }

private:
    friend class View;
    friend class TouchDispatcher;
    void addTouches(const TouchSet& touches);
    void removeTouches(const TouchSet& touches);

    std::vector<Action> m_actions;
    GestureState m_state = GestureState::Possible;
    View* m_view = nullptr;
    bool m_enabled = true;
    bool m_cancelsTouchesInView = true;
    TouchSet m_touches;
    std::weak_ptr<GestureRecognizer> m_requiredToFail;
    std::uint64_t m_recognitions = 0;
};

using GestureRecognizerPtr = std::shared_ptr<GestureRecognizer>;

} // namespace host::ui
