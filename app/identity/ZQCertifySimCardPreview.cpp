/*
 * Shows one screenshot full screen in a zoomable scroll view. initWithImage adds the image view as
 * the zoom target and records the picture's proportions, and layoutSubviews sizes the picture from
 * them. show adds the view to the key window and animates it from kStartScale to full size. A tap
 * calls close, which animates it back and removes it.
 */
#include "app/identity/ZQCertifySimCardPreview.h"

#include "host/ui/Application.h"
#include "host/ui/TapGestureRecognizer.h"
#include "host/ui/Window.h"

using namespace host::ui;

ZQCertifySimCardPreview::ZQCertifySimCardPreview() = default;

std::shared_ptr<ZQCertifySimCardPreview> ZQCertifySimCardPreview::initWithImage(ImagePtr image)
{
    auto preview = std::make_shared<ZQCertifySimCardPreview>();
    preview->setBackgroundColor(Color::black());
    // The preview is its own scroll delegate, so its viewForZooming hands the image view to the
    // zooming.
    preview->setScrollDelegate(std::static_pointer_cast<ScrollViewDelegate>(preview));
    preview->setMaximumZoomScale(kMaximumZoomScale);
    auto imageView = std::make_shared<ImageView>(image);
    imageView->setUserInteractionEnabled(false);
    preview->addSubview(imageView);
    preview->m_p = imageView;
    // Height over width: a 100 x 200 point picture gives 2. A null or zero-width image gives 0,
    // which lays the picture out with no height.
    preview->m_ratio = image && image->pointWidth() > 0 ? image->pointHeight() / image->pointWidth() : 0;
    return preview;
}

void ZQCertifySimCardPreview::layoutSubviews()
{
    ScrollView::layoutSubviews();
    auto imageView = m_p.lock();
    // Zooming scales the picture's frame; lay it out only at its own size.
    if (!imageView || zoomScale() != 1.0)
        return;
    // As wide as the preview, as high as the picture's proportions make it, 40 points from the top;
    // the content ends with the picture.
    const double width = bounds().width();
    imageView->setFrame(Rect{0, 40, width, width * m_ratio});
    setContentSize(Size{width, 40 + width * m_ratio});
}

void ZQCertifySimCardPreview::show()
{
    Window* window = Application::shared().keyWindow();
    if (!window)
        return;
    setFrame(window->bounds());
    setTransform(AffineTransform::scale(kStartScale, kStartScale));
    window->addSubview(sharedAs<View>());
    std::weak_ptr<ZQCertifySimCardPreview> weak = sharedAs<ZQCertifySimCardPreview>();
    addGestureRecognizer(std::make_shared<TapGestureRecognizer>([weak](GestureRecognizer&) {
        if (auto self = weak.lock())
            self->close();
    }));
    View::animate(kAnimationDuration, [weak] {
        if (auto self = weak.lock())
            self->setTransform(AffineTransform::identity());
    });
}

void ZQCertifySimCardPreview::close()
{
    // The animation closures hold the preview strongly, so it lives until removeFromSuperview runs
    // in the completion.
    auto self = sharedAs<ZQCertifySimCardPreview>();
    View::animate(
        kAnimationDuration, [self] { self->setTransform(AffineTransform::scale(kStartScale, kStartScale)); },
        [self](bool) { self->removeFromSuperview(); });
}
