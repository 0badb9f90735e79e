/*
 * Splits the text once into line-feed paragraphs with byte and UTF-16 offsets. Each paragraph
 * keeps a height that starts as an estimate and becomes a pango measurement only when the
 * paragraph comes into view or is scrolled to. updateTops turns the heights into running tops,
 * which measureVisible, draw and scrollRangeToVisible binary-search with the content offset.
 * Styles are kept as UTF-16 ranges over the whole text and are cut into paragraph-local ranges
 * only when a paragraph is built for layout. The paragraph, top and width state is mutable, so
 * const drawing can finish layout lazily.
 */
#include "host/ui/LargeTextView.h"

#include "host/foundation/TextEncoding.h"
#include "host/graphics/GraphicsContext.h"
#include "host/graphics/TextLayout.h"

#include <algorithm>
#include <cmath>

namespace host::ui {

LargeTextView::LargeTextView() : LargeTextView(Rect{}) {}

LargeTextView::LargeTextView(const Rect& frame) : ScrollView(frame)
{
    setBackgroundColor(Color::white());
    setAlwaysBounceVertical(true);
}

// Rebuilds the UTF-16 copy and the paragraph table and drops every style, whose ranges counted the
// old text. For "ab\ncd", paragraph 0 is bytes 0–2 and units 0–2; the line feed takes unit 2, so
// paragraph 1 starts at byte 3, unit 3, length 2. A trailing line feed leaves an empty last
// paragraph, and empty text still yields one empty paragraph.
void LargeTextView::setText(std::string text)
{
    m_text = std::move(text);
    m_utf16 = TextEncoding::utf8ToUtf16(m_text);
    m_styles.clear();
    m_paragraphs.clear();
    // One pass over the UTF-8 bytes, counting UTF-16 units as it goes (4-byte sequences are pairs).
    Paragraph current;
    std::size_t u16 = 0;
    for (std::size_t i = 0; i < m_text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(m_text[i]);
        if (byte == '\n') {
            current.byteLength = i - current.byteStart;
            current.u16Length = u16 - current.u16Start;
            m_paragraphs.push_back(current);
            // The line feed counts as one UTF-16 unit but belongs to neither paragraph.
            ++u16;
            current = Paragraph{i + 1, 0, u16, 0};
            continue;
        }
        // Continuation bytes (10xxxxxx) add nothing; a lead byte of 0xF0 or more starts a
        // four-byte sequence, which is a surrogate pair in UTF-16.
        if ((byte & 0xC0) != 0x80)
            u16 += byte >= 0xF0 ? 2 : 1;
    }
    // Closes the paragraph after the last line feed, which may be empty.
    current.byteLength = m_text.size() - current.byteStart;
    current.u16Length = u16 - current.u16Start;
    m_paragraphs.push_back(current);
    invalidateLayout();
}

void LargeTextView::setFont(const Font& font)
{
    m_font = font;
    invalidateLayout();
}

void LargeTextView::setTextColor(const Color& color)
{
    m_textColor = color;
    // A colour changes no height, so only a redraw is needed, not new measurements.
    setNeedsDisplay();
}

void LargeTextView::setTextContainerInset(const EdgeInsets& inset)
{
    m_inset = inset;
    invalidateLayout();
}

void LargeTextView::invalidateLayout()
{
    // -1 never equals textWidth(), so the next updateTops re-estimates every paragraph and forgets
    // all measurements.
    m_width = -1;
    m_topsDirty = true;
    setNeedsLayout();
    setNeedsDisplay();
}

void LargeTextView::addAttributes(host::TextRange range, const TextAttributes& attributes)
{
    if (!range.found() || range.length == 0)
        return;
    m_styles.push_back({range, attributes});
    const std::size_t first = paragraphAt(range.location);
    // The last paragraph is the one holding the range's final unit, so a range ending right before
    // a line feed does not touch the next paragraph.
    const std::size_t last = paragraphAt(range.end() == 0 ? 0 : range.end() - 1);
    // A bigger font changes the paragraphs' heights: lay them out again when they show.
    if (attributes.font) {
        for (std::size_t i = first; i <= last && i < m_paragraphs.size(); ++i)
            m_paragraphs[i].measured = false;
        m_topsDirty = true;
        setNeedsLayout();
    }
    // A colour or background alone leaves heights as they are and needs only a redraw.
    setNeedsDisplay();
}

// Works in three steps. Styles wholly inside the range are erased. Styles overlapping one side are
// trimmed to the part outside. A style covering the range with text on both sides keeps its left
// part and gains a new style for its right part: a style over 0–10 with 4–6 removed leaves 0–4 and
// 6–10. Paragraphs are measured again only when a removed or trimmed style had a font.
void LargeTextView::removeAttributes(host::TextRange range)
{
    if (!range.found())
        return;
    bool font = false;
    std::erase_if(m_styles, [&](const Styled& s) {
        // A style wholly inside the range goes; one that overlaps it only partly is cut back.
        if (s.range.location >= range.location && s.range.end() <= range.end()) {
            font = font || s.attributes.font.has_value();
            return true;
        }
        return false;
    });
    std::vector<Styled> cut;
    for (auto& s : m_styles) {
        if (s.range.end() <= range.location || s.range.location >= range.end())
            continue;
        font = font || s.attributes.font.has_value();
        if (s.range.location < range.location && s.range.end() > range.end())
            cut.push_back({{range.end(), s.range.end() - range.end()}, s.attributes});
        if (s.range.location < range.location)
            s.range.length = range.location - s.range.location;
        else {
            const std::size_t end = s.range.end();
            s.range.location = range.end();
            s.range.length = end - range.end();
        }
    }
    // The split-off parts go last, so where they overlap other styles they now win in attributesAt
    // and attributed.
    m_styles.insert(m_styles.end(), cut.begin(), cut.end());
    if (font) {
        const std::size_t first = paragraphAt(range.location);
        const std::size_t last = paragraphAt(range.end() == 0 ? 0 : range.end() - 1);
        for (std::size_t i = first; i <= last && i < m_paragraphs.size(); ++i)
            m_paragraphs[i].measured = false;
        m_topsDirty = true;
        setNeedsLayout();
    }
    setNeedsDisplay();
}

TextAttributes LargeTextView::attributesAt(std::size_t utf16Index) const
{
    TextAttributes attributes;
    attributes.font = m_font;
    attributes.foregroundColor = m_textColor;
    // Later entries merge over earlier ones, so the style added last wins where ranges overlap.
    for (const auto& s : m_styles)
        if (utf16Index >= s.range.location && utf16Index < s.range.end())
            attributes.merge(s.attributes);
    return attributes;
}

std::size_t LargeTextView::measuredParagraphCount() const
{
    return static_cast<std::size_t>(
        std::count_if(m_paragraphs.begin(), m_paragraphs.end(), [](const Paragraph& p) { return p.measured; }));
}

std::size_t LargeTextView::paragraphAt(std::size_t utf16Index) const
{
    if (m_paragraphs.empty())
        return 0;
    // Binary search on paragraph starts. With starts 0, 6 and 10, index 6 or 9 gives 1, and index
    // 5 (the line feed) gives 0. Indexes past the end give the last paragraph.
    auto it = std::upper_bound(m_paragraphs.begin(), m_paragraphs.end(), utf16Index,
                               [](std::size_t index, const Paragraph& p) { return index < p.u16Start; });
    return it == m_paragraphs.begin() ? 0 : static_cast<std::size_t>(it - m_paragraphs.begin()) - 1;
}

// Never below 1, so layout width and the per-line estimate stay positive when the bounds are
// narrower than the insets.
double LargeTextView::textWidth() const { return std::max(1.0, bounds().width() - m_inset.horizontal()); }

double LargeTextView::estimateHeight(const Paragraph& paragraph) const
{
    // About half an em per character (CJK is wider, digits narrower): good enough for the parts
    // that have not been seen; a paragraph that shows is measured.
    const double perLine = std::max(1.0, std::floor(textWidth() / (m_font.size * 0.55)));
    // Width 600 and a 12-point font give floor(600 / 6.6) = 90 units per line, so a 200-unit
    // paragraph is estimated at 3 lines; an empty paragraph still counts as one line.
    const double lines = std::max(1.0, std::ceil(static_cast<double>(paragraph.u16Length) / perLine));
    return lines * TextLayout::lineHeight(m_font);
}

// Builds the paragraph's own text with the plain font and colour. Each overlapping style is
// clipped to the paragraph and shifted to paragraph-local units: a style over 8–20 on a paragraph
// spanning 10–15 becomes 0–5.
AttributedString LargeTextView::attributed(const Paragraph& paragraph) const
{
    TextAttributes plain;
    plain.font = m_font;
    plain.foregroundColor = m_textColor;
    AttributedString out(m_text.substr(paragraph.byteStart, paragraph.byteLength), plain);
    const std::size_t start = paragraph.u16Start;
    const std::size_t end = paragraph.u16Start + paragraph.u16Length;
    for (const auto& s : m_styles) {
        if (s.range.end() <= start || s.range.location >= end)
            continue;
        const std::size_t from = std::max(s.range.location, start) - start;
        const std::size_t to = std::min(s.range.end(), end) - start;
        out.addAttributes(s.attributes, {from, to - from});
    }
    return out;
}

// Lays the paragraph out at the current width with word wrapping; an empty paragraph takes one
// line height without a pango layout. Only a real change in height marks the tops dirty, so a
// correct estimate costs no recomputation.
void LargeTextView::measure(std::size_t index) const
{
    auto& p = m_paragraphs[index];
    if (p.measured)
        return;
    TextLayout::Options options;
    options.defaultFont = m_font;
    options.defaultColor = m_textColor;
    options.maxWidth = textWidth();
    options.lineBreakMode = LineBreakMode::WordWrapping;
    const double height =
        p.byteLength == 0 ? TextLayout::lineHeight(m_font) : std::ceil(TextLayout::size(attributed(p), options).height);
    p.measured = true;
    if (height != p.height) {
        p.height = height;
        m_topsDirty = true;
    }
}

void LargeTextView::updateTops() const
{
    if (m_width != textWidth()) {
        // A new width: every estimate and measurement is stale.
        m_width = textWidth();
        for (auto& p : m_paragraphs) {
            p.measured = false;
            p.height = estimateHeight(p);
        }
        m_topsDirty = true;
    }
    if (!m_topsDirty)
        return;
    // Each top is the inset top plus the heights of all earlier paragraphs.
    m_tops.resize(m_paragraphs.size());
    double y = m_inset.top;
    for (std::size_t i = 0; i < m_paragraphs.size(); ++i) {
        m_tops[i] = y;
        y += m_paragraphs[i].height;
    }
    m_topsDirty = false;
}

Rect LargeTextView::rectForParagraph(std::size_t index) const
{
    updateTops();
    if (index >= m_paragraphs.size())
        return {};
    return {m_inset.left, m_tops[index], textWidth(), m_paragraphs[index].height};
}

// Starts at the last paragraph whose top is at or above the viewport top (upper_bound minus one)
// and measures unmeasured paragraphs until one starts at or below the viewport bottom. Tops are
// recomputed only when a height changed, so callers can repeat until nothing moves.
bool LargeTextView::measureVisible() const
{
    updateTops();
    if (m_paragraphs.empty())
        return false;
    const double top = contentOffset().y;
    const double bottom = top + bounds().height();
    auto first = static_cast<std::size_t>(std::upper_bound(m_tops.begin(), m_tops.end(), top) - m_tops.begin());
    first = first == 0 ? 0 : first - 1;
    bool changed = false;
    for (std::size_t i = first; i < m_paragraphs.size(); ++i) {
        if (m_tops[i] >= bottom)
            break;
        if (!m_paragraphs[i].measured) {
            const double before = m_paragraphs[i].height;
            measure(i);
            changed = changed || before != m_paragraphs[i].height;
        }
    }
    if (changed)
        updateTops();
    return changed;
}

void LargeTextView::layoutSubviews()
{
    ScrollView::layoutSubviews();
    // Twice at most: a measured paragraph may pull further (unmeasured) ones into view.
    for (int pass = 0; pass < 2 && measureVisible(); ++pass) {
    }
    updateTops();
    // Content height is the last paragraph's bottom plus the bottom inset; unmeasured paragraphs
    // count with their estimates.
    const double total = m_paragraphs.empty() ? 0 : m_tops.back() + m_paragraphs.back().height;
    setContentSize({bounds().width(), total + m_inset.bottom});
}

// Measures only the target paragraph. It then finds how far down the range's line lies by laying
// out the paragraph's text up to the range and subtracting one line height. The offset centres
// that line: a line at 1000 in a 400-point view with 16-point lines gives 1000 - 192 = 808, then
// clamped to the content.
void LargeTextView::scrollRangeToVisible(host::TextRange range)
{
    if (!range.found() || m_paragraphs.empty())
        return;
    updateTops();
    // A location past the end is clamped, so the last paragraph is chosen.
    const std::size_t index = paragraphAt(std::min(range.location, length()));
    measure(index);
    updateTops();
    // Where in its paragraph the range starts: the paragraph's text up to it, laid out.
    double within = 0;
    const auto& p = m_paragraphs[index];
    const std::size_t offset = std::min(range.location, p.u16Start + p.u16Length) - p.u16Start;
    // A paragraph under 1.5 line heights is a single line, so the range's line is the paragraph's
    // top.
    if (offset > 0 && p.height > TextLayout::lineHeight(m_font) * 1.5) {
        TextLayout::Options options;
        options.defaultFont = m_font;
        options.maxWidth = textWidth();
        options.lineBreakMode = LineBreakMode::WordWrapping;
        const AttributedString head = attributed(p);
        within = TextLayout::size(AttributedString(head.substring({0, offset})), options).height -
                 TextLayout::lineHeight(m_font);
        within = std::max(0.0, within);
    }
    // Laying out what comes into view may change heights above the target: place it again until
    // the visible paragraphs are all measured.
    for (int pass = 0; pass < 4; ++pass) {
        updateTops();
        // The content size is set before the offset so that clampOffset works with the current
        // height.
        const double total = m_tops.back() + m_paragraphs.back().height + m_inset.bottom;
        setContentSize({bounds().width(), total});
        const double line = m_tops[index] + within;
        const double target = line - (bounds().height() - TextLayout::lineHeight(m_font)) / 2;
        setContentOffset(clampOffset({contentOffset().x, target}));
        if (!measureVisible())
            break;
    }
    setNeedsLayout();
    setNeedsDisplay();
}

// Measures what is visible first, so drawn paragraphs use real heights and tops; empty paragraphs
// take space but draw nothing.
void LargeTextView::draw(GraphicsContext& gc, const Rect&) const
{
    if (m_paragraphs.empty() || m_text.empty())
        return;
    measureVisible();
    const double top = contentOffset().y;
    const double bottom = top + bounds().height();
    auto first = static_cast<std::size_t>(std::upper_bound(m_tops.begin(), m_tops.end(), top) - m_tops.begin());
    first = first == 0 ? 0 : first - 1;
    TextLayout::Options options;
    options.defaultFont = m_font;
    options.defaultColor = m_textColor;
    options.maxWidth = textWidth();
    options.lineBreakMode = LineBreakMode::WordWrapping;
    for (std::size_t i = first; i < m_paragraphs.size() && m_tops[i] < bottom; ++i) {
        const auto& p = m_paragraphs[i];
        if (p.byteLength == 0)
            continue;
        TextLayout::draw(gc, attributed(p), {m_inset.left, m_tops[i], textWidth(), p.height}, options);
    }
}

} // namespace host::ui
