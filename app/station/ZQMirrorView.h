#pragma once
// One of the seven full-screen patterns of the mirror check, built at once for its index: flat grey,
// white and black fields, six triangles, six circles, and six QR codes that tell the mirror station
// which product and phone it sees.
#include "host/graphics/Image.h"
#include "host/ui/View.h"

#include <nlohmann/json_fwd.hpp>

#include <memory>
#include <vector>

namespace host::ui {
class ImageView;
}

class ZQMirrorView : public host::ui::View {
public:
    static constexpr int kPatternCount = 7;

    ZQMirrorView(const host::ui::Rect& frame, int index);
    static std::shared_ptr<ZQMirrorView> initWithFrame(const host::ui::Rect& frame, int index);

    int index() const { return m_index; }
    // The image of the grids (patterns 1, 3 and 6); null for the flat fields.
    const host::ui::ImagePtr& contentImage() const { return m_contentImage; }
    const std::vector<std::shared_ptr<host::ui::ImageView>>& imageViews() const { return m_imageViews; }

    // The product information pattern 6 carries: productId, os, brand, model, appVersion.
    static nlohmann::json productInfo();
    // The grid of six equal squares on a screen of that size and status-bar height.
    static std::vector<host::ui::Rect> gridFrames(double width, double height, double statusBar);

private:
    void build();
    int m_index;
    host::ui::ImagePtr m_contentImage;
    std::vector<std::shared_ptr<host::ui::ImageView>> m_imageViews;
};
