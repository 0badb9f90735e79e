#pragma once
// One finger on the screen through a touch sequence (the same object from began to ended), and the
// event that carries the touches of one moment.
#include "host/graphics/Geometry.h"

#include <memory>
#include <vector>

namespace host::ui {

class View;
class Window;
class GestureRecognizer;

enum class TouchPhase { Began, Moved, Stationary, Ended, Cancelled };

class Touch {
public:
    TouchPhase phase() const { return m_phase; }
    // Seconds on the main loop's clock.
    double timestamp() const { return m_timestamp; }
    int tapCount() const { return m_tapCount; }
    // Force in the platform's units (1.0 is an average touch); 0 where the screen cannot measure it.
    double force() const { return m_force; }
    double maximumPossibleForce() const { return m_maximumPossibleForce; }
    double majorRadius() const { return 20; }

    // The view the touch began in (hit-tested) and its window.
    View* view() const { return m_view.lock().get(); }
    Window* window() const { return m_window; }

    // Location in a view's coordinates (the window's when view is null).
    Point location(const View* inView) const;
    Point previousLocation(const View* inView) const;
    Point locationInWindow() const { return m_location; }
    Point previousLocationInWindow() const { return m_previous; }

    const std::vector<std::weak_ptr<GestureRecognizer>>& gestureRecognizers() const { return m_recognizers; }

    int identifier() const { return m_id; }

private:
    friend class Application;
    friend class TouchDispatcher;
    int m_id = 0;
    TouchPhase m_phase = TouchPhase::Began;
    double m_timestamp = 0;
    int m_tapCount = 1;
    double m_force = 0;
    double m_maximumPossibleForce = 0;
    std::weak_ptr<View> m_view;
    Window* m_window = nullptr;
    Point m_location;
    Point m_previous;
    std::vector<std::weak_ptr<GestureRecognizer>> m_recognizers;
};

using TouchPtr = std::shared_ptr<Touch>;
using TouchSet = std::vector<TouchPtr>;

class Event {
public:
    const TouchSet& allTouches() const { return m_touches; }
    double timestamp() const { return m_timestamp; }
    TouchSet touchesForView(const View* view) const;

private:
    friend class TouchDispatcher;
    TouchSet m_touches;
    double m_timestamp = 0;
};

} // namespace host::ui
