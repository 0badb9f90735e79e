// Styled text read from HTML.
#include "host/graphics/HtmlText.h"

#include <gtest/gtest.h>

using namespace host::ui;

namespace {

TextAttributes at(const AttributedString& text, std::string_view word)
{
    auto pos = text.string().find(word);
    EXPECT_NE(pos, std::string::npos) << word;
    // The words here are ASCII: bytes and UTF-16 units agree.
    return text.attributesAt(pos);
}

TEST(HtmlTextTest, StylesAndBlocks)
{
    const Font base = Font::system(14);
    auto text = attributedStringFromHtml(
        "<html><body><p>plain <b>bold</b> <i>slant</i> <u>under</u></p>"
        "<div style=\"color: #FF0000\">red<br>next</div><p><strong>strong</strong> <em>em</em></p>"
        "<script>hidden()</script></body></html>",
        base);
    EXPECT_EQ(text.string(), "plain bold slant under\nred\nnext\nstrong em");
    EXPECT_EQ(at(text, "plain").font, base);
    EXPECT_EQ(at(text, "bold").font->weight, FontWeight::Bold);
    EXPECT_NE(at(text, "slant").font->name.find("Italic"), std::string::npos);
    EXPECT_EQ(at(text, "under").underlineStyle, UnderlineStyle::Single);
    EXPECT_EQ(at(text, "red").foregroundColor, Color::red());
    EXPECT_EQ(at(text, "next").foregroundColor, Color::red());
    EXPECT_FALSE(at(text, "strong").foregroundColor);
    EXPECT_EQ(at(text, "strong").font->weight, FontWeight::Bold);
    EXPECT_NE(at(text, "em").font->name.find("Italic"), std::string::npos);
}

TEST(HtmlTextTest, LooseMarkupDoesNotFail)
{
    EXPECT_EQ(attributedStringFromHtml("<p>unclosed <b>bold").string(), "unclosed bold");
    EXPECT_EQ(attributedStringFromHtml("").string(), "");
    EXPECT_EQ(attributedStringFromHtml("<p>a &amp; b</p>").string(), "a & b");
}

} // namespace
