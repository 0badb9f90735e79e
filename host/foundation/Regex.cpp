/*
 * Wraps an ICU pattern that is compiled once and shared by copies of the Regex. UTF-8 input is
 * converted to UTF-16 before matching, so every range handed back counts UTF-16 code units.
 * Captured groups are converted back to UTF-8. Each query makes a fresh matcher, optionally
 * confined to a region, so queries leave no state behind. Failures in compiling, searching or
 * replacing become Error values with kErrorCode, or kTimeOutCode when a time-limited search
 * overruns.
 */
#include "host/foundation/Regex.h"

#include "host/foundation/TextEncoding.h"

#include <unicode/regex.h>
#include <unicode/unistr.h>
#include <unicode/utypes.h>

namespace host {

struct Regex::Compiled {
    std::unique_ptr<icu::RegexPattern> pattern;
};

namespace {

// Ill-formed UTF-8 becomes U+FFFD, one unit per bad sequence, the same count TextEncoding::utf16Length gives.
icu::UnicodeString toUnicode(std::string_view utf8)
{
    const std::u16string utf16 = TextEncoding::utf8ToUtf16(utf8);
    return icu::UnicodeString(utf16.data(), static_cast<int32_t>(utf16.size()));
}

std::string slice(const icu::UnicodeString& text, int32_t start, int32_t end)
{
    if (start < 0 || end < start)
        return {};
    // start and end are UTF-16 unit offsets into the buffer; negative or reversed bounds give an
    // empty string.
    return TextEncoding::utf16ToUtf8(std::u16string_view(text.getBuffer() + start, static_cast<std::size_t>(end - start)));
}

// Only the listed option bits are mapped; any other bits are ignored.
uint32_t icuFlags(std::uint32_t options)
{
    uint32_t flags = 0;
    if (options & Regex::CaseInsensitive)
        flags |= UREGEX_CASE_INSENSITIVE;
    if (options & Regex::AllowCommentsAndWhitespace)
        flags |= UREGEX_COMMENTS;
    if (options & Regex::IgnoreMetacharacters)
        flags |= UREGEX_LITERAL;
    if (options & Regex::DotMatchesLineSeparators)
        flags |= UREGEX_DOTALL;
    if (options & Regex::AnchorsMatchLines)
        flags |= UREGEX_MULTILINE;
    if (options & Regex::UseUnixLineSeparators)
        flags |= UREGEX_UNIX_LINES;
    if (options & Regex::UseUnicodeWordBoundaries)
        flags |= UREGEX_UWORD;
    return flags;
}

// A matcher over text limited to range; null when the range does not lie within the text.
std::unique_ptr<icu::RegexMatcher> makeMatcher(const icu::RegexPattern& pattern, const icu::UnicodeString& text,
    std::optional<TextRange> range)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> matcher(pattern.matcher(text, status));
    if (U_FAILURE(status) || !matcher)
        return nullptr;
    if (range) {
        const auto length = static_cast<std::size_t>(text.length());
        // The bound is written as length - location so it cannot overflow. With a 10-unit text,
        // location 8 and length 3 fail, since 3 is more than the 2 units left.
        if (range->location > length || range->length > length - range->location)
            return nullptr;
        // With ICU's default anchoring bounds, ^ and $ then match at the edges of the range.
        matcher->region(static_cast<int64_t>(range->location), static_cast<int64_t>(range->end()), status);
        if (U_FAILURE(status))
            return nullptr;
    }
    return matcher;
}

RegexMatch currentMatch(const icu::RegexMatcher& matcher, const icu::UnicodeString& text)
{
    RegexMatch match;
    const int32_t groups = matcher.groupCount();
    match.ranges.reserve(static_cast<std::size_t>(groups) + 1);
    match.groups.reserve(static_cast<std::size_t>(groups) + 1);
    // Group 0 is the whole match, so there are groupCount + 1 entries. A group that took no part
    // gets an empty range and an empty string, which keeps the indexes equal to the group numbers.
    for (int32_t i = 0; i <= groups; ++i) {
        UErrorCode status = U_ZERO_ERROR;
        const int32_t start = matcher.start(i, status);
        const int32_t end = matcher.end(i, status);
        if (U_FAILURE(status) || start < 0) {
            match.ranges.push_back(TextRange{});
            match.groups.emplace_back();
            continue;
        }
        match.ranges.push_back(TextRange{static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)});
        match.groups.push_back(slice(text, start, end));
    }
    return match;
}

Error patternError(UErrorCode status, const UParseError& where, std::string_view pattern)
{
    std::string reason = "invalid regular expression \"" + std::string(pattern) + "\": " + u_errorName(status);
    // The offset was preset to -1, so it is named only when ICU placed the error.
    if (where.offset >= 0)
        reason += " at offset " + std::to_string(where.offset);
    return Error{Regex::kErrorCode, reason};
}

} // namespace

Regex::Regex(std::shared_ptr<const Compiled> compiled, std::string pattern, std::uint32_t options)
    : m_compiled(std::move(compiled)), m_pattern(std::move(pattern)), m_options(options)
{
}

