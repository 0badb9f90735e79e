/*
 * Checks pixels rendered from the view tree: backgrounds, corner radius and borders, clipping,
 * alpha and hiding, partial shape strokes, gradients, text, shadows, and screenshots written to
 * PNG files. Each test adds views to the white root view, renders it at scale 1 so that pixel
 * coordinates equal point coordinates, and samples single pixels or counts dark ones. The
 * screenshot test renders at the screen's scale instead and round-trips the pictures through
 * files.
 */
#include "UiTestSupport.h"

#include "host/graphics/ImageCodec.h"
#include "host/ui/GradientLayer.h"
#include "host/ui/Label.h"
#include "host/ui/Renderer.h"
#include "host/ui/ShapeLayer.h"
#include "host/ui/testing/Testing.h"

#include <cmath>
#include <fstream>

using namespace host::ui;
namespace uit = host::ui::testing;

namespace {

using Rgba = Image::Rgba;

// Fixture whose render() redraws the whole root view each time, so a test can change a view and
// render again.
class RenderTest : public uitest::UiTest {
protected:
    // Renders the root view at scale 1 so that pixels are points.
    Image render() { return Renderer::renderView(rootView(), 1); }
};

// Per-channel comparison that allows for antialiasing and rounding; the default allows 3 steps out
// of 255 on each of r, g, b and a.
bool near(Rgba a, Rgba b, int tolerance = 3)
{
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance &&
           std::abs(a.a - b.a) <= tolerance;
}

// Reference colours; the root view's background is expected to render as kWhite.
const Rgba kWhite{255, 255, 255, 255};
const Rgba kRed{255, 0, 0, 255};
const Rgba kBlue{0, 0, 255, 255};

TEST_F(RenderTest, BackgroundCornerRadiusAndBorder)
{
    // The card spans 10 to 110 on both axes, with a 20-point radius and a 4-point border.
    auto card = View::create({10, 10, 100, 100});
    card->setBackgroundColor(Color::red());
    card->layer()->setCornerRadius(20);
    card->layer()->setBorderWidth(4);
    card->layer()->setBorderColor(Color::blue());
    rootView().addSubview(card);
    Image img = render();
    // (12, 12) is only 2 points in from the card's corner, which is outside the rounded arc, so
    // the white background shows there.
    EXPECT_TRUE(near(img.pixel(12, 12), kWhite)) << "the corner is cut off";
    EXPECT_TRUE(near(img.pixel(60, 60), kRed));
    // The border fills 10 to 14 inside the card's bounds: 11 is blue, 9 lies outside the card and
    // 20 lies past the border.
    EXPECT_TRUE(near(img.pixel(11, 60), kBlue)) << "the border lies inside the bounds";
    EXPECT_TRUE(near(img.pixel(9, 60), kWhite));
    EXPECT_TRUE(near(img.pixel(20, 60), kRed));
}

TEST_F(RenderTest, ClippingHidingAndAlpha)
{
    // The child spans 25 to 75 and extends past its 50-point parent, so (60, 60) shows the child
    // only while the parent does not clip.
    auto parent = View::create({0, 0, 50, 50});
    rootView().addSubview(parent);
    auto child = View::create({25, 25, 50, 50});
    child->setBackgroundColor(Color::blue());
    parent->addSubview(child);
    EXPECT_TRUE(near(render().pixel(60, 60), kBlue)) << "not clipped by default";
    parent->setClipsToBounds(true);
    EXPECT_TRUE(near(render().pixel(60, 60), kWhite));
    EXPECT_TRUE(near(render().pixel(40, 40), kBlue));
    // Half-transparent blue over white gives about (127, 127, 255).
    child->setAlpha(0.5);
    EXPECT_TRUE(near(render().pixel(40, 40), {127, 127, 255, 255}, 2));
    child->setHidden(true);
    EXPECT_TRUE(near(render().pixel(40, 40), kWhite));
}

TEST_F(RenderTest, ShapeLayerStrokesOnlyBetweenStartAndEnd)
{
    auto holder = View::create({0, 0, 200, 200});
    rootView().addSubview(holder);
    auto ring = ShapeLayer::create();
    // From the left (angle pi) clockwise: the first half runs over the top to the right.
    ring->setPath(BezierPath::arc({100, 100}, 60, M_PI, 3 * M_PI, true));
    ring->setFillColor(std::nullopt);
    ring->setStrokeColor(Color::red());
    ring->setLineWidth(6);
    // Half the arc runs from the left over the top, so the top point at y 40 is stroked while the
    // bottom point at y 160 stays white until the end is raised to 1.
    ring->setStrokeEnd(0.5);
    holder->layer()->addSublayer(ring);
    Image img = render();
    EXPECT_TRUE(near(img.pixel(100, 40), kRed)) << "top of the ring";
    EXPECT_TRUE(near(img.pixel(100, 160), kWhite)) << "bottom not yet";
    ring->setStrokeEnd(1);
    EXPECT_TRUE(near(render().pixel(100, 160), kRed));
}

TEST_F(RenderTest, GradientsRunFromStartToEnd)
{
    auto g = GradientLayer::create();
    g->setColors({Color::red(), Color::blue()});
    g->setFrame({0, 0, 100, 200});
    rootView().layer()->addSublayer(g);
    Image img = render();
    // Without set start and end points the gradient runs top to bottom, from red at row 1, through
    // a near-even mix at row 100, to blue at row 198.
    auto top = img.pixel(50, 1), middle = img.pixel(50, 100), bottom = img.pixel(50, 198);
    EXPECT_GT(top.r, 250);
    EXPECT_LT(bottom.r, 5);
    EXPECT_NEAR(middle.r, 128, 3);
    EXPECT_NEAR(middle.b, 127, 3);
}

TEST_F(RenderTest, TextAndShadowsLeaveInk)
{
    auto label = Label::create({20, 300, 300, 40});
    label->setText("检测中");
    label->setFont(Font::named("PingFangSC-Semibold", 30));
    rootView().addSubview(label);
    auto card = View::create({100, 100, 100, 100});
    card->setBackgroundColor(Color::white());
    card->layer()->setShadowOpacity(1);
    card->layer()->setShadowRadius(10);
    card->layer()->setShadowOffset({0, 0});
    card->layer()->setShadowColor(Color(0, 0, 0, 0.2));
    rootView().addSubview(card);
    Image img = render();
    // Counts pixels with red below 100 inside the label's 300 by 40 box; more than 200 of them
    // show that the glyphs were drawn.
    int dark = 0;
    for (int y = 300; y < 340; ++y)
        for (int x = 20; x < 320; ++x)
            if (img.pixel(x, y).r < 100)
                ++dark;
    EXPECT_GT(dark, 200) << "the glyphs are drawn";
    // The shadow has zero offset and a 10-point radius, so it darkens 2 points left of the card
    // but neither the card itself nor x 40, which lies far outside the radius.
    EXPECT_LT(img.pixel(98, 150).r, 250) << "the shadow darkens just outside the card";
    EXPECT_EQ(img.pixel(150, 150).r, 255);
    EXPECT_EQ(img.pixel(40, 150).r, 255);
}

TEST_F(RenderTest, ScreenshotsComeOutAsPngFilesAtTheScreenScale)
{
    auto card = View::create({0, 0, 375, 100});
    card->setBackgroundColor(Color::blue());
    rootView().addSubview(card);
    // The 375 by 667 screen at scale 2 gives 750 by 1334 pixels.
    Image shot = uit::screenshot();
    EXPECT_EQ(shot.width(), 750);
    EXPECT_EQ(shot.height(), 1334);
    EXPECT_TRUE(near(shot.pixel(10, 10), kBlue));
    auto path = env.container().tmp() / "shot.png";
    ASSERT_TRUE(uit::saveScreenshot(path));
    std::ifstream in(path, std::ios::binary);
    char sig[8] = {};
    in.read(sig, 8);
    // A PNG file begins with one byte and then the letters PNG, so bytes 1 to 3 identify the
    // format.
    EXPECT_EQ(std::string(sig + 1, 3), "PNG");
    auto reread = host::ui::imageFromFile(path);
    ASSERT_TRUE(reread);
    EXPECT_EQ(reread->width(), 750);
    EXPECT_TRUE(near(reread->pixel(10, 10), kBlue));

    // Grey pictures (codes) keep their greys on disk, and a file never lands half-written in place.
    Image gray(4, 1, Image::Format::Gray8);
    // Gray8 uses one byte per pixel, so data()[3] is the fourth pixel of the 4 by 1 image.
    gray.data()[0] = 0;
    gray.data()[3] = 200;
    auto grayPath = env.container().tmp() / "gray.png";
    ASSERT_TRUE(Renderer::writePng(gray, grayPath));
    auto grayBack = host::ui::imageFromFile(grayPath);
    ASSERT_TRUE(grayBack);
    EXPECT_EQ(grayBack->pixel(0, 0), gray.pixel(0, 0));
    EXPECT_EQ(grayBack->pixel(3, 0), gray.pixel(3, 0));
    // Writing into a directory that does not exist must fail and report false.
    EXPECT_FALSE(Renderer::writePng(gray, env.container().tmp() / "no" / "such" / "dir.png"));
}

} // namespace
