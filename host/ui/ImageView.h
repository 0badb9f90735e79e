#pragma once
// An image view: shows an image (from the bundle by name, or made in code) placed by its content mode.
#include "host/graphics/Image.h"
#include "host/ui/View.h"

#include <string_view>

namespace host::ui {

class ImageView : public View {
public:
    ImageView();
    explicit ImageView(const Rect& frame);
    explicit ImageView(ImagePtr image);

    static std::shared_ptr<ImageView> create(const Rect& frame = {}) { return std::make_shared<ImageView>(frame); }

    const ImagePtr& image() const { return m_image; }
    void setImage(ImagePtr image);
    // The bundle's image of that name (none when missing).
    void setImageNamed(std::string_view name);
    const ImagePtr& highlightedImage() const { return m_highlightedImage; }
    void setHighlightedImage(ImagePtr image) { m_highlightedImage = std::move(image); }
    bool isHighlighted() const { return m_highlighted; }
    void setHighlighted(bool highlighted) { m_highlighted = highlighted; }
    // The name the shown image was loaded under ("" for none or an unnamed image).
    std::string imageName() const;

    // Where the image is drawn in the bounds for the content mode.
    Rect imageRect() const;
    static Rect placement(ContentMode mode, const Rect& bounds, Size imageSize);

    Size intrinsicContentSize() const override;
    Size sizeThatFits(Size size) const override;
    void draw(GraphicsContext& context, const Rect& rect) const override;

private:
    ImagePtr m_image;
    ImagePtr m_highlightedImage;
    bool m_highlighted = false;
};

using ImageViewPtr = std::shared_ptr<ImageView>;

} // namespace host::ui
