#pragma once
// A certify row whose button is the record's screenshot (the SIM and touch pages): the picture scaled
// into a box at the panel's right, centred in height, the rows beside it; a tap hands the picture (or
// nothing, when its file did not decode) to the page's preview block.
#include "app/identity/ZQCertifyItemCell.h"
#include "host/graphics/Image.h"

#include <functional>
#include <optional>
#include <string>

class ZQCertifyScreenshotItemCell : public ZQCertifyItemCell {
public:
    using PreviewBlock = std::function<void(const host::ui::ImagePtr& image)>;

    void previewBtnClick();

    host::ui::Button* preview() const { return button(); }
    // The screenshot the row holds (nothing when its file did not decode).
    const host::ui::ImagePtr& image() const { return m_image; }
    void setPreviewBlock(PreviewBlock block) { m_previewBlock = std::move(block); }

protected:
    // previewBox: the size of the screenshot's button.
    ZQCertifyScreenshotItemCell(std::string className, host::ui::Size previewBox);

    // Shows the screenshot at `path` in the button, or the placeholder when there is none.
    void bindScreenshot(const std::optional<std::string>& path);

    void buttonClicked() override { previewBtnClick(); }
    double rowsWidth(double panelWidth) const override;
    host::ui::Rect buttonFrame(const host::ui::Rect& panel) const override;

private:
    host::ui::Size m_previewBox;
    host::ui::ImagePtr m_image;
    PreviewBlock m_previewBlock;
};
