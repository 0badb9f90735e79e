/*
 * Checks the text encoding helpers: UTF-8 validation, a repairing decode that puts U+FFFD in place
 * of bad sequences, and GB18030 conversion both ways that refuses bad input. It also checks UTF-16
 * length and conversion, and the mapping between UTF-16 ranges and UTF-8 byte offsets. The repair
 * cases tie the helpers together: converting raw bytes to UTF-16 must give the same result as
 * converting the repaired text, and utf16Length of raw bytes must equal the size of that
 * conversion, so unit counts never disagree with the text actually produced.
 */
#include "host/foundation/TextEncoding.h"

#include <gtest/gtest.h>

namespace {

using host::TextEncoding;

// The replacement text that repair and lone-surrogate conversion are expected to emit.
const std::string kReplacement = "\xEF\xBF\xBD"; // U+FFFD

TEST(TextEncodingTest, ValidatesUtf8)
{
    struct Case {
        const char* name;
        std::string bytes;
        bool valid;
    };
    // Beyond plainly bad bytes, the validator must reject overlong forms, encoded surrogates, code
    // points above U+10FFFF, and sequences cut short at the end or before an ASCII byte. An
    // embedded NUL is valid, so the length comes from the std::string and not from a terminator.
    const Case cases[] = {
        {"empty", "", true},
        {"ascii", "abc", true},
        {"cjk", "中文", true},
        {"emoji", "\xF0\x9F\x98\x80", true},
        {"embedded nul", std::string("a\0b", 3), true},
        {"overlong slash", "\xC0\xAF", false},
        {"encoded surrogate", "\xED\xA0\x80", false},
        {"above U+10FFFF", "\xF4\x90\x80\x80", false},
        {"truncated at end", "\xE4\xB8", false},
        {"truncated before ascii", "\xE4\xB8" "a", false},
        {"lone continuation", "a\x80", false},
        {"never valid byte", "\xFF", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TextEncoding::isValidUtf8(c.bytes), c.valid);
    }
}

TEST(TextEncodingTest, RepairReplacesEachBadSequenceAndKeepsTheRest)
{
    struct Case {
        const char* name;
        std::string bytes;
        std::string expected;
    };
    // A truncated sequence that starts correctly (E4 B8) becomes one U+FFFD, whereas each of the
    // three bytes of an encoded surrogate becomes its own U+FFFD.
    const Case cases[] = {
        {"valid text unchanged", "a中😀", "a中😀"},
        {"bad byte in the middle", "a\xFF" "b", "a" + kReplacement + "b"},
        {"truncated sequence at the end", "中\xE4\xB8", "中" + kReplacement},
        {"truncated sequence before ascii", "\xE4\xB8" "a", kReplacement + "a"},
        {"two bad bytes", "\xFF\xFE", kReplacement + kReplacement},
        {"encoded surrogate", "x\xED\xA0\x80y", "x" + kReplacement + kReplacement + kReplacement + "y"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string repaired = TextEncoding::decodeUtf8Repairing(c.bytes);
        EXPECT_EQ(repaired, c.expected);
        EXPECT_TRUE(TextEncoding::isValidUtf8(repaired));
        // UTF-16 conversion and length counting must agree with the repair, or regex ranges drift.
        EXPECT_EQ(TextEncoding::utf8ToUtf16(c.bytes), TextEncoding::utf8ToUtf16(repaired));
        EXPECT_EQ(TextEncoding::utf16Length(c.bytes), TextEncoding::utf8ToUtf16(c.bytes).size());
    }
}

TEST(TextEncodingTest, Gb18030KnownBytes)
{
    struct Case {
        const char* name;
        std::string utf8;
        std::string gb18030;
    };
    const Case cases[] = {
        {"two hanzi", "中文", "\xD6\xD0\xCE\xC4"},
        {"ascii stays", "A中", "A\xD6\xD0"},
        {"four-byte emoji", "😀", "\x94\x39\xFC\x36"},
        {"empty", "", ""},
    };
    // Every case is checked in both directions, so conversion must round-trip exactly, including
    // the empty string and the four-byte form used for characters outside the BMP.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TextEncoding::utf8ToGb18030(c.utf8), c.gb18030);
        EXPECT_EQ(TextEncoding::gb18030ToUtf8(c.gb18030), c.utf8);
    }
}

TEST(TextEncodingTest, Gb18030RefusesBadInputInsteadOfTruncating)
{
    // Input that is cut short or invalid yields nullopt rather than a partial result.
    EXPECT_EQ(TextEncoding::gb18030ToUtf8("\xD6\xD0\xD6"), std::nullopt); // ends inside a character
    EXPECT_EQ(TextEncoding::gb18030ToUtf8("\xFF\xFF"), std::nullopt);
    EXPECT_EQ(TextEncoding::utf8ToGb18030("中\xFF"), std::nullopt);

    // Large inputs go through the output-growing path.
    std::string utf8;
    std::string gb;
    // 20000 repeats give 120000 bytes of UTF-8 (6 per pair) and 80000 bytes of GB18030, so the
    // conversion output has to grow beyond any small first buffer.
    for (int i = 0; i < 20000; ++i) {
        utf8 += "中文";
        gb += "\xD6\xD0\xCE\xC4";
    }
    EXPECT_EQ(TextEncoding::utf8ToGb18030(utf8), gb);
    EXPECT_EQ(TextEncoding::gb18030ToUtf8(gb), utf8);
}

TEST(TextEncodingTest, Utf16LengthsAndConversions)
{
    const std::string text = "a中😀b"; // 1 + 1 + 2 + 1 UTF-16 units
    EXPECT_EQ(TextEncoding::utf16Length(text), 5u);
    EXPECT_EQ(TextEncoding::utf8ToUtf16(text), u"a中😀b");
    EXPECT_EQ(TextEncoding::utf16ToUtf8(u"a中😀b"), text);
    // A lone surrogate has no UTF-8 form.
    const std::u16string lone = {u'x', static_cast<char16_t>(0xD83D), u'y'};
    EXPECT_EQ(TextEncoding::utf16ToUtf8(lone), "x" + kReplacement + "y");
}

TEST(TextEncodingTest, SubstringByUtf16Range)
{
    const std::string text = "a中😀b";
    struct Case {
        std::size_t location;
        std::size_t length;
        std::optional<std::string> expected;
    };
    // Ranges are in UTF-16 units over a(0) 中(1) 😀(2–3) b(4), 5 units in all. An empty range at 5
    // is allowed. A range running past the end ({4,2}) or starting past it ({6,0}) gives nullopt,
    // and cutting the surrogate pair gives U+FFFD.
    const Case cases[] = {
        {0, 1, "a"},
        {1, 1, "中"},
        {2, 2, "😀"},
        {0, 5, text},
        {5, 0, ""},
        {2, 1, kReplacement}, // half of the emoji
        {4, 2, std::nullopt},
        {6, 0, std::nullopt},
        {1, static_cast<std::size_t>(-1), std::nullopt}, // would overflow location + length
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.location << "," << c.length);
        EXPECT_EQ(TextEncoding::substringUtf16(text, c.location, c.length), c.expected);
    }
}

TEST(TextEncodingTest, Utf8OffsetOfUtf16Offset)
{
    const std::string text = "a中😀b"; // bytes: a(1) 中(3) 😀(4) b(1)
    // Traced: unit 2 starts the emoji at byte 1+3 = 4, and unit 4 is b at byte 4+4 = 8. Any offset
    // past the end is clamped to the 9-byte size.
    EXPECT_EQ(TextEncoding::utf8OffsetOfUtf16(text, 0), 0u);
    EXPECT_EQ(TextEncoding::utf8OffsetOfUtf16(text, 1), 1u);
    EXPECT_EQ(TextEncoding::utf8OffsetOfUtf16(text, 2), 4u);
    EXPECT_EQ(TextEncoding::utf8OffsetOfUtf16(text, 3), 4u); // inside the pair: start of the emoji
    EXPECT_EQ(TextEncoding::utf8OffsetOfUtf16(text, 4), 8u);
    EXPECT_EQ(TextEncoding::utf8OffsetOfUtf16(text, 99), text.size());
}

} // namespace
