#pragma once
// A pan that starts at an edge of the screen (within kEdgeWidth points) and moves away from it; the
// navigation stack's swipe back is one.
#include "host/ui/PanGestureRecognizer.h"

namespace host::ui {

namespace RectEdge {
inline constexpr unsigned Top = 1u << 0;
inline constexpr unsigned Left = 1u << 1;
inline constexpr unsigned Bottom = 1u << 2;
inline constexpr unsigned Right = 1u << 3;
} // namespace RectEdge

class ScreenEdgePanGestureRecognizer : public PanGestureRecognizer {
public:
    using PanGestureRecognizer::PanGestureRecognizer;
    static constexpr double kEdgeWidth = 20;

    unsigned edges() const { return m_edges; }
    void setEdges(unsigned edges) { m_edges = edges; }

protected:
    bool shouldBeginWithMovement(Point start, Point delta) const override;

private:
    unsigned m_edges = RectEdge::Left;
};

} // namespace host::ui
