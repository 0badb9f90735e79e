#pragma once
// The full-screen look at a certify screenshot: the picture across the window's width on black,
// zoomable up to 1.5 times; it grows out of the middle when shown and shrinks away on a tap.
#include "host/graphics/Image.h"
#include "host/ui/ImageView.h"
#include "host/ui/ScrollView.h"

#include <memory>

class ZQCertifySimCardPreview : public host::ui::ScrollView, public host::ui::ScrollViewDelegate {
public:
    static constexpr double kMaximumZoomScale = 1.5;
    static constexpr double kStartScale = 0.3;
    static constexpr double kAnimationDuration = 0.3;

    // initWithImage:
    static std::shared_ptr<ZQCertifySimCardPreview> initWithImage(host::ui::ImagePtr image);
    ZQCertifySimCardPreview();

    // Fills the application's window, growing from a third of its size.
    void show();
    // Shrinks back and takes itself away.
    void close();

    host::ui::ImageView* p() const { return m_p.lock().get(); }
    host::ui::View* viewForZooming(host::ui::ScrollView&) override { return p(); }

    void layoutSubviews() override;

private:
    std::weak_ptr<host::ui::ImageView> m_p;
    double m_ratio = 0;
};
