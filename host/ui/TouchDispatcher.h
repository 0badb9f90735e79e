#pragma once
// Delivery of touches: hit-tests where a finger comes down, feeds the gesture recognizers of that view
// and its ancestors, then the view (through the responder chain), and resolves recognizers against each
// other. One per Application; the simulated handset and ui::testing inject touches through it.
#include "host/graphics/Geometry.h"
#include "host/ui/Touch.h"

#include <map>
#include <memory>
#include <vector>

namespace host::ui {

class GestureRecognizer;
class Window;

struct TouchInput {
    int id = 0;                 // the finger; the same from down to up
    TouchPhase phase = TouchPhase::Began;
    Point location;             // in the window's coordinates
    double force = 0;           // 0 where the screen has no force sensing
};

class TouchDispatcher {
public:
    // Delivers the changes of one moment (a finger going down, moving, lifting, or several at once).
    void dispatch(Window& window, const std::vector<TouchInput>& inputs);
    // Cancels every touch in progress (the system taking over, e.g. an alert window appearing).
    void cancelAll();
    bool hasActiveTouches() const { return !m_active.empty(); }

    // Called by recognizers when their state changes.
    static void recognizerChanged(GestureRecognizer& recognizer);

private:
    struct Active {
        TouchPtr touch;
        bool cancelledForView = false;
        Point start;
        bool moved = false;
    };
    void onRecognized(GestureRecognizer& recognizer);
    void cancelTouchesInViews(GestureRecognizer& recognizer);
    void finishSequenceIfDone();
    static TouchDispatcher* current();

    std::map<int, Active> m_active;
    std::vector<std::weak_ptr<GestureRecognizer>> m_recognizers;
    Event m_event;
    double m_lastTapTime = -1e9;
    Point m_lastTapLocation;
    int m_lastTapCount = 0;
};

} // namespace host::ui
