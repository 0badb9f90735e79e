/*
 * Exercises the helper categories that extend host colours, views, labels, images, strings and
 * windows. Each test builds its own views or values on the shared SharedUITest fixture and calls
 * show only when a window is needed. Several tests change process-wide state before measuring,
 * such as the screen size and scale, the wall clock, the user language or status bar visibility.
 * Only the status bar is set back by the test itself. The table screenshot test also captures log
 * output to check the offset that the helper saves and restores.
 */
#include "SharedUITestSupport.h"

#include "app/sharedui/ColorCategory.h"
#include "app/sharedui/ColorfulImage.h"
#include "app/sharedui/LabelCategory.h"
#include "app/sharedui/PopupMenuCategory.h"
#include "app/sharedui/StringCategoryAdditions.h"
#include "app/sharedui/ViewCategory.h"
#include "app/sharedui/WindowCategory.h"
#include "host/foundation/Uuid.h"
#include "host/graphics/TextLayout.h"
#include "host/ui/Label.h"
#include "host/ui/PopupMenu.h"
#include "host/ui/TabBarController.h"
#include "host/ui/TableView.h"
#include "host/ui/TableViewCell.h"

#include <cmath>

using namespace host::ui;

namespace {

using sharedui_test::SharedUITest;
class CategoryTest : public SharedUITest {};

TEST_F(CategoryTest, HexColourTexts)
{
    const Color blue = Color::fromRgb255(0x53, 0x5B, 0xF5);
    struct Case {
        const char* text;
        Color expected;
    };
    // The 0x, 0X, # and 0X# prefixes are stripped and surrounding whitespace is trimmed. Anything
    // other than exactly six digits left, including a doubled #, gives clear. A non-hex character
    // cuts its two-digit pair short: G1 reads as 0 and 1G reads as 1.
    const Case cases[] = {
        {"0x535bf5", blue},
        {"#535BF5", blue},
        {"535BF5", blue},
        {"  535bf5 \n", blue},
        {"0X#535BF5", blue},
        {"0X535BF5", blue},
        {"#FFF", Color::clear()},
        {"12345", Color::clear()},
        {"1234567", Color::clear()},
        {"", Color::clear()},
        {"##535BF5", Color::clear()},
        {"5772FF", Color::fromRgb255(0x57, 0x72, 0xFF)},
        {"G1A2B3", Color::fromRgb255(0, 0xA2, 0xB3)},
        {"1GA2B3", Color::fromRgb255(1, 0xA2, 0xB3)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ColorCategory::zq_colorWithHexString(c.text), c.expected);
    }
    // Unparsable text gives black at the alpha passed in, and valid text keeps its colour at that
    // alpha.
    EXPECT_EQ(ColorCategory::zq_colorWithHexString("not a colour", 0.5), Color(0, 0, 0, 0.5));
    EXPECT_EQ(ColorCategory::zq_colorWithHexString("#535BF5", 0.5), blue.withAlpha(0.5));
}

TEST_F(CategoryTest, FrameAccessors)
{
    auto v = View::create({10, 20, 70, 40});
    // Each edge setter moves the frame and keeps its size. setRight(300) with width 70 gives x
    // 230, and setBottom(100) with height 40 gives y 60.
    ViewCategory::setRight(*v, 300);
    EXPECT_EQ(v->frame(), Rect(230, 20, 70, 40));
    ViewCategory::setBottom(*v, 100);
    EXPECT_EQ(v->frame(), Rect(230, 60, 70, 40));
    // The centre is set to 50 with width 70, so x = 50 − 35 = 15. setWidth keeps x, so right = 15
    // + 10 = 25, and bottom = 1 + 40 = 41.
    ViewCategory::setCenterX(*v, 50);
    EXPECT_EQ(v->frame(), Rect(15, 60, 70, 40));
    ViewCategory::setWidth(*v, 10);
    ViewCategory::setTop(*v, 1);
    EXPECT_EQ(v->frame(), Rect(15, 1, 10, 40));
    EXPECT_EQ(ViewCategory::right(*v), 25);
    EXPECT_EQ(ViewCategory::bottom(*v), 41);
    ViewCategory::setVisible(*v, false);
    EXPECT_TRUE(v->isHidden());

    auto label = Label::create({5, 6, 1, 1});
    label->setText("hello");
    // The origin stays at (5, 6) and only the size becomes sizeThatFits of the limit.
    ViewCategory::sizeToFitWithinSize(*label, {300, 100});
    EXPECT_EQ(label->frame().origin, (Point{5, 6}));
    EXPECT_EQ(label->frame().size, label->sizeThatFits({300, 100}));
}

TEST_F(CategoryTest, ViewControllerAlongTheResponderChain)
{
    auto screen = std::make_shared<ViewController>();
    show(screen);
    auto inner = View::create();
    auto deeper = View::create();
    screen->view()->addSubview(inner);
    inner->addSubview(deeper);
    // The lookup climbs from deeper through inner to the screen's view. A view with no superview
    // finds no controller.
    EXPECT_EQ(ViewCategory::viewController(*deeper), screen.get());
    EXPECT_EQ(ViewCategory::viewController(*View::create()), nullptr);
}

TEST_F(CategoryTest, TopMostScreen)
{
    auto a = std::make_shared<ViewController>();
    auto nav = std::make_shared<NavigationController>(a);
    auto other = std::make_shared<ViewController>();
    auto tabs = std::make_shared<TabBarController>();
    tabs->setViewControllers({nav, other});
    show(tabs);
    // The lookup passes through the selected tab, then the navigation controller's top screen,
    // then anything presented on it.
    EXPECT_EQ(WindowCategory::currentViewController(), a.get());

    auto b = std::make_shared<ViewController>();
    nav->pushViewController(b, false);
    EXPECT_EQ(WindowCategory::currentViewController(), b.get());

    auto presentedNavRoot = std::make_shared<ViewController>();
    auto presentedNav = std::make_shared<NavigationController>(presentedNavRoot);
    b->presentViewController(presentedNav, false);
    EXPECT_EQ(WindowCategory::currentViewController(), presentedNavRoot.get());

    // Asking from a later window changes nothing: the first window's root decides.
    auto alertWindow = std::make_shared<Window>(Screen::main().bounds());
    alertWindow->setWindowLevel(WindowLevel::Alert);
    alertWindow->setRootViewController(std::make_shared<ViewController>());
    alertWindow->makeKeyAndVisible();
    EXPECT_EQ(WindowCategory::currentViewController(), presentedNavRoot.get());

    // After the dismissal, selecting tab 1 makes the plain controller the current one.
    presentedNav->dismissViewController(false);
    tabs->setSelectedIndex(1);
    EXPECT_EQ(WindowCategory::currentViewController(), other.get());
    EXPECT_EQ(WindowCategory::getCurrentVCFrom(nullptr), nullptr);
}

TEST_F(CategoryTest, MenuWidth)
{
    struct Case {
        double scale;
        double extra;
    };
    // The extra width over the widest item grows with scale: 45, 63 and 81, that is 27 + 18 ×
    // scale.
    for (const Case& c : {Case{1, 45}, Case{2, 63}, Case{3, 81}}) {
        SCOPED_TRACE(c.scale);
        testsupport::useScreen(375, 667, c.scale);
        Label probe;
        probe.setFont(Font::system(PopupMenu::kDefaultFontSize));
        probe.setText("设备信息");
        double widest = probe.sizeThatFits({kGreatestFiniteMagnitude, 44}).width;
        EXPECT_NEAR(PopupMenuCategory::getMenuWidth({"设置", "设备信息"}), widest + c.extra, 1e-9);
    }
    EXPECT_EQ(PopupMenuCategory::getMenuWidth({}), 0);
    // An empty list has width 0, and a very long item is capped at 343 instead of growing with its
    // text.
    EXPECT_EQ(PopupMenuCategory::getMenuWidth({std::string(80, 'W')}), 343);
}

TEST_F(CategoryTest, LabelMeasurementAppliesTheAttributes)
{
    auto label = Label::create();
    label->setFont(Font::system(14));
    label->setText("打开 设置 页面");
    LabelCategory::setCharacterSpace(*label, 2.7);
    LabelCategory::setLineSpace(*label, 4);
    LabelCategory::setKeywords(*label, std::string("设置"));
    LabelCategory::setKeywordsColor(*label, Color::red());
    LabelCategory::setUnderlineStr(*label, std::string("页面"));
    EXPECT_FLOAT_EQ(LabelCategory::characterSpace(*label), 2.7f);

    Size size = LabelCategory::getLableRectWithMaxWidth(*label, 300);
    ASSERT_TRUE(label->attributedText());
    const auto& text = *label->attributedText();
    // The 2.7 spacing is applied as 2.0, truncated rather than rounded up to 3.
    EXPECT_EQ(text.attributesAt(0).kern, 2.0) << "whole points";
    EXPECT_EQ(text.attributesAt(0).paragraphStyle->lineSpacing, 4);
    EXPECT_EQ(text.attributesAt(0).foregroundColor, std::nullopt);
    // In the seven-character text, the keyword occupies indices 3–4 and the underlined word
    // occupies indices 6–7. Index 0 keeps no colour of its own.
    EXPECT_EQ(text.attributesAt(3).foregroundColor, Color::red()) << "the keyword";
    EXPECT_EQ(text.attributesAt(6).underlineStyle, UnderlineStyle::Single);
    // The returned size equals a fit to width 300 with unbounded height, measured after the
    // attributes are applied.
    EXPECT_EQ(size, label->sizeThatFits({300, kGreatestFiniteMagnitude}));

    auto other = Label::create();
    other->setText("没有关键字");
    LabelCategory::setKeywords(*other, std::string("设置"));
    LabelCategory::setKeywordsColor(*other, Color::red());
    LabelCategory::getLableRectWithMaxWidth(*other, 300);
    for (const auto& run : other->attributedText()->runs())
        EXPECT_EQ(run.attributes.foregroundColor, std::nullopt) << "keywords that do not occur change nothing";
    EXPECT_EQ(LabelCategory::characterSpace(*other), 0) << "attributes belong to their own label";
}

TEST_F(CategoryTest, LabelAttributesDoNotOutliveTheLabel)
{
    // A new label often takes the freed one's memory; attributes kept by address would leak onto it.
    {
        auto label = Label::create();
        LabelCategory::setCharacterSpace(*label, 5);
    }
    auto fresh = Label::create();
    EXPECT_EQ(LabelCategory::characterSpace(*fresh), 0);
}

TEST_F(CategoryTest, Images)
{
    auto solid = ColorfulImage::imageWithColor(Color::fromRgb(0x5772FF));
    ASSERT_TRUE(solid);
    // A colour gives a 1×1 picture at scale 1.
    EXPECT_EQ(solid->width(), 1);
    EXPECT_EQ(solid->scale(), 1);
    EXPECT_EQ(solid->pixel(0, 0), (Image::Rgba{0x57, 0x72, 0xFF, 255}));

    auto pass = ColorfulImage::kvbBundleImageNamed("pass.png");
    ASSERT_TRUE(pass) << "the platform finds \"pass\" for \"pass.png\"";
    // The lookup drops the .png extension, so the found picture is named pass.
    EXPECT_EQ(pass->name(), "pass");
    EXPECT_FALSE(ColorfulImage::kvbBundleImageNamed("no-such-picture.png"));

    Image tinted = ColorfulImage::tintedImageWithColor(*pass, Color::red());
    EXPECT_EQ(tinted.width(), pass->width());
    EXPECT_EQ(tinted.scale(), pass->scale());
    EXPECT_EQ(tinted.pixel(0, 0).a, 0) << "transparent stays transparent";
    // The colour multiplies the picture's own shading: red over the green disc keeps only its red.
    const int x = tinted.width() / 2 - 8, y = tinted.height() / 2 + 8;
    auto source = pass->pixel(x, y);
    auto middle = tinted.pixel(x, y);
    EXPECT_NEAR(middle.r, source.r, 2);
    EXPECT_LT(middle.g, 3);
    EXPECT_LT(middle.b, 3);
    EXPECT_EQ(middle.a, source.a);

    auto pixel = ColorfulImage::colorAtPixel(*solid, {0.5, 0.5});
    ASSERT_TRUE(pixel);
    // Components read back in the 0–1 range. Point (1, 0) lies just past the right edge of the 1×1
    // picture and (-1, 0) lies before the left edge, so both give nothing.
    EXPECT_NEAR(pixel->b, 1.0, 1e-9);
    EXPECT_FALSE(ColorfulImage::colorAtPixel(*solid, {1, 0}));
    EXPECT_FALSE(ColorfulImage::colorAtPixel(*solid, {-1, 0}));
}

TEST_F(CategoryTest, Strings)
{
    auto uuid = StringCategoryAdditions::generateUuidString();
    EXPECT_EQ(uuid.size(), 36u);
    EXPECT_TRUE(host::Uuid::isValidString(uuid));
    EXPECT_NE(uuid, StringCategoryAdditions::generateUuidString());
    EXPECT_TRUE(StringCategoryAdditions::getDateWithFormat("2023-07-01", "yyyy-MM-dd"));
    // The date must use the same separators as the format, so slashes fail against dashes.
    EXPECT_FALSE(StringCategoryAdditions::getDateWithFormat("2023/07/01", "yyyy-MM-dd"));

    // A picture's upload name: a fresh UUID, then the time in whole milliseconds (rounded).
    env.clock().setWallTime(std::chrono::system_clock::time_point(std::chrono::microseconds(1700000000123600)));
    const auto name = StringCategoryAdditions::uploadImageName();
    ASSERT_EQ(name.size(), 36u + 1 + 13 + 4) << name;
    EXPECT_TRUE(host::Uuid::isValidString(name.substr(0, 36))) << name;
    EXPECT_EQ(name.substr(36), "_1700000000124.jpg");
    EXPECT_NE(name, StringCategoryAdditions::uploadImageName());
}

// The source serves 30 rows, each in a new cell. Even rows get the tinted background and odd rows
// get white.
class RowsSource : public TableViewDataSource {
public:
    int numberOfRows(TableView&, int) override { return 30; }
    std::shared_ptr<TableViewCell> cellForRow(TableView& table, IndexPath path) override
    {
        auto cell = std::make_shared<TableViewCell>(TableViewCellStyle::Default, "row");
        cell->textLabel().setText("row " + std::to_string(path.row));
        cell->contentView().setBackgroundColor(path.row % 2 ? Color::white() : Color::fromRgb(0xDDE6FF));
        return cell;
    }
};

TEST_F(CategoryTest, TablePictureTakesTheWholeContent)
{
    auto screen = std::make_shared<ViewController>();
    show(screen);
    auto table = std::make_shared<TableView>(Rect{0, 0, 375, 400}, TableViewStyle::Plain);
    auto source = std::make_shared<RowsSource>();
    table->setDataSource(source);
    table->setRowHeight(44);
    screen->view()->addSubview(table);
    table->reloadData();
    window->layoutIfNeeded();
    table->setContentOffset({0, 200});
    const Rect frame = table->frame();
    const Rect layerBounds = table->layer()->bounds();

    sharedui_test::LogCapture capture;
    Image picture = ViewCategory::imageScreenShot(*table);
    // The picture covers all 30 × 44 = 1320 points of content. Afterwards the frame, the offset
    // and the layer bounds are back as they were, and the log shows the saved and restored offset.
    EXPECT_EQ(picture.pointHeight(), 30 * 44) << "the whole content, taller than the screen";
    EXPECT_EQ(picture.pointWidth(), 375);
    EXPECT_EQ(table->frame(), frame);
    EXPECT_EQ(table->contentOffset(), (Point{0, 200}));
    EXPECT_EQ(table->layer()->bounds(), layerBounds);
    EXPECT_TRUE(capture.contains("保存偏移：0.000000-200.000000"));
    EXPECT_TRUE(capture.contains("恢复偏移量0.000000-200.000000"));
    // The last row was drawn too (rows alternate blue and white).
    auto lastBlue = picture.pixel(300, static_cast<int>((28 * 44 + 22) * picture.scale()));
    EXPECT_EQ(lastBlue, (Image::Rgba{0xDD, 0xE6, 0xFF, 255}));
}

TEST_F(CategoryTest, PlainPicturesAndTheStatusBar)
{
    auto screen = std::make_shared<ViewController>();
    show(screen);
    auto box = View::create({10, 10, 50, 30});
    box->setBackgroundColor(Color::red());
    screen->view()->addSubview(box);
    Image plain = ViewCategory::imageScreenShot(*box);
    EXPECT_EQ(plain.width(), 50) << "scale 1";
    EXPECT_EQ(plain.pixel(25, 15), (Image::Rgba{255, 0, 0, 255}));

    // This screenshot uses the screen's scale, 2 here, so the 50-point box is 100 pixels wide. It
    // is JPEG, so red is checked loosely.
    Image jpeg = ViewCategory::zq_screenshot(*box);
    EXPECT_EQ(jpeg.width(), 100) << "the screen's scale";
    EXPECT_GT(jpeg.pixel(50, 30).r, 230);

    auto withBar = ViewCategory::snapshotWithStatusBar(*box);
    ASSERT_TRUE(withBar);
    EXPECT_EQ(withBar->width(), plain.width());
    Application::shared().setStatusBarHidden(true);
    // With the status bar hidden there is nothing to return. The bar is shown again so later tests
    // are unaffected.
    EXPECT_FALSE(ViewCategory::snapshotWithStatusBar(*box));
    Application::shared().setStatusBarHidden(false);

    auto top = ColorfulImage::imageWithColor(Color::blue());
    // The result has the width of the second picture. The 1×1 blue picture covers only its own
    // corner pixel, so red shows at (2, 2).
    Image combined = ViewCategory::addImage(*top, plain);
    EXPECT_EQ(combined.width(), 50);
    EXPECT_EQ(combined.pixel(0, 0), (Image::Rgba{0, 0, 255, 255}));
    EXPECT_EQ(combined.pixel(2, 2), (Image::Rgba{255, 0, 0, 255}));
}

} // namespace
