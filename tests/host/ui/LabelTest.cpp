/*
 * Tests Label and the text layout beneath it. Font names resolve to a family and a CSS weight, and
 * measured text width grows with glyph count, font size and kerning. A label's fitted size follows
 * its line limit, shrink-to-fit scale and attributed text. Each test runs in the shared UI fixture
 * and creates and measures labels directly, with no constraint layout involved.
 */
#include "UiTestSupport.h"

#include "host/graphics/TextLayout.h"
#include "host/ui/Label.h"

using namespace host::ui;

namespace {

class LabelTest : public uitest::UiTest {};

TEST_F(LabelTest, FontNamesMapOntoTheCjkFontWithTheirWeights)
{
    struct Case {
        std::string name;
        std::string family;
        int weight;
    };
    // Hyphenated and spaced names with a weight suffix both map to the CJK family with that
    // suffix's weight. The empty name is exercised through Font::system instead of Font::named,
    // and the other names map to their own families.
    std::vector<Case> cases = {
        {"PingFangSC-Regular", "WenQuanYi Zen Hei", 400}, {"PingFangSC-Medium", "WenQuanYi Zen Hei", 500},
        {"PingFangSC-Semibold", "WenQuanYi Zen Hei", 600}, {"PingFang SC Semibold", "WenQuanYi Zen Hei", 600},
        {"PingFangSC-Light", "WenQuanYi Zen Hei", 300},    {"", "WenQuanYi Zen Hei", 400},
        {"Helvetica-Bold", "DejaVu Sans", 700},            {"iconfont", "iconfont", 400},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        Font f = c.name.empty() ? Font::system(14) : Font::named(c.name, 14);
        EXPECT_EQ(Font::familyFor(f.name), c.family);
        EXPECT_EQ(f.cssWeight(), c.weight);
    }
    EXPECT_EQ(Font::boldSystem(18).cssWeight(), 700);
    // Passing 0.5 as the second argument yields weight 800, heavier than the 700 of boldSystem.
    EXPECT_EQ(Font::system(18, 0.5).cssWeight(), 800);
}

TEST_F(LabelTest, TextMeasuresByItsGlyphsAndSize)
{
    Size one = TextLayout::size("检测", Font::system(14));
    Size two = TextLayout::size("检测检测", Font::system(14));
    Size big = TextLayout::size("检测", Font::system(28));
    // At 14 points, two glyphs one em wide give about 2 × 14 = 28 points. Doubling either the
    // glyph count or the font size doubles that width.
    EXPECT_NEAR(one.width, 28, 1.5) << "CJK glyphs are one em wide";
    EXPECT_NEAR(two.width, 2 * one.width, 0.5);
    EXPECT_NEAR(big.width, 2 * one.width, 0.5);
    EXPECT_GT(one.height, 14);
    EXPECT_LT(one.height, 14 * 1.6);

    AttributedString spaced("检测检测");
    TextAttributes kern;
    kern.kern = 2;
    spaced.addAttributes(kern);
    TextLayout::Options o;
    o.defaultFont = Font::system(14);
    // Kern 2 applied across four characters adds 4 × 2 = 8 points to the width of the same
    // unkerned text at the same font.
    EXPECT_NEAR(TextLayout::size(spaced, o).width, two.width + 4 * 2, 2.1) << "character spacing widens the text";
}

TEST_F(LabelTest, SizeThatFitsWrapsAndLimitsLines)
{
    auto label = Label::create();
    label->setFont(Font::system(16));
    std::string text = "重新检测将清空上一次检测的全部内容，从头开始哦！重新检测将清空上一次检测的全部内容";
    label->setText(text);
    Size single = label->sizeThatFits({100, 0});
    EXPECT_GT(single.width, 300) << "one line ignores the width";
    label->setNumberOfLines(0);
    Size wrapped = label->sizeThatFits({100, 0});
    EXPECT_LE(wrapped.width, 100);
    double line = single.height;
    // At 100 points wide the long text needs at least five lines, so the height must reach five
    // single-line heights, with 1 point of slack.
    EXPECT_GE(wrapped.height, 5 * line - 1);
    label->setNumberOfLines(2);
    EXPECT_NEAR(label->sizeThatFits({100, 0}).height, 2 * line, 1);
    // A frame exactly two lines tall cannot show the whole text, so the label reports truncation
    // with two lines displayed.
    label->setFrame({0, 0, 100, 2 * line});
    EXPECT_TRUE(label->isTruncated());
    EXPECT_EQ(label->displayedLineCount(), 2);
    // Sizes come back on whole device pixels.
    EXPECT_DOUBLE_EQ(single.width * 2, std::round(single.width * 2));
}

TEST_F(LabelTest, ShrinkToFitScalesTheFontDownToTheMinimum)
{
    auto label = Label::create();
    label->setFont(Font::system(20));
    label->setText("检测检测检测"); // about 120 points at 20 points
    double natural = label->sizeThatFits({}).width;
    // The frame is two thirds of the natural width, so at full size the text overflows.
    label->setFrame({0, 0, natural / 1.5, 30});
    EXPECT_EQ(label->effectiveFontSize(), 20) << "no shrinking unless asked";
    EXPECT_TRUE(label->isTruncated());
    label->setAdjustsFontSizeToFitWidth(true);
    label->setMinimumScaleFactor(0.5);
    // Fitting needs a scale of 1 / 1.5, which is within the 0.5 minimum, so the font becomes about
    // 13.3 points and the text fits.
    EXPECT_NEAR(label->effectiveFontSize(), 20 / 1.5, 0.3);
    EXPECT_FALSE(label->isTruncated());
    label->setFrame({0, 0, natural / 3, 30});
    // At a third of the natural width the needed scale of 1 / 3 is below 0.5, so the font stops at
    // 20 × 0.5 = 10 points and the text still overflows.
    EXPECT_DOUBLE_EQ(label->effectiveFontSize(), 10) << "never below the minimum scale";
    EXPECT_TRUE(label->isTruncated());
    label->setFrame({0, 0, natural + 10, 30});
    EXPECT_DOUBLE_EQ(label->effectiveFontSize(), 20);
}

TEST_F(LabelTest, AttributedTextReplacesPlainTextAndBack)
{
    auto label = Label::create();
    label->setFont(Font::system(16));
    AttributedString s("12345 已完成本次APP质检");
    TextAttributes green;
    green.foregroundColor = Color::fromRgb255(39, 210, 106);
    s.addAttributes(green, {0, 5});
    label->setAttributedText(s);
    EXPECT_EQ(label->text(), "12345 已完成本次APP质检");
    ASSERT_TRUE(label->attributedText());
    // Green covers characters 0 to 5 and the remainder keeps default attributes, giving two runs.
    // Index 2 falls inside the green run.
    EXPECT_EQ(label->attributedText()->runs().size(), 2u);
    EXPECT_EQ(label->attributedText()->attributesAt(2).foregroundColor, Color::fromRgb255(39, 210, 106));
    label->setText("plain");
    EXPECT_FALSE(label->attributedText());
}

} // namespace
