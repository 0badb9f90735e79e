#include "app/identity/ZQCertifyScreenshotItemCell.h"

#include "app/baselib/KelvoImageCategory.h"
#include "host/graphics/ImageCodec.h"

#include <algorithm>

using namespace host::ui;

ZQCertifyScreenshotItemCell::ZQCertifyScreenshotItemCell(std::string className, Size previewBox)
    : ZQCertifyItemCell(std::move(className), "certify.preview"), m_previewBox(previewBox)
{
}

double ZQCertifyScreenshotItemCell::rowsWidth(double panelWidth) const
{
    return std::max(0.0, panelWidth - m_previewBox.width - 15);
}

Rect ZQCertifyScreenshotItemCell::buttonFrame(const Rect& panel) const
{
    return Rect{panel.width() - m_previewBox.width - 15, (panel.height() - m_previewBox.height) / 2, m_previewBox.width,
                m_previewBox.height};
}

void ZQCertifyScreenshotItemCell::bindScreenshot(const std::optional<std::string>& path)
{
    // A missing file or one that is not an image leaves the row without a picture: the placeholder
    // shows and a tap previews nothing.
    m_image = path ? imageFromFile(*path) : nullptr;
    ImagePtr shown = KelvoImageCategory::imageNamedInBundleForClass("preview_holder", reuseIdentifier());
    if (m_image && m_image->width() > 0 && m_image->height() > 0) {
        // The same picture at a scale that fits the button's box.
        const double scale = std::max(m_image->width() / m_previewBox.width, m_image->height() / m_previewBox.height);
        shown = imageFromFile(*path, std::max(scale, 1e-3));
    }
    if (auto* button = preview()) {
        // The button keeps the picture within its box; a placeholder larger than the box keeps its
        // proportions there as the screenshot does.
        button->imageView()->setContentMode(ContentMode::ScaleAspectFit);
        button->setImage(shown);
    }
}

void ZQCertifyScreenshotItemCell::previewBtnClick()
{
    if (m_previewBlock)
        m_previewBlock(m_image);
}