ErrorOr<Regex> Regex::compile(std::string_view pattern, std::uint32_t options)
{
    UParseError where{};
    where.offset = -1;
    UErrorCode status = U_ZERO_ERROR;
    auto compiled = std::make_shared<Compiled>();
    compiled->pattern.reset(icu::RegexPattern::compile(toUnicode(pattern), icuFlags(options), where, status));
    // A null pattern without a failure code is still reported, under ICU's internal-error name.
    if (U_FAILURE(status) || !compiled->pattern)
        return patternError(U_FAILURE(status) ? status : U_REGEX_INTERNAL_ERROR, where, pattern);
    return Regex(std::move(compiled), std::string(pattern), options);
}

std::size_t Regex::numberOfCaptureGroups() const
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> matcher(m_compiled->pattern->matcher(status));
    // Zero when no matcher can be made.
    return U_SUCCESS(status) && matcher ? static_cast<std::size_t>(matcher->groupCount()) : 0;
}

ErrorOr<std::vector<TextRange>> Regex::matchRanges(std::u16string_view text, std::int32_t timeLimit, bool skipEmpty,
                                                   std::size_t maxRanges) const
{
    // A read-only alias: the caller's buffer is searched in place, not copied.
    const icu::UnicodeString input(false, text.data(), static_cast<int32_t>(text.size()));
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> matcher(m_compiled->pattern->matcher(input, status));
    if (U_FAILURE(status) || !matcher)
        return Error{kErrorCode, std::string("cannot search: ") + u_errorName(status)};
    // A limit of zero or below leaves the search unlimited; ICU counts the limit in steps of its
    // match engine, not in wall time.
    if (timeLimit > 0) {
        matcher->setTimeLimit(timeLimit, status);
        if (U_FAILURE(status))
            return Error{kErrorCode, std::string("cannot limit the search: ") + u_errorName(status)};
    }
    std::vector<TextRange> ranges;
    // Stops once maxRanges ranges are kept. Skipped empty matches do not count toward the limit,
    // and find moves past an empty match, so the loop still ends.
    while (ranges.size() < maxRanges && matcher->find(status)) {
        const int32_t start = matcher->start(status);
        const int32_t end = matcher->end(status);
        if (U_FAILURE(status))
            break;
        if (skipEmpty && end == start)
            continue;
        ranges.push_back(TextRange{static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)});
    }
    // A time-out arrives through status when find gives up, and it gets its own code, apart from
    // other failures.
    if (status == U_REGEX_TIME_OUT)
        return Error{kTimeOutCode, "the search ran past its time limit"};
    if (U_FAILURE(status))
        return Error{kErrorCode, std::string("search failed: ") + u_errorName(status)};
    return ranges;
}

bool Regex::matchesEntirely(std::string_view text) const
{
    const icu::UnicodeString input = toUnicode(text);
    auto matcher = makeMatcher(*m_compiled->pattern, input, std::nullopt);
    if (!matcher)
        return false;
    UErrorCode status = U_ZERO_ERROR;
    // matches needs the whole input to match, unlike find, which accepts a match anywhere.
    const bool matched = matcher->matches(status);
    return U_SUCCESS(status) && matched;
}

bool Regex::containsMatch(std::string_view text, std::optional<TextRange> range) const
{
    return firstMatch(text, range).has_value();
}

std::optional<RegexMatch> Regex::firstMatch(std::string_view text, std::optional<TextRange> range) const
{
    const icu::UnicodeString input = toUnicode(text);
    auto matcher = makeMatcher(*m_compiled->pattern, input, range);
    if (!matcher)
        return std::nullopt;
    // A find that fails, with or without an error, reads as no match.
    if (!matcher->find())
        return std::nullopt;
    return currentMatch(*matcher, input);
}

std::vector<RegexMatch> Regex::allMatches(std::string_view text, std::optional<TextRange> range) const
{
    std::vector<RegexMatch> matches;
    const icu::UnicodeString input = toUnicode(text);
    auto matcher = makeMatcher(*m_compiled->pattern, input, range);
    if (!matcher)
        return matches;
    // find() steps past an empty match by itself, so patterns like "a*" terminate.
    while (matcher->find())
        matches.push_back(currentMatch(*matcher, input));
    return matches;
}

std::size_t Regex::numberOfMatches(std::string_view text, std::optional<TextRange> range) const
{
    const icu::UnicodeString input = toUnicode(text);
    auto matcher = makeMatcher(*m_compiled->pattern, input, range);
    std::size_t count = 0;
    if (matcher) {
        // Counts matches the same way allMatches collects them, without building the groups.
        while (matcher->find())
            ++count;
    }
    return count;
}

ErrorOr<std::string> Regex::replaceAll(std::string_view text, std::string_view replacementTemplate) const
{
    const icu::UnicodeString input = toUnicode(text);
    auto matcher = makeMatcher(*m_compiled->pattern, input, std::nullopt);
    if (!matcher)
        return Error{kErrorCode, "cannot match the text"};
    UErrorCode status = U_ZERO_ERROR;
    // The template uses ICU's syntax, where $n inserts capture group n.
    const icu::UnicodeString replaced = matcher->replaceAll(toUnicode(replacementTemplate), status);
    if (U_FAILURE(status))
        return Error{kErrorCode, "invalid replacement template \"" + std::string(replacementTemplate) + "\": "
                + u_errorName(status)};
    std::string out;
    // The whole result is converted back to UTF-8; ill-formed input bytes come out as U+FFFD.
    replaced.toUTF8String(out);
    return out;
}

} // namespace host
