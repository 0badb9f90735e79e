/*
 * Gives a system button green background pictures stretched to its size with fixed caps.
 * applyBackgrounds stretches the normal and highlighted pictures and records the size it used, and
 * layoutSubviews redoes this only when the bounds size has changed.
 */
#include "app/sharedui/RoundedButton.h"

#include "app/sharedui/ColorfulImage.h"
#include "host/graphics/GraphicsContext.h"

#include <algorithm>

using namespace host::ui;

RoundedButton::RoundedButton() : Button(ButtonType::System)
{
    setTitleColor(Color::black(), ControlStates::Normal);
    setTitleColor(Color::red(), ControlStates::Highlighted);
    // Bounds may still be empty here. In that case the unstretched pictures are set, and the first
    // layout with a real size stretches them.
    applyBackgrounds();
}

std::shared_ptr<RoundedButton> RoundedButton::initRoundedButton() { return std::make_shared<RoundedButton>(); }

void RoundedButton::layoutSubviews()
{
    if (bounds().size != m_stretchedFor)
        applyBackgrounds();
    Button::layoutSubviews();
}

void RoundedButton::applyBackgrounds()
{
    m_stretchedFor = bounds().size;
    auto stretch = [&](const char* name) -> ImagePtr {
        auto source = ColorfulImage::kvbBundleImageNamed(name);
        if (!source || bounds().size.isEmpty())
            return source;
        return std::make_shared<Image>(stretchedImage(*source, kCapInsets, bounds().size));
    };
    setBackgroundImage(stretch("greenButton.png"), ControlStates::Normal);
    setBackgroundImage(stretch("greenButtonHighlight.png"), ControlStates::Highlighted);
}

Image RoundedButton::stretchedImage(const Image& image, const EdgeInsets& caps, Size size)
{
    const double w = image.pointWidth();
    const double h = image.pointHeight();
    // Caps never exceed the source or the target.
    double fx = std::min({1.0, size.width / std::max(caps.horizontal(), 1e-9), w / std::max(caps.horizontal(), 1e-9)});
    double fy = std::min({1.0, size.height / std::max(caps.vertical(), 1e-9), h / std::max(caps.vertical(), 1e-9)});
    const double left = caps.left * fx, right = caps.right * fx, top = caps.top * fy, bottom = caps.bottom * fy;

    ImageContext canvas(size, image.scale());
    auto& cg = canvas.context();
    // These are the grid lines in source and target: the corners keep their size, and the edges
    // and middle take what remains.
    const double srcX[4] = {0, left, w - right, w};
    const double srcY[4] = {0, top, h - bottom, h};
    const double dstX[4] = {0, left, size.width - right, size.width};
    const double dstY[4] = {0, top, size.height - bottom, size.height};
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            double sw = srcX[col + 1] - srcX[col], sh = srcY[row + 1] - srcY[row];
            double dw = dstX[col + 1] - dstX[col], dh = dstY[row + 1] - dstY[row];
            if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0)
                continue;
            // Draw the whole picture scaled so that this slice lands on its target, clipped to it.
            double sx = dw / sw, sy = dh / sh;
            cg.saveState();
            cg.clipToRect({dstX[col], dstY[row], dw, dh});
            // Maps srcX[col] onto dstX[col]. For a 200-wide source stretched to 300 with 76-point
            // caps, the middle slice 76..124 lands on 76..224, so sx is 148/48.
            cg.drawImage(image, {dstX[col] - srcX[col] * sx, dstY[row] - srcY[row] * sy, w * sx, h * sy});
            cg.restoreState();
        }
    }
    return canvas.image();
}
