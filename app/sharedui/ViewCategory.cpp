/*
 * Static helpers on views: pictures of a view rendered through the host renderer, frame setters
 * that change one part of the frame and keep the rest, and a walk up the responder chain to the
 * owning controller. The table-view picture temporarily resizes the table to its content, then
 * restores its frame, offset and layer bounds.
 */
#include "app/sharedui/ViewCategory.h"

#include "app/core/SystemSettings.h"
#include "app/core/Util.h"
#include "host/foundation/Log.h"
#include "host/graphics/GraphicsContext.h"
#include "host/graphics/ImageCodec.h"
#include "host/ui/Application.h"
#include "host/ui/Renderer.h"
#include "host/ui/Screen.h"
#include "host/ui/TableView.h"
#include "host/ui/ViewController.h"

#include <cmath>
#include <cstdlib>

using namespace host::ui;

int ViewCategory::systemMajorVersion()
{
    return SystemSettings::systemMajorVersion();
}

Image ViewCategory::imageScreenShot(View& view)
{
    // A plain view renders its layer as laid out, at scale 1, in a canvas of its frame size.
    auto* table = dynamic_cast<TableView*>(&view);
    if (!table) {
        view.layoutIfNeeded();
        Size size = view.frame().size;
        ImageContext canvas(size, 1.0);
        Renderer::renderLayer(canvas.context(), *view.layer());
        return canvas.image();
    }

    // Everything changed below is saved first and put back after rendering.
    Point offset = table->contentOffset();
    LOG_INFO("保存偏移：{:f}-{:f}", offset.x, offset.y);
    const Rect savedFrame = table->frame();
    const Size contentSize = table->contentSize();
    const Rect savedLayerBounds = table->layer()->bounds();
    // On system 13 and later the layer bounds are enlarged as well, and restored afterwards.
    const bool modern = systemMajorVersion() >= 13;

    ImageContext canvas(contentSize, Screen::main().scale(), true);
    if (modern)
        table->layer()->setBounds({savedLayerBounds.origin, {contentSize.width, contentSize.height + 30}});
    // Scrolls to the top and grows the table to its content height plus 30, so every row is laid
    // out before the layer is rendered.
    table->setContentOffset({0, 0});
    table->setFrame({0, 0, contentSize.width, contentSize.height + 30});
    table->layoutIfNeeded();
    Renderer::renderLayer(canvas.context(), *table->layer());
    Image image = canvas.image();

    if (modern)
        table->layer()->setBounds(savedLayerBounds);
    table->setFrame(savedFrame);
    table->setContentOffset(offset);
    table->layoutIfNeeded();
    Point restored = table->contentOffset();
    LOG_INFO("恢复偏移量{:f}-{:f}", restored.x, restored.y);
    return image;
}

Image ViewCategory::zq_screenshot(View& view)
{
    view.layoutIfNeeded();
    double scale = Screen::main().scale();
    Image rendered = Renderer::renderView(view, scale, false);
    // A round trip through JPEG at quality 0.5. If decoding fails, the uncompressed render is
    // returned instead.
    auto jpeg = jpegData(rendered, 0.5);
    if (auto decoded = imageFromData(jpeg, scale))
        return *decoded;
    return rendered;
}

std::optional<Image> ViewCategory::snapshotWithStatusBar(View& view)
{
    if (Application::shared().isStatusBarHidden())
        return std::nullopt;
    return imageScreenShot(view);
}

Image ViewCategory::addImage(const Image& top, const Image& base)
{
    // The canvas takes the base's point size at scale 1, so any part of the top image beyond it is
    // cut off.
    ImageContext canvas({base.pointWidth(), base.pointHeight()}, 1.0);
    canvas.context().drawImage(base, {0, 0, base.pointWidth(), base.pointHeight()});
    canvas.context().drawImage(top, {0, 0, top.pointWidth(), top.pointHeight()});
    return canvas.image();
}

void ViewCategory::setLeft(View& v, double x)
{
    Rect f = v.frame();
    f.origin.x = x;
    v.setFrame(f);
}

void ViewCategory::setTop(View& v, double y)
{
    Rect f = v.frame();
    f.origin.y = y;
    v.setFrame(f);
}

void ViewCategory::setRight(View& v, double right)
{
    Rect f = v.frame();
    // Keeps the width and moves the origin: a width of 100 with right set to 320 gives x 220.
    f.origin.x = right - f.size.width;
    v.setFrame(f);
}

void ViewCategory::setBottom(View& v, double bottom)
{
    Rect f = v.frame();
    f.origin.y = bottom - f.size.height;
    v.setFrame(f);
}

void ViewCategory::setWidth(View& v, double width)
{
    Rect f = v.frame();
    f.size.width = width;
    v.setFrame(f);
}

void ViewCategory::setHeight(View& v, double height)
{
    Rect f = v.frame();
    f.size.height = height;
    v.setFrame(f);
}

void ViewCategory::setSize(View& v, Size size)
{
    Rect f = v.frame();
    f.size = size;
    v.setFrame(f);
}

void ViewCategory::setOrigin(View& v, Point origin)
{
    Rect f = v.frame();
    f.origin = origin;
    v.setFrame(f);
}

void ViewCategory::setCenterX(View& v, double x) { v.setCenter({x, v.center().y}); }
void ViewCategory::setCenterY(View& v, double y) { v.setCenter({v.center().x, y}); }

void ViewCategory::sizeToFitWithinSize(View& v, Size size)
{
    Rect f = v.frame();
    f.size = v.sizeThatFits(size);
    v.setFrame(f);
}

ViewController* ViewCategory::viewController(const View& view)
{
    // Starts at the next responder, so the view itself is never checked.
    for (Responder* r = view.nextResponder(); r; r = r->nextResponder())
        if (auto* controller = dynamic_cast<ViewController*>(r))
            return controller;
    return nullptr;
}
