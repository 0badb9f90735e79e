/*
 * Decides whether an edge pan may begin: the first movement must start within kEdgeWidth of an
 * enabled edge of the window's bounds and head mostly away from that edge.
 */
#include "host/ui/ScreenEdgePanGestureRecognizer.h"

#include "host/ui/View.h"
#include "host/ui/Window.h"

#include <cmath>

namespace host::ui {

bool ScreenEdgePanGestureRecognizer::shouldBeginWithMovement(Point start, Point delta) const
{
    // Without a view inside a window there is no screen rectangle, so the gesture never begins.
    Rect screen = view() && view()->window() ? view()->window()->bounds() : Rect{};
    if (screen.isEmpty())
        return false;
    // Equal components count as horizontal: a start at x = 10 moving (+5, +5) begins a Left pan.
    bool horizontal = std::abs(delta.x) >= std::abs(delta.y);
    if ((m_edges & RectEdge::Left) && start.x <= kEdgeWidth && horizontal && delta.x > 0)
        return true;
    if ((m_edges & RectEdge::Right) && start.x >= screen.maxX() - kEdgeWidth && horizontal && delta.x < 0)
        return true;
    if ((m_edges & RectEdge::Top) && start.y <= kEdgeWidth && !horizontal && delta.y > 0)
        return true;
    if ((m_edges & RectEdge::Bottom) && start.y >= screen.maxY() - kEdgeWidth && !horizontal && delta.y < 0)
        return true;
    return false;
}

} // namespace host::ui
