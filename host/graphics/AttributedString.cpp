/*
 * Keeps styled text as the UTF-8 string, its UTF-16 length and a run list that, for non-empty
 * text, tiles [0, length) in order with no empty runs and no equal neighbours. Edits split runs at
 * the range edges with splitAt, change only the runs lying wholly inside, then restore that rule
 * with coalesce. Empty text has no runs, so its attributes sit in m_emptyAttributes, which edits
 * on empty text update and lookups fall back to.
 */
#include "host/graphics/AttributedString.h"

#include "host/foundation/TextEncoding.h"

#include <algorithm>

namespace host::ui {

void TextAttributes::merge(const TextAttributes& o)
{
    // A field unset in o never clears one here; only setAttributes removes attributes.
    if (o.font)
        font = o.font;
    if (o.foregroundColor)
        foregroundColor = o.foregroundColor;
    if (o.backgroundColor)
        backgroundColor = o.backgroundColor;
    if (o.kern)
        kern = o.kern;
    if (o.underlineStyle)
        underlineStyle = o.underlineStyle;
    if (o.underlineColor)
        underlineColor = o.underlineColor;
    if (o.strikethroughStyle)
        strikethroughStyle = o.strikethroughStyle;
    if (o.paragraphStyle)
        paragraphStyle = o.paragraphStyle;
    if (o.baselineOffset)
        baselineOffset = o.baselineOffset;
}

AttributedString::AttributedString(std::string text, TextAttributes attributes)
    : m_text(std::move(text)), m_length(host::TextEncoding::utf16Length(m_text)), m_emptyAttributes(attributes)
{
    if (m_length > 0)
        m_runs.push_back({{0, m_length}, std::move(attributes)});
}

void AttributedString::splitAt(std::size_t index)
{
    for (std::size_t i = 0; i < m_runs.size(); ++i) {
        Run& r = m_runs[i];
        // Strict bounds mean an index on a run edge or outside the text splits nothing; a run
        // {2,5} split at 4 becomes {2,2} and {4,3}.
        if (index > r.range.location && index < r.range.end()) {
            Run tail{{index, r.range.end() - index}, r.attributes};
            r.range.length = index - r.range.location;
            m_runs.insert(m_runs.begin() + static_cast<long>(i) + 1, tail);
            return;
        }
    }
}

void AttributedString::coalesce()
{
    std::vector<Run> out;
    for (auto& r : m_runs) {
        if (r.range.length == 0)
            continue;
        // Runs {0,3}A, {3,2}A, {5,1}B come out as {0,5}A, {5,1}B.
        if (!out.empty() && out.back().attributes == r.attributes)
            out.back().range.length += r.range.length;
        else
            out.push_back(r);
    }
    m_runs = std::move(out);
}

void AttributedString::addAttributes(const TextAttributes& attributes, TextRange range)
{
    // A range that is not found, or that starts at or past the end, changes nothing, except on
    // empty text, where it updates the attributes kept for it.
    if (!range.found() || range.location >= m_length) {
        if (m_length == 0)
            m_emptyAttributes.merge(attributes);
        return;
    }
    // With length 10, range {8,5} ends at 10; after both splits every run lies wholly inside or
    // wholly outside [location, end).
    std::size_t end = std::min(range.end(), m_length);
    splitAt(range.location);
    splitAt(end);
    for (auto& r : m_runs)
        if (r.range.location >= range.location && r.range.end() <= end)
            r.attributes.merge(attributes);
    coalesce();
}

void AttributedString::setAttributes(const TextAttributes& attributes, TextRange range)
{
    if (!range.found() || range.location >= m_length) {
        if (m_length == 0)
            m_emptyAttributes = attributes;
        return;
    }
    std::size_t end = std::min(range.end(), m_length);
    splitAt(range.location);
    splitAt(end);
    for (auto& r : m_runs)
        if (r.range.location >= range.location && r.range.end() <= end)
            r.attributes = attributes;
    coalesce();
}

void AttributedString::append(const AttributedString& other)
{
    // Other's runs shift by the old length, and coalesce joins the seam when both sides match;
    // this text's m_emptyAttributes is kept.
    std::size_t offset = m_length;
    m_text += other.m_text;
    m_length += other.m_length;
    for (auto r : other.m_runs) {
        r.range.location += offset;
        m_runs.push_back(r);
    }
    coalesce();
}

void AttributedString::append(const std::string& text, const TextAttributes& attributes)
{
    append(AttributedString(text, attributes));
}

TextAttributes AttributedString::attributesAt(std::size_t index) const
{
    for (auto& r : m_runs)
        if (index >= r.range.location && index < r.range.end())
            return r.attributes;
    // Past the end of non-empty text the result is default attributes, not those of the last run.
    return m_runs.empty() ? m_emptyAttributes : TextAttributes{};
}

const TextAttributes& AttributedString::leadingAttributes() const
{
    return m_runs.empty() ? m_emptyAttributes : m_runs.front().attributes;
}

std::string AttributedString::substring(TextRange range) const
{
    if (!range.found())
        return {};
    // The length is cut to what remains after location, so a location past the end gives an empty
    // string.
    return host::TextEncoding::substringUtf16(m_text, range.location, std::min(range.length, m_length - std::min(m_length, range.location)))
        .value_or(std::string());
}

bool AttributedString::operator==(const AttributedString& other) const
{
    // m_emptyAttributes is not compared, so two empty strings with different attributes are equal.
    if (m_text != other.m_text || m_runs.size() != other.m_runs.size())
        return false;
    for (std::size_t i = 0; i < m_runs.size(); ++i)
        if (!(m_runs[i].range == other.m_runs[i].range) || !(m_runs[i].attributes == other.m_runs[i].attributes))
            return false;
    return true;
}

} // namespace host::ui
