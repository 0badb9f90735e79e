/*
 * A text label measured and drawn through TextLayout. Plain or attributed text, font, colours,
 * line limit and break mode feed one Options value. Sizes are rounded up to device pixels and
 * cached per width, up to nine entries. With shrinking on, shrinkScale binary-searches a font
 * scale that fits the bounds, and drawing, truncation and line-count queries all use it. Text
 * changes clear the cache, invalidate the intrinsic size, notify the superview, and publish to a
 * lazily created subject.
 */
#include "host/ui/Label.h"

#include "host/foundation/AppEnvironment.h"
#include "host/graphics/GraphicsContext.h"
#include "host/ui/Screen.h"

#include <algorithm>
#include <cmath>

namespace host::ui {

namespace {
double screenScale()
{
    // With no environment the screen is not queried, and a scale of 2 is assumed.
    return host::AppEnvironment::currentOrNull() ? Screen::main().scale() : 2.0;
}
} // namespace

Label::Label() : Label(Rect{}) {}

Label::Label(const Rect& frame) : View(frame)
{
    setUserInteractionEnabled(false);
    setBackgroundColor(std::nullopt);
    setOpaque(false);
    setContentHuggingPriority(251, LayoutAxis::Horizontal);
    setContentHuggingPriority(251, LayoutAxis::Vertical);
}

void Label::textChanged()
{
    m_measureCache.clear();
    invalidateIntrinsicContentSize();
    if (View* s = superview())
        s->subviewContentDidChange(this);
}

void Label::setText(std::string text)
{
    // Equal plain text is skipped only when no attributed text is set; otherwise the attributes
    // are dropped.
    if (text == m_text && !m_attributedText)
        return;
    m_text = std::move(text);
    m_attributedText.reset();
    textChanged();
    if (m_textChanges)
        m_textChanges->sendNext(m_text);
}

Disposable Label::observeText(std::function<void(const std::string& text)> block)
{
    if (!m_textChanges)
        m_textChanges = std::make_unique<Subject<std::string>>();
    return m_textChanges->subscribe(std::move(block));
}

void Label::setAttributedText(std::optional<AttributedString> text)
{
    m_attributedText = std::move(text);
    // The plain text mirrors the attributed string, so emptiness checks and observers see it.
    // Clearing the attributed text empties it.
    m_text = m_attributedText ? m_attributedText->string() : std::string();
    textChanged();
    if (m_textChanges)
        m_textChanges->sendNext(m_text);
}

void Label::setFont(const Font& font)
{
    m_font = font;
    textChanged();
}

// Colour does not change the size, so cached sizes are kept.
void Label::setTextColor(const Color& color) { m_textColor = color; }

void Label::setTextAlignment(TextAlignment alignment)
{
    m_alignment = alignment;
    // Alignment clears cached sizes, but it does not invalidate the intrinsic size or notify the
    // superview.
    m_measureCache.clear();
}

void Label::setNumberOfLines(int lines)
{
    m_numberOfLines = std::max(0, lines);
    textChanged();
}

void Label::setLineBreakMode(LineBreakMode mode)
{
    m_lineBreakMode = mode;
    textChanged();
}

void Label::setAdjustsFontSizeToFitWidth(bool adjusts) { m_adjustsFontSize = adjusts; }
void Label::setMinimumScaleFactor(double factor) { m_minimumScaleFactor = std::clamp(factor, 0.0, 1.0); }

void Label::setPreferredMaxLayoutWidth(double width)
{
    m_preferredMaxLayoutWidth = width;
    textChanged();
}

AttributedString Label::effectiveText() const
{
    return scaledText(1.0);
}

AttributedString Label::scaledText(double scale) const
{
    if (!m_attributedText)
        return AttributedString(m_text);
    AttributedString out = *m_attributedText;
    // At scale 1 the attributed text is returned unchanged. Otherwise each run that has its own
    // font is rebuilt at the scaled size; runs without a font use the scaled default font from
    // options.
    if (scale != 1.0) {
        AttributedString scaled(out.string());
        for (const auto& run : out.runs()) {
            TextAttributes a = run.attributes;
            if (a.font)
                a.font = a.font->withSize(a.font->size * scale);
            scaled.setAttributes(a, run.range);
        }
        return scaled;
    }
    return out;
}

TextLayout::Options Label::options(double maxWidth, double maxHeight, double scale) const
{
    TextLayout::Options o;
    o.defaultFont = m_font.withSize(m_font.size * scale);
    o.defaultColor = m_textColor;
    // Disabled halves the colour's alpha. While highlighted, a highlighted colour, when set,
    // replaces both.
    if (!m_enabled)
        o.defaultColor = m_textColor.withAlpha(m_textColor.a * 0.5);
    if (m_highlighted && m_highlightedTextColor)
        o.defaultColor = *m_highlightedTextColor;
    o.maxWidth = maxWidth;
    o.maxHeight = maxHeight;
    o.numberOfLines = m_numberOfLines;
    o.lineBreakMode = m_lineBreakMode;
    o.alignment = m_alignment;
    return o;
}

Size Label::measure(double maxWidth, double maxHeight, double scale) const
{
    // Empty text measures as zero, whatever the font.
    if (m_text.empty())
        return {0, 0};
    TextLayout::Options o = options(maxWidth, maxHeight, scale);
    Size s = TextLayout::size(scaledText(scale), o);
    double px = screenScale();
    return {ceilToPixel(s.width, px), ceilToPixel(s.height, px)};
}

Size Label::sizeThatFits(Size size) const
{
    // Single-line labels and zero or negative widths measure without wrapping.
    double maxWidth = (m_numberOfLines == 1 || size.width <= 0) ? kGreatestFiniteMagnitude : size.width;
    return measure(maxWidth, kGreatestFiniteMagnitude);
}

Size Label::intrinsicContentSize() const
{
    double w = m_preferredMaxLayoutWidth > 0 && m_numberOfLines != 1 ? m_preferredMaxLayoutWidth : kGreatestFiniteMagnitude;
    return intrinsicContentSizeForWidth(w);
}

Size Label::intrinsicContentSizeForWidth(double width) const
{
    double w = kGreatestFiniteMagnitude;
    // Single-line labels are always unbounded. Multi-line labels prefer preferredMaxLayoutWidth,
    // then the given positive width.
    if (m_numberOfLines != 1) {
        if (m_preferredMaxLayoutWidth > 0)
            w = m_preferredMaxLayoutWidth;
        else if (width > 0)
            w = width;
    }
    // Looks up by exact width. Above eight entries the oldest is dropped before adding, so at most
    // nine are kept.
    for (auto& [key, value] : m_measureCache)
        if (key == w)
            return value;
    Size s = measure(w, kGreatestFiniteMagnitude);
    if (m_measureCache.size() > 8)
        m_measureCache.erase(m_measureCache.begin());
    m_measureCache.emplace_back(w, s);
    return s;
}

Rect Label::textRect(const Rect& bounds, int) const { return bounds; }

double Label::shrinkScale(const Rect& rect) const
{
    // Shrinking is off, the text is empty, or the width is not positive: the full size is used.
    if (!m_adjustsFontSize || m_text.empty() || rect.width() <= 0)
        return 1.0;
    // Single-line text fits by its unwrapped width. Multi-line text wraps at the rect width with
    // no line limit, then is checked against the line limit and the height.
    auto fits = [&](double scale) {
        if (m_numberOfLines == 1) {
            TextLayout::Options o = options(kGreatestFiniteMagnitude, kGreatestFiniteMagnitude, scale);
            return TextLayout::size(scaledText(scale), o).width <= rect.width() + 1e-6;
        }
        TextLayout::Options o = options(rect.width(), kGreatestFiniteMagnitude, scale);
        o.numberOfLines = 0;
        auto m = TextLayout::measure(scaledText(scale), o);
        bool linesOk = m_numberOfLines == 0 || m.lineCount <= m_numberOfLines;
        return linesOk && m.size.height <= rect.height() + 1e-6;
    };
    if (fits(1.0))
        return 1.0;
    // Without a minimum factor, the floor is one point's worth of the font: a 17-point font may
    // shrink to 1/17, about 0.059.
    double floor = m_minimumScaleFactor > 0 ? m_minimumScaleFactor : 1.0 / std::max(1.0, m_font.size);
    // When even the floor does not fit, the floor is returned and the text truncates or clips.
    if (!fits(floor))
        return floor;
    double lo = floor, hi = 1.0;
    // lo always fits and hi never does. Sixteen halvings of a 0.5–1 interval leave about 7.6e-6 of
    // uncertainty, and the fitting bound is returned.
    for (int i = 0; i < 16; ++i) {
        double mid = (lo + hi) / 2;
        if (fits(mid))
            lo = mid;
        else
            hi = mid;
    }
    return lo;
}

double Label::effectiveFontSize() const
{
    Rect r = textRect(bounds(), m_numberOfLines);
    return m_font.size * shrinkScale(r);
}

bool Label::isTruncated() const
{
    if (m_text.empty())
        return false;
    Rect r = textRect(bounds(), m_numberOfLines);
    double scale = shrinkScale(r);
    TextLayout::Options o = options(r.width(), r.height(), scale);
    return TextLayout::measure(scaledText(scale), o).truncated;
}

int Label::displayedLineCount() const
{
    if (m_text.empty())
        return 0;
    Rect r = textRect(bounds(), m_numberOfLines);
    double scale = shrinkScale(r);
    TextLayout::Options o = options(r.width(), r.height(), scale);
    return TextLayout::measure(scaledText(scale), o).lineCount;
}

void Label::drawText(GraphicsContext& gc, const Rect& rect) const
{
    if (m_text.empty())
        return;
    double scale = shrinkScale(rect);
    TextLayout::Options o = options(rect.width(), rect.height(), scale);
    AttributedString text = scaledText(scale);
    Size s = TextLayout::size(text, o);
    // The platform centres the text block vertically in the label.
    double y = rect.y() + (rect.height() - s.height) / 2;
    TextLayout::draw(gc, text, {rect.x(), y, rect.width(), s.height}, o);
}

void Label::draw(GraphicsContext& gc, const Rect&) const
{
    // textRect returns the bounds unchanged, so the text is laid out in the whole view.
    drawText(gc, textRect(bounds(), m_numberOfLines));
}

} // namespace host::ui
