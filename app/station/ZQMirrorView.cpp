/*
 * Builds one pattern view per index. Indices 0, 2, 4 and 5 only set a grey, white or black
 * background. Indices 1, 3 and 6 place one image in six square image views laid out in two columns
 * and three rows. Index 6's image is a QR code of the product info; any other index leaves the
 * view empty.
 */
#include "app/station/ZQMirrorView.h"

#include "app/baselib/KelvoStringImageCategory.h"
#include "app/core/Util.h"
#include "app/sharedui/ColorCategory.h"
#include "app/sharedui/ColorfulImage.h"
#include "host/device/Handset.h"
#include "host/foundation/Bundle.h"
#include "host/ui/ImageView.h"
#include "host/ui/Screen.h"

#include <nlohmann/json.hpp>

#include <algorithm>

using namespace host::ui;

ZQMirrorView::ZQMirrorView(const Rect& frame, int index) : View(frame), m_index(index) { build(); }

std::shared_ptr<ZQMirrorView> ZQMirrorView::initWithFrame(const Rect& frame, int index)
{
    return std::make_shared<ZQMirrorView>(frame, index);
}

nlohmann::json ZQMirrorView::productInfo()
{
    return nlohmann::json{{"productId", Util::deIntValueForKey("product_id")},
                          {"os", "iOS"},
                          {"brand", host::device::Handset::current().identity().model},
                          {"model", Util::platformIdentifierString()},
                          {"appVersion", host::Bundle::main().shortVersion()}};
}

std::vector<Rect> ZQMirrorView::gridFrames(double W, double H, double s)
{
    // The gap c scales with width (20 at 375), and t reserves 34 at the bottom when the status bar
    // is taller than 20. The side d is the largest square that fits both directions, capped at
    // 140. For W 375, H 812, s 44: c is 20, d is min(157.5, 218, 140) = 140, x0 is 37.5 and y0 is
    // 176. That gives columns at 37.5 and 197.5 and rows at 176, 336 and 496.
    double c = W * 20 / 375;
    double t = s > 20 ? 34 : 0;
    double d = std::min({(W - 3 * c) / 2, (H - t - s - 4 * c) / 3, 140.0});
    double x0 = (W - 2 * d - c) / 2;
    double y0 = (H - 3 * d - 2 * c) / 2;
    std::vector<Rect> frames;
    for (int i = 0; i < 6; ++i)
        frames.push_back(Rect{x0 + (i % 2) * (c + d), y0 + (i / 2) * (c + d), d, d});
    return frames;
}

void ZQMirrorView::build()
{
    switch (m_index) {
    case 0:
        setBackgroundColor(ColorCategory::zq_colorWithHexString("#808080"));
        return;
    case 2:
        setBackgroundColor(Color::white());
        return;
    case 4:
    case 5:
        setBackgroundColor(Color::black());
        return;
    case 1:
        m_contentImage = ColorfulImage::kvbBundleImageNamed("triangle");
        break;
    case 3:
        m_contentImage = ColorfulImage::kvbBundleImageNamed("round");
        break;
    case 6:
        // Dumped with a two-space indent, so the QR code encodes the pretty-printed JSON text.
        m_contentImage = KelvoStringImageCategory::qrImage(productInfo().dump(2));
        break;
    default:
        return;
    }
    auto& screen = Screen::main();
    for (const auto& frame : gridFrames(screen.width(), screen.height(), screen.statusBarHeight())) {
        auto v = ImageView::create(frame);
        v->setImage(m_contentImage);
        addSubview(v);
        m_imageViews.push_back(v);
    }
}
