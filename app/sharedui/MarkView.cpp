/*
 * Keeps a list of rectangles and strokes a red oval inside each one on every redraw.
 */
#include "app/sharedui/MarkView.h"

#include "host/graphics/GraphicsContext.h"

using namespace host::ui;

void MarkView::updateMarkRects(std::vector<Rect> rects)
{
    m_rects = std::move(rects);
    // Without this the new ovals would appear only at the next unrelated redraw.
    setNeedsDisplay();
}

void MarkView::draw(GraphicsContext& context, const Rect&) const
{
    context.saveState();
    context.setStrokeColor(Color::red());
    context.setLineWidth(1);
    context.setLineCap(LineCap::Round);
    context.setLineJoin(LineJoin::Round);
    // An empty list leaves the view blank.
    for (const Rect& r : m_rects)
        context.strokeEllipse(r);
    context.restoreState();
}
