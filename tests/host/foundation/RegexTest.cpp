/*
 * Checks host::Regex on UTF-8 and UTF-16 text, with every match position counted in UTF-16 code
 * units, so each emoji spans two. Compile and replacement failures come back as error values
 * carrying kErrorCode rather than exceptions. The tests also cover the option flags, whole versus
 * partial matches, absent groups, empty-match stepping and search ranges. The later tests cover
 * matchRanges on UTF-16 input, with its empty-match filter, result limit and search time limit.
 */
#include "host/foundation/Regex.h"
#include "host/foundation/TextEncoding.h"

#include <gtest/gtest.h>

namespace {

using host::Regex;
using host::TextRange;

// A bad pattern here only adds a non-fatal failure with the compiler's reason, so the rest of the
// test still runs.
Regex compiled(std::string_view pattern, std::uint32_t options = Regex::None)
{
    auto regex = Regex::compile(pattern, options);
    if (!regex.ok())
        ADD_FAILURE() << regex.error().reason;
    return regex.value();
}

TEST(RegexTest, BadPatternsReportAnErrorWithoutThrowing)
{
    // Each pattern is malformed: an unclosed group, an unfinished class, a quantifier with nothing
    // before it, a reversed bound, an unterminated group name and a trailing backslash.
    for (const char* pattern : {"(", "[a-", "*a", "a{2,1}", "(?<name", "\\"}) {
        SCOPED_TRACE(pattern);
        auto regex = Regex::compile(pattern);
        ASSERT_FALSE(regex.ok());
        EXPECT_EQ(regex.error().code, Regex::kErrorCode);
        EXPECT_NE(regex.error().reason.find(pattern), std::string::npos) << regex.error().reason;
    }
}

TEST(RegexTest, OptionsChangeWhatMatches)
{
    struct Case {
        const char* name;
        const char* pattern;
        std::uint32_t options;
        const char* text;
        bool contains;
    };
    // Each row differs from its neighbour only in options. For example, "^b$" on "a\nb\nc" fails
    // by default because ^ and $ sit at the text's ends, but with AnchorsMatchLines the middle
    // line "b" matches.
    const Case cases[] = {
        {"case sensitive by default", "abc", Regex::None, "xABCx", false},
        {"case insensitive", "abc", Regex::CaseInsensitive, "xABCx", true},
        {"metacharacters", "a.b", Regex::None, "axb", true},
        {"literal pattern", "a.b", Regex::IgnoreMetacharacters, "axb", false},
        {"literal pattern matches itself", "a.b(", Regex::IgnoreMetacharacters, "xa.b(x", true},
        {"anchors at text edges", "^b$", Regex::None, "a\nb\nc", false},
        {"anchors at lines", "^b$", Regex::AnchorsMatchLines, "a\nb\nc", true},
        {"dot stops at newline", "a.b", Regex::None, "a\nb", false},
        {"dot matches newline", "a.b", Regex::DotMatchesLineSeparators, "a\nb", true},
        {"comments", "a b # the letters", Regex::AllowCommentsAndWhitespace, "ab", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(compiled(c.pattern, c.options).containsMatch(c.text), c.contains);
    }
}

TEST(RegexTest, WholeAndPartialMatches)
{
    const Regex digits = compiled("\\d+");
    EXPECT_TRUE(digits.matchesEntirely("12345"));
    EXPECT_FALSE(digits.matchesEntirely("a12345"));
    EXPECT_TRUE(digits.containsMatch("a12345"));
    EXPECT_FALSE(digits.containsMatch("abc"));
    // \d+ needs at least one digit, so empty text is not a whole match.
    EXPECT_FALSE(digits.matchesEntirely(""));
}

TEST(RegexTest, RangesCountUtf16UnitsAcrossCjkAndEmoji)
{
    // 价(0) 格(1) 😀(2-3) :(4) 128(5-7) 元(8) ,(9) ' '(10) 数(11) 量(12) 😀(13-14) 😀(15-16) :(17) 3(18) 件(19)
    const std::string text = "价格😀:128元, 数量😀😀:3件";
    const Regex regex = compiled("(\\d+)(元|件)");
    const auto matches = regex.allMatches(text);
    ASSERT_EQ(matches.size(), 2u);

    // 价 and 格 take one unit each and 😀 takes two, so ':' sits at 4 and "128" starts at 5. Three
    // digits plus 元 give length 4.
    EXPECT_EQ(matches[0].range(), (TextRange{5, 4}));
    EXPECT_EQ(matches[0].rangeAt(1), (TextRange{5, 3}));
    EXPECT_EQ(matches[0].rangeAt(2), (TextRange{8, 1}));
    EXPECT_EQ(matches[0].group(0), "128元");
    EXPECT_EQ(matches[0].group(1), "128");
    EXPECT_EQ(matches[1].range(), (TextRange{18, 2}));
    EXPECT_EQ(matches[1].group(2), "件");
    // numberOfRanges counts the whole match plus both groups (3), while numberOfCaptureGroups
    // counts groups only (2).
    EXPECT_EQ(matches[0].numberOfRanges(), 3u);
    EXPECT_EQ(regex.numberOfCaptureGroups(), 2u);
    EXPECT_EQ(regex.numberOfMatches(text), 2u);

    // The ranges cut the same text out of the UTF-8 original.
    for (const auto& match : matches) {
        for (std::size_t i = 0; i < match.numberOfRanges(); ++i) {
            const TextRange range = match.rangeAt(i);
            // Converting each UTF-16 range back into the UTF-8 text must yield exactly the
            // captured group.
            EXPECT_EQ(host::TextEncoding::substringUtf16(text, range.location, range.length), match.group(i));
        }
    }

    const auto emoji = compiled("😀").allMatches(text);
    ASSERT_EQ(emoji.size(), 3u);
    EXPECT_EQ(emoji[0].range(), (TextRange{2, 2}));
    EXPECT_EQ(emoji[1].range(), (TextRange{13, 2}));
    EXPECT_EQ(emoji[2].range(), (TextRange{15, 2}));
    // A dot takes a whole code point, both halves of the pair.
    EXPECT_EQ(compiled(".").firstMatch("😀x")->range(), (TextRange{0, 2}));
}

TEST(RegexTest, AbsentGroupsAndEmptyMatches)
{
    const auto match = compiled("(a)|(b)").firstMatch("b");
    ASSERT_TRUE(match);
    // Group 1 took no part in matching "b": its range reports kNotFound and group() gives an empty
    // string. Index 7, past the last group, is also reported as not found.
    EXPECT_FALSE(match->rangeAt(1).found());
    EXPECT_EQ(match->rangeAt(1).location, TextRange::kNotFound);
    EXPECT_EQ(match->group(1), "");
    EXPECT_EQ(match->rangeAt(2), (TextRange{0, 1}));
    EXPECT_FALSE(match->rangeAt(7).found());

    // Empty matches step forward instead of looping.
    const auto matches = compiled("a*").allMatches("baa");
    // "a*" on "baa" matches empty at 0 before 'b', then "aa" from 1 to 3, then empty at the end,
    // 3.
    ASSERT_EQ(matches.size(), 3u);
    EXPECT_EQ(matches[0].range(), (TextRange{0, 0}));
    EXPECT_EQ(matches[1].range(), (TextRange{1, 2}));
    EXPECT_EQ(matches[2].range(), (TextRange{3, 0}));
}

TEST(RegexTest, SearchRangeLimitsAndAnchors)
{
    const std::string text = "1a2b3";
    // Only the '2' lies inside {1,3}, and its range is given in whole-text coordinates, 2 rather
    // than 1.
    const auto inRange = compiled("\\d").allMatches(text, TextRange{1, 3}); // "a2b"
    ASSERT_EQ(inRange.size(), 1u);
    EXPECT_EQ(inRange[0].range(), (TextRange{2, 1}));
    // ^ anchors at the range's start.
    EXPECT_TRUE(compiled("^a").containsMatch(text, TextRange{1, 3}));
    EXPECT_FALSE(compiled("^a").containsMatch(text));
    // A range past the end finds nothing rather than failing.
    EXPECT_TRUE(compiled("\\d").allMatches(text, TextRange{4, 2}).empty());
    EXPECT_FALSE(compiled("\\d").firstMatch(text, TextRange{6, 0}));
    EXPECT_EQ(compiled("\\d").numberOfMatches(text, TextRange{5, 0}), 0u);
}

TEST(RegexTest, ReplaceAllWithTemplate)
{
    struct Case {
        const char* pattern;
        const char* text;
        const char* replacement;
        const char* expected;
    };
    // $1 and $2 insert groups, "\\$" writes a literal dollar, $0 inserts the whole match, and text
    // with no match comes back unchanged.
    const Case cases[] = {
        {"(\\d+)元", "128元和3元", "¥$1", "¥128和¥3"},
        {"(\\w+)@(\\w+)", "user@host", "$2 at $1", "host at user"},
        {"\\d", "a1b2", "\\$", "a$b$"},
        {"x", "abc", "y", "abc"},
        {"😀", "a😀b😀", "[$0]", "a[😀]b[😀]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        auto replaced = compiled(c.pattern).replaceAll(c.text, c.replacement);
        ASSERT_TRUE(replaced.ok()) << replaced.error().reason;
        EXPECT_EQ(*replaced, c.expected);
    }
    // The pattern has one group, so $5 names a group that does not exist and replaceAll returns an
    // error instead of text.
    auto bad = compiled("(a)").replaceAll("a", "$5");
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.error().code, Regex::kErrorCode);
}

TEST(RegexTest, IllFormedUtf8CountsAsOneReplacementUnit)
{
    // The ill-formed byte after 'a' counts as a single unit, so 'b' lands at 2.
    const auto match = compiled("b").firstMatch("a\xFF" "b");
    ASSERT_TRUE(match);
    EXPECT_EQ(match->range(), (TextRange{2, 1}));
}

} // namespace

namespace {

TEST(RegexTest, MatchRangesOverUtf16CountSurrogatePairs)
{
    const std::u16string text = host::TextEncoding::utf8ToUtf16("a😀b ab 日本ab");
    auto ranges = compiled("ab?").matchRanges(text);
    ASSERT_TRUE(ranges.ok());
    // "a" at 0, "ab" at 5 (after the pair and "b "), "ab" at 10.
    EXPECT_EQ(ranges.value(), (std::vector<TextRange>{{0, 1}, {5, 2}, {10, 2}}));
    auto none = compiled("z").matchRanges(text);
    ASSERT_TRUE(none.ok());
    EXPECT_TRUE(none.value().empty());
}

TEST(RegexTest, MatchRangesCanPassOverEmptyMatchesAndStopAtALimit)
{
    const std::u16string text = u"aXbXXc";
    // On the 6-unit text, "X*" matches at 1 and 3 and matches empty at 0, 2, 5 and 6, giving six
    // ranges.
    auto all = compiled("X*").matchRanges(text);
    ASSERT_TRUE(all.ok());
    EXPECT_EQ(all.value().size(), 6u) << "an empty match wherever no X starts";
    auto nonEmpty = compiled("X*").matchRanges(text, 0, true);
    ASSERT_TRUE(nonEmpty.ok());
    EXPECT_EQ(nonEmpty.value(), (std::vector<TextRange>{{1, 1}, {3, 2}}));
    auto first = compiled("X*").matchRanges(text, 0, true, 1);
    ASSERT_TRUE(first.ok());
    EXPECT_EQ(first.value(), (std::vector<TextRange>{{1, 1}}));
    // A limit of 0 returns no ranges at all. In these calls the second argument, 0, still lets
    // each search finish.
    auto none = compiled("[a-c]").matchRanges(text, 0, false, 0);
    ASSERT_TRUE(none.ok());
    EXPECT_TRUE(none.value().empty());
}

TEST(RegexTest, ARunawaySearchStopsAtItsTimeLimit)
{
    const std::u16string text = std::u16string(40000, u'a') + u"!";
    // The nested + before a $ that fails at '!' makes the search backtrack through many splits of
    // the 'a' run, so the time limit of 50 ends it with kTimeOutCode.
    auto limited = compiled("(a+)+$").matchRanges(text, 50);
    ASSERT_FALSE(limited.ok());
    EXPECT_EQ(limited.error().code, Regex::kTimeOutCode);
    // A plain search under the same limit finishes.
    auto plain = compiled("a!").matchRanges(text, 50);
    ASSERT_TRUE(plain.ok());
    EXPECT_EQ(plain.value(), (std::vector<TextRange>{{39999, 2}}));
}

} // namespace
