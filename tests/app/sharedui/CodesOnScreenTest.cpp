// A report number shown on a base screen as a QR code and a Code 128 barcode reads back from a
// screenshot, as the site's scanners read it off the phone.
#include "SharedUITestSupport.h"

#include "app/sharedui/ZQBaseViewController.h"
#include "host/graphics/Barcode.h"
#include "host/graphics/QRCode.h"
#include "host/ui/ImageView.h"
#include "host/ui/Renderer.h"
#include "host/ui/Screen.h"
#include "host/ui/testing/Testing.h"
#include "tests/support/BarcodeDecode.h"

using namespace host::ui;
namespace uit = host::ui::testing;

namespace {

using sharedui_test::SharedUITest;
using testsupport::Decoded;

// text must be set before the view loads, because viewDidLoad draws both codes from it.
class CodesScreen : public ZQBaseViewController {
public:
    std::string text;
    void viewDidLoad() override
    {
        ZQBaseViewController::viewDidLoad();
        navTitleLabel()->setText("检测报告");
        const double scale = Screen::main().scale();
        auto qr = QRCode::image(text, QRCode::ErrorCorrection::M, 200, scale);
        // On a 375-point-wide screen, x 87.5 = (375 − 200) / 2 centres the QR code, and x 37.5 =
        // (375 − 300) / 2 centres the barcode.
        auto qrView = ImageView::create({87.5, getNavHeight() + 30, 200, 200});
        qrView->setImage(std::make_shared<Image>(*qr));
        view()->addSubview(qrView);

        // The barcode is drawn at pixel size, 300 × scale by 80 × scale. Setting the scale
        // afterwards makes it show as 300×80 points with one image pixel per screen pixel.
        auto bars = Barcode::code128Image(text, static_cast<int>(300 * scale), static_cast<int>(80 * scale));
        Image barImage = *bars;
        barImage.setScale(scale);
        auto barView = ImageView::create({37.5, getNavHeight() + 280, 300, 80});
        barView->setImage(std::make_shared<Image>(barImage));
        view()->addSubview(barView);
    }
};

class CodesOnScreenTest : public SharedUITest {};

TEST_F(CodesOnScreenTest, QrAndCode128ReadBackFromTheScreenshot)
{
    for (const char* number : {"ZQ20231201000123", "R-7731-0042"}) {
        SCOPED_TRACE(number);
        auto screen = std::make_shared<CodesScreen>();
        screen->text = number;
        auto nav = showInNavigation(screen);
        nav->setNavigationBarHidden(true);
        window->layoutIfNeeded();
        Image shot = uit::screenshot();
        // Setting this environment variable saves the screenshot as a PNG for inspection. It has
        // no effect on the result.
        if (const char* dir = std::getenv("SHAREDUI_RENDER_DIR"))
            Renderer::writePng(shot, std::filesystem::path(dir) / "codes.png");
        auto decoded = testsupport::decodeBarcodes(shot);
        bool qr = false, bars = false;
        for (const auto& d : decoded) {
            qr |= d.type == Decoded::Type::QrCode && d.text == number;
            bars |= d.type == Decoded::Type::Code128 && d.text == number;
        }
        EXPECT_TRUE(qr);
        EXPECT_TRUE(bars);
        // Exactly two codes must be found, so nothing else on the screen may decode as a code.
        EXPECT_EQ(decoded.size(), 2u);
    }
}

} // namespace
