/*
 * Draws the layer's own content, then strokes a 1-point red round-capped oval over it, inside the
 * oval rectangle or, when that is empty, the bounds.
 */
#include "app/sharedui/MarkLayer.h"

#include "host/graphics/GraphicsContext.h"

using namespace host::ui;

void MarkLayer::drawInContext(GraphicsContext& context) const
{
    Layer::drawInContext(context);
    // Saving and restoring the state keeps the red stroke settings from leaking into later drawing
    // in the same context.
    context.saveState();
    context.setStrokeColor(Color::red());
    context.setLineWidth(1);
    context.setLineCap(LineCap::Round);
    context.setLineJoin(LineJoin::Round);
    context.strokeEllipse(m_ovalRect.isEmpty() ? bounds() : m_ovalRect);
    context.restoreState();
}
