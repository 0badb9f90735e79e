/*
 * Draws one image into the rectangle that the content mode gives within the bounds. While
 * highlighted, the highlighted image is used if one is set. Only the plain image sets the
 * intrinsic and fitting sizes; setImage invalidates the intrinsic size and notifies the superview.
 */
#include "host/ui/ImageView.h"

#include "host/graphics/GraphicsContext.h"
#include "host/graphics/ImageCodec.h"

#include <algorithm>

namespace host::ui {

ImageView::ImageView() : ImageView(Rect{}) {}

ImageView::ImageView(const Rect& frame) : View(frame)
{
    setUserInteractionEnabled(false);
    setOpaque(false);
}

ImageView::ImageView(ImagePtr image) : ImageView(Rect{})
{
    setImage(std::move(image));
    // Sizes the view to the image's point size at the origin.
    if (m_image)
        setFrame({0, 0, m_image->pointWidth(), m_image->pointHeight()});
}

void ImageView::setImage(ImagePtr image)
{
    // Setting the same pointer again changes nothing and causes no layout invalidation.
    if (image == m_image)
        return;
    m_image = std::move(image);
    invalidateIntrinsicContentSize();
    if (View* s = superview())
        s->subviewContentDidChange(this);
}

void ImageView::setImageNamed(std::string_view name) { setImage(imageNamed(name)); }

std::string ImageView::imageName() const
{
    const ImagePtr& shown = (m_highlighted && m_highlightedImage) ? m_highlightedImage : m_image;
    return shown ? shown->name() : std::string();
}

Size ImageView::intrinsicContentSize() const
{
    if (!m_image)
        return {kNoIntrinsicMetric, kNoIntrinsicMetric};
    return {m_image->pointWidth(), m_image->pointHeight()};
}

Size ImageView::sizeThatFits(Size) const
{
    // With no image, the current bounds size is reported unchanged.
    if (!m_image)
        return bounds().size;
    return {m_image->pointWidth(), m_image->pointHeight()};
}

Rect ImageView::placement(ContentMode mode, const Rect& b, Size s)
{
    // A zero or negative image size fills the bounds in any mode, which also keeps the scale
    // factors below from dividing by zero.
    if (s.width <= 0 || s.height <= 0)
        return b;
    switch (mode) {
    case ContentMode::ScaleToFill:
    case ContentMode::Redraw:
        return b;
    case ContentMode::ScaleAspectFit:
    case ContentMode::ScaleAspectFill: {
        // A 200×100 image in 100×100 bounds gives fx = 0.5 and fy = 1. Fit takes 0.5, giving
        // 100×50 at y = 25; Fill takes 1, giving 200×100 at x = −50.
        double fx = b.width() / s.width, fy = b.height() / s.height;
        double f = mode == ContentMode::ScaleAspectFit ? std::min(fx, fy) : std::max(fx, fy);
        double w = s.width * f, h = s.height * f;
        return {b.x() + (b.width() - w) / 2, b.y() + (b.height() - h) / 2, w, h};
    }
    default:
        break;
    }
    // The remaining modes draw at natural size. They are centred unless the mode pins an edge or
    // corner, and Center and any unlisted mode stay centred.
    double x = b.x() + (b.width() - s.width) / 2;
    double y = b.y() + (b.height() - s.height) / 2;
    switch (mode) {
    case ContentMode::Top: y = b.y(); break;
    case ContentMode::Bottom: y = b.maxY() - s.height; break;
    case ContentMode::Left: x = b.x(); break;
    case ContentMode::Right: x = b.maxX() - s.width; break;
    case ContentMode::TopLeft: x = b.x(); y = b.y(); break;
    case ContentMode::TopRight: x = b.maxX() - s.width; y = b.y(); break;
    case ContentMode::BottomLeft: x = b.x(); y = b.maxY() - s.height; break;
    case ContentMode::BottomRight: x = b.maxX() - s.width; y = b.maxY() - s.height; break;
    default: break;
    }
    return {x, y, s.width, s.height};
}

Rect ImageView::imageRect() const
{
    const ImagePtr& shown = (m_highlighted && m_highlightedImage) ? m_highlightedImage : m_image;
    if (!shown)
        return {};
    return placement(contentMode(), bounds(), {shown->pointWidth(), shown->pointHeight()});
}

void ImageView::draw(GraphicsContext& gc, const Rect&) const
{
    const ImagePtr& shown = (m_highlighted && m_highlightedImage) ? m_highlightedImage : m_image;
    // An image that holds no picture data draws nothing.
    if (!shown || shown->isNull())
        return;
    gc.drawImage(*shown, imageRect());
}

} // namespace host::ui
