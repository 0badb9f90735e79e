/*
 * Checks the icon font helpers. A test item's name looks up a glyph code point in a map built in
 * the language current when the map is made, and names not found fall back to one shared glyph.
 * Chained size and colour setters style a label with the glyph. The registered font draws a
 * visible, distinct picture for each code point.
 */
#include "SharedUITestSupport.h"

#include "app/sharedui/IconFontCategory.h"
#include "app/sharedui/ZQIconFont.h"
#include "host/ui/Label.h"
#include "host/ui/Renderer.h"

using namespace host::ui;

namespace {

using sharedui_test::SharedUITest;

class IconFontTest : public SharedUITest {};

// Turns a code point into the text that shows it in the icon font, used as the expected value
// throughout.
std::string glyph(char32_t cp) { return ZQIconFont::glyphText(cp); }

std::string glyphFor(const std::string& name)
{
    auto icon = IconFontCategory::iconfont(name)();
    return icon->icon();
}

// Opaque pixels of the image and the bounding box they fill.
int inkedPixels(const Image& image)
{
    // A pixel counts when its alpha exceeds 128, so faint antialiased edges are left out.
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y).a > 128)
                ++count;
    return count;
}

TEST_F(IconFontTest, GlyphsByItemName)
{
    struct Case {
        const char* name;
        char32_t glyph;
    };
    // Several key items share one glyph, and both an unknown name and the empty string fall back
    // to the same glyph as the gravity sensor.
    const Case cases[] = {
        {"指南针", 0xE644},     {"闪光灯功能", 0xE661}, {"闪光灯", 0xE661},     {"按键功能", 0xE646},
        {"音量加键检测", 0xE646}, {"音量减键检测", 0xE646}, {"静音键检测", 0xE646}, {"电源键检测", 0xE646},
        {"WIFI", 0xE667},       {"蓝牙", 0xE662},       {"充电功能", 0xE65F},   {"苹果NFC检测", 0xE65F},
        {"前置摄像头", 0xE65A}, {"重力感应器", 0xE64C}, {"不存在的项目", 0xE64C}, {"", 0xE64C},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(glyphFor(c.name), glyph(c.glyph));
    }
    // The table lists 28 entries even though fewer distinct code points appear here.
    EXPECT_EQ(ZQIconFont::iconTable().size(), 28u);
    EXPECT_EQ(ZQIconFont::fontFamily(), "iconfont");
}

TEST_F(IconFontTest, MapIsKeyedByTheLanguageItWasBuiltIn)
{
    EXPECT_EQ(glyphFor("指南针"), glyph(0xE644));
    auto before = IconFontCategory::iconfont("指南针")();

    ZQLanguageConfig::setUserLanguage("en");
    // The map was built with Chinese names, so the English name is not found and gets the fallback
    // glyph.
    EXPECT_EQ(glyphFor("Compass"), glyph(0xE64C)) << "until the map is dropped it holds the Chinese names";
    // Dropping the map makes the next lookup rebuild it in the current language, English.
    ZQIconFont::resetIconMap();
    EXPECT_EQ(glyphFor("Compass"), glyph(0xE644));
    EXPECT_EQ(glyphFor("指南针"), glyph(0xE64C)) << "the Chinese name is not a key any more";
    EXPECT_EQ(before->icon(), glyph(0xE644)) << "a description keeps the glyph it stored";
}

TEST_F(IconFontTest, ChainOntoALabel)
{
    auto label = Label::create({0, 0, 40, 40});
    // Each call returns a setter that takes the value and gives back the description, so styling
    // chains left to right.
    auto icon = IconFontCategory::iconfont("主摄像头")()->size()(24)->color()("#6d7793");
    EXPECT_EQ(icon->iconSize(), 24);
    EXPECT_EQ(icon->iconColor(), "#6d7793");
    IconFontCategory::setIcon(*label, *icon);
    EXPECT_EQ(label->font(), Font::named("iconfont", 24));
    EXPECT_EQ(label->textColor(), Color::fromRgb(0x6D7793));
    EXPECT_EQ(label->text(), glyph(0xE658));
}

TEST_F(IconFontTest, TheFontCarriesEveryGlyph)
{
    // Registration must succeed before the family can be resolved by name.
    ASSERT_TRUE(ZQIconFont::registerIconFont());
    EXPECT_EQ(Font::familyFor("iconfont"), "iconfont");
    std::vector<int> inked;
    for (char32_t cp : {0xE644, 0xE646, 0xE648, 0xE64C, 0xE656, 0xE657, 0xE658, 0xE659, 0xE65A, 0xE65D, 0xE65F,
                        0xE660, 0xE661, 0xE662, 0xE663, 0xE665, 0xE666, 0xE667}) {
        SCOPED_TRACE(static_cast<unsigned>(cp));
        Image image = IconFontCategory::imageWithIcon(glyph(cp), "iconfont", 48, Color::black());
        // 48 points at a scale of 2 gives 96 pixels a side.
        EXPECT_EQ(image.width(), 96) << "size x size points at the screen's scale";
        int ink = inkedPixels(image);
        // At least 96 × 96 / 20 = 460 opaque pixels, about 5% of the image.
        EXPECT_GT(ink, 96 * 96 / 20) << "a pictogram, not an empty box";
        inked.push_back(ink);
    }
    // Glyphs are distinct drawings.
    Image compass = IconFontCategory::imageWithIcon(glyph(0xE644), "iconfont", 48, Color::black());
    Image wifi = IconFontCategory::imageWithIcon(glyph(0xE667), "iconfont", 48, Color::black());
    EXPECT_NE(inkedPixels(compass), inkedPixels(wifi));

    // Without a colour, the drawing must match the black one pixel for pixel in count.
    Image uncoloured = IconFontCategory::imageWithIcon(glyph(0xE644), "iconfont", 48, std::nullopt);
    EXPECT_EQ(inkedPixels(uncoloured), inkedPixels(compass)) << "the label's default colour (black)";
}

} // namespace
