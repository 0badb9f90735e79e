#pragma once
// Regular expressions with ICU's syntax (the platform's own) over UTF-8 text, reporting ranges in
// UTF-16 code units so that they can be applied to text fields and highlights as the application
// expects. A Regex is immutable and may be shared between threads; each call matches on its own.
#include "host/foundation/ErrorOr.h"
#include "host/foundation/TextRange.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace host {

// One match: ranges()[0] is the whole match, ranges()[i] capture group i.
struct RegexMatch {
    std::vector<TextRange> ranges;
    std::vector<std::string> groups; // the text of each range (empty for an absent group)

    TextRange range() const { return ranges.empty() ? TextRange{} : ranges.front(); }
    std::size_t numberOfRanges() const { return ranges.size(); }
    TextRange rangeAt(std::size_t index) const { return index < ranges.size() ? ranges[index] : TextRange{}; }
    std::string group(std::size_t index) const { return index < groups.size() ? groups[index] : std::string(); }
};

class Regex {
public:
    // Compile options; combine with |.
    enum Option : std::uint32_t {
        None = 0,
        CaseInsensitive = 1u << 0,
        AllowCommentsAndWhitespace = 1u << 1,
        IgnoreMetacharacters = 1u << 2, // the pattern is a literal text
        DotMatchesLineSeparators = 1u << 3,
        AnchorsMatchLines = 1u << 4, // ^ and $ at every line
        UseUnixLineSeparators = 1u << 5,
        UseUnicodeWordBoundaries = 1u << 6,
    };

    // The error code of a pattern that does not compile or a template that does not apply.
    static constexpr long long kErrorCode = 2048;

    static ErrorOr<Regex> compile(std::string_view pattern, std::uint32_t options = None);

    const std::string& pattern() const { return m_pattern; }
    std::uint32_t options() const { return m_options; }
    std::size_t numberOfCaptureGroups() const;

    // The whole text (or the range) matches.
    bool matchesEntirely(std::string_view text) const;
    // Some part of the text (or of the range) matches.
    bool containsMatch(std::string_view text, std::optional<TextRange> range = std::nullopt) const;

    // Matches inside range (the whole text when absent; a range past the text's end finds nothing).
    // ^ and $ anchor at the range's edges, as the platform does by default.
    std::optional<RegexMatch> firstMatch(std::string_view text, std::optional<TextRange> range = std::nullopt) const;
    std::vector<RegexMatch> allMatches(std::string_view text, std::optional<TextRange> range = std::nullopt) const;
    std::size_t numberOfMatches(std::string_view text, std::optional<TextRange> range = std::nullopt) const;

    // The error code of a search that ran past its time limit.
    static constexpr long long kTimeOutCode = 2049;

    // The ranges of every match over UTF-16 text (kept by a caller that searches one long text
    // again and again), without the groups' texts. timeLimit is ICU's match time limit in its steps
    // (about a millisecond each; 0: none): a pattern that backtracks without end gives kTimeOutCode
    // instead of holding the thread. With skipEmpty, matches of no text (a pattern such as "x*"
    // matches between any two characters) are passed over; the search stops once maxRanges ranges
    // are found.
    ErrorOr<std::vector<TextRange>> matchRanges(std::u16string_view text, std::int32_t timeLimit = 0,
                                                bool skipEmpty = false,
                                                std::size_t maxRanges = std::numeric_limits<std::size_t>::max()) const;

    // Every match replaced by the template: $0..$n and ${name} insert groups, \ escapes the next character.
    ErrorOr<std::string> replaceAll(std::string_view text, std::string_view replacementTemplate) const;

private:
    struct Compiled;
    Regex(std::shared_ptr<const Compiled> compiled, std::string pattern, std::uint32_t options);

    std::shared_ptr<const Compiled> m_compiled;
    std::string m_pattern;
    std::uint32_t m_options = None;
};

} // namespace host
