#pragma once
// Helpers on views that screens use everywhere: pictures of a view for test evidence, frame
// accessors, and the screen that owns a view.
#include "host/graphics/Geometry.h"
#include "host/graphics/Image.h"
#include "host/ui/View.h"

#include <optional>

namespace host::ui {
class ViewController;
}

class ViewCategory {
public:
    ViewCategory() = delete;

    // --- pictures ---
    // The view drawn at scale 1 in its frame size; a table view is drawn whole, its content from the
    // top with 30 points below, at the screen's scale (its geometry is put back afterwards).
    static host::ui::Image imageScreenShot(host::ui::View& view);
    // The view at the screen's scale, through JPEG at quality 0.5 (what evidence uploads look like).
    static host::ui::Image zq_screenshot(host::ui::View& view);
    // The view with the status bar drawn over its top; nothing while the status bar is hidden. This
    // platform has no status-bar view to draw, so the picture is the view's own.
    static std::optional<host::ui::Image> snapshotWithStatusBar(host::ui::View& view);
    // The base image (scale 1, its own size) with the top image drawn over it at (0, 0).
    static host::ui::Image addImage(const host::ui::Image& top, const host::ui::Image& base);

    // --- frame ---
    static double left(const host::ui::View& v) { return v.frame().x(); }
    static double top(const host::ui::View& v) { return v.frame().y(); }
    static double right(const host::ui::View& v) { return v.frame().x() + v.frame().width(); }
    static double bottom(const host::ui::View& v) { return v.frame().y() + v.frame().height(); }
    static double centerX(const host::ui::View& v) { return v.center().x; }
    static double centerY(const host::ui::View& v) { return v.center().y; }
    static double width(const host::ui::View& v) { return v.frame().width(); }
    static double height(const host::ui::View& v) { return v.frame().height(); }
    static host::ui::Size size(const host::ui::View& v) { return v.frame().size; }
    static host::ui::Point origin(const host::ui::View& v) { return v.frame().origin; }
    static void setLeft(host::ui::View& v, double x);
    static void setTop(host::ui::View& v, double y);
    static void setRight(host::ui::View& v, double right);
    static void setBottom(host::ui::View& v, double bottom);
    static void setWidth(host::ui::View& v, double width);
    static void setHeight(host::ui::View& v, double height);
    static void setSize(host::ui::View& v, host::ui::Size size);
    static void setOrigin(host::ui::View& v, host::ui::Point origin);
    static void setCenterX(host::ui::View& v, double x);
    static void setCenterY(host::ui::View& v, double y);
    // Keeps the origin; the size becomes what the view reports as fitting within size.
    static void sizeToFitWithinSize(host::ui::View& v, host::ui::Size size);
    static bool visible(const host::ui::View& v) { return !v.isHidden(); }
    static void setVisible(host::ui::View& v, bool visible) { v.setHidden(!visible); }

    // The first view controller along the responder chain after the view; null when there is none.
    static host::ui::ViewController* viewController(const host::ui::View& view);

    // The major system version of the phone (16 for "16.4.1").
    static int systemMajorVersion();
};
