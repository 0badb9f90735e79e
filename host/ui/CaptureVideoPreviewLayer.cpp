/*
 * Paints a capture session's preview into the layer: a black fill clipped to the bounds, then,
 * when the session has a preview scene, that scene turned to portrait, scaled by the video gravity
 * and centred.
 */
#include "host/ui/CaptureVideoPreviewLayer.h"

#include "host/graphics/GraphicsContext.h"
#include "host/media/CaptureScene.h"

#include <cairo.h>

#include <algorithm>

namespace host::ui {

void CaptureVideoPreviewLayer::drawInContext(GraphicsContext& context) const
{
    cairo_t* cr = context.cairo();
    const Rect b = bounds();
    // Empty or negative bounds draw nothing, not even black.
    if (b.size.width <= 0 || b.size.height <= 0)
        return;
    // The save and restore keep the clip and translation from leaking into later drawing.
    cairo_save(cr);
    cairo_rectangle(cr, b.origin.x, b.origin.y, b.size.width, b.size.height);
    cairo_clip(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_paint(cr);
    auto scene = m_session ? m_session->previewScene() : std::nullopt;
    if (scene) {
        // The sensor's landscape frame, turned to portrait.
        const auto frame = m_session->frameSize();
        // Width and height swap, so a 1920x1080 frame is treated as 1080x1920.
        const double sw = frame.height, sh = frame.width;
        double w = b.size.width, h = b.size.height;
        if (m_gravity != media::VideoGravity::Resize) {
            // Aspect fill takes the larger scale and lets the clip cut the overflow; aspect fit
            // takes the smaller and leaves black bars. For 390x844 bounds and a 1080x1920 source,
            // fill scales by about 0.44 to about 475x844, starting about 42 points left of the
            // bounds.
            const double s = m_gravity == media::VideoGravity::ResizeAspectFill
                                 ? std::max(b.size.width / sw, b.size.height / sh)
                                 : std::min(b.size.width / sw, b.size.height / sh);
            w = sw * s;
            h = sh * s;
        }
        cairo_translate(cr, b.origin.x + (b.size.width - w) / 2, b.origin.y + (b.size.height - h) / 2);
        media::CaptureScene::draw(cr, w, h, *scene);
    }
    cairo_restore(cr);
}

} // namespace host::ui
