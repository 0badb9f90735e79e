/*
 * Implements a scrolling multi-line text view whose content height comes from laying out the text
 * at the width left after insets and line padding. Setters that change size reset a one-entry
 * cache keyed by width, and layoutSubviews puts the measured height into the content size. Edits
 * go through replace, which asks the delegate, splices the UTF-8 text at UTF-16 offsets and calls
 * setText, so any attributed text is dropped on the first edit. The delegate lives in the scroll
 * view's delegate slot and is cast back when read.
 */
#include "host/ui/TextView.h"

#include "host/foundation/AppEnvironment.h"
#include "host/foundation/NotificationCenter.h"
#include "host/foundation/TextEncoding.h"
#include "host/graphics/GraphicsContext.h"
#include "host/ui/Application.h"

#include <algorithm>

namespace host::ui {

namespace {
constexpr double kLinePadding = 5; // each side of the text container
}

TextView::TextView() : TextView(Rect{}) {}

TextView::TextView(const Rect& frame) : ScrollView(frame)
{
    setBackgroundColor(Color::white());
    setAlwaysBounceVertical(true);
}

std::shared_ptr<TextViewDelegate> TextView::delegate() const
{
    // A scroll delegate that is not a TextViewDelegate reads back as null, so text callbacks are
    // skipped for it.
    return std::dynamic_pointer_cast<TextViewDelegate>(scrollDelegate());
}

void TextView::setDelegate(std::weak_ptr<TextViewDelegate> delegate)
{
    setScrollDelegate(std::static_pointer_cast<ScrollViewDelegate>(delegate.lock()));
}

void TextView::setText(std::string text)
{
    m_text = std::move(text);
    m_attributedText.reset();
    // -1 marks the cache as empty, so the next textSize call measures again.
    m_cachedWidth = -1;
    setNeedsLayout();
}

void TextView::setAttributedText(std::optional<AttributedString> text)
{
    m_attributedText = std::move(text);
    m_text = m_attributedText ? m_attributedText->string() : std::string();
    m_cachedWidth = -1;
    setNeedsLayout();
}

void TextView::setFont(const Font& font)
{
    m_font = font;
    m_cachedWidth = -1;
    setNeedsLayout();
}

void TextView::setTextAlignment(TextAlignment alignment)
{
    m_alignment = alignment;
    // Alignment only resets the cache and requests no layout.
    m_cachedWidth = -1;
}

void TextView::setTextContainerInset(const EdgeInsets& inset)
{
    m_inset = inset;
    m_cachedWidth = -1;
    setNeedsLayout();
}

AttributedString TextView::content() const { return m_attributedText ? *m_attributedText : AttributedString(m_text); }

TextLayout::Options TextView::layoutOptions(double width) const
{
    TextLayout::Options o;
    o.defaultFont = m_font;
    o.defaultColor = m_textColor;
    o.alignment = m_alignment;
    o.numberOfLines = 0;
    o.lineBreakMode = LineBreakMode::WordWrapping;
    // The width is floored at 1 so very narrow or negative widths still lay out.
    o.maxWidth = std::max(1.0, width);
    return o;
}

Size TextView::textSize(double width) const
{
    // Only the last width is remembered, so alternating widths measure again each time.
    if (width != m_cachedWidth) {
        m_cachedWidth = width;
        // Empty text still measures one line, so an empty view keeps a line's height.
        m_cachedSize = m_text.empty() ? Size{0, m_font.lineHeight()} : TextLayout::size(content(), layoutOptions(width));
    }
    return m_cachedSize;
}

Size TextView::sizeThatFits(Size size) const
{
    double width = size.width > 0 ? size.width : bounds().width();
    // The insets and 5 points of line padding per side come off: width 320 with zero side insets
    // leaves 310.
    double inner = width - m_inset.horizontal() - 2 * kLinePadding;
    Size t = textSize(inner);
    // With the default 8-point top and bottom insets, a 45.2-point text gives ceil(61.2) = 62.
    return {width, std::ceil(t.height + m_inset.vertical())};
}

void TextView::layoutSubviews()
{
    ScrollView::layoutSubviews();
    Size fit = sizeThatFits({bounds().width(), 0});
    // The content is as wide as the view, so only its height differs from the bounds.
    setContentSize({bounds().width(), fit.height});
}

void TextView::draw(GraphicsContext& gc, const Rect&) const
{
    if (m_text.empty())
        return;
    double inner = bounds().width() - m_inset.horizontal() - 2 * kLinePadding;
    Size t = textSize(inner);
    // The text box starts at the left inset plus line padding, at the top inset.
    TextLayout::draw(gc, content(), {m_inset.left + kLinePadding, m_inset.top, inner, t.height}, layoutOptions(inner));
}

void TextView::scrollRangeToVisible(host::TextRange range)
{
    layoutIfNeeded();
    std::size_t total = host::TextEncoding::utf16Length(m_text);
    // Layout runs first so the content size is current; a not-found range or empty text leaves the
    // offset as is.
    if (!range.found() || total == 0)
        return;
    if (range.end() >= total) {
        // The end of the text: all the way down, bottom inset included.
        setContentOffset(clampOffset({contentOffset().x, maximumContentOffset().y}));
        return;
    }
    // Where the range ends, measured by laying out the text up to it.
    std::string head = host::TextEncoding::substringUtf16(m_text, 0, std::min(total, range.end())).value_or(m_text);
    double inner = bounds().width() - m_inset.horizontal() - 2 * kLinePadding;
    double y = m_inset.top + TextLayout::size(AttributedString(head), layoutOptions(inner)).height;
    // The target is the line ending there: top inset 8, prefix height 45 and line height 15 give y
    // = 53 and a rect from 38 to 53.
    Rect target{0, std::max(0.0, y - m_font.lineHeight()), bounds().width(), m_font.lineHeight()};
    scrollRectToVisible(target, false);
}

bool TextView::becomeFirstResponder()
{
    if (isFirstResponder())
        return true;
    if (!canBecomeFirstResponder())
        return false;
    auto keep = weak_from_this().lock();
    auto d = delegate();
    if (d && !d->textViewShouldBeginEditing(*this))
        return false;
    if (!ScrollView::becomeFirstResponder())
        return false;
    m_editing = true;
    if (auto* app = Application::existing())
        app->textInputFocusChanged();
    if (d)
        d->textViewDidBeginEditing(*this);
    if (host::AppEnvironment::currentOrNull())
        host::NotificationCenter::defaultCenter().post("UITextViewTextDidBeginEditingNotification", this);
    return true;
}

bool TextView::resignFirstResponder()
{
    if (!isFirstResponder())
        return true;
    auto keep = weak_from_this().lock();
    auto d = delegate();
    if (d && !d->textViewShouldEndEditing(*this))
        return false;
    ScrollView::resignFirstResponder();
    m_editing = false;
    if (auto* app = Application::existing())
        app->textInputFocusChanged();
    if (d)
        d->textViewDidEndEditing(*this);
    if (host::AppEnvironment::currentOrNull())
        host::NotificationCenter::defaultCenter().post("UITextViewTextDidEndEditingNotification", this);
    return true;
}

bool TextView::replace(host::TextRange range, const std::string& replacement)
{
    auto keep = weak_from_this().lock();
    auto d = delegate();
    if (d && !d->shouldChangeText(*this, range, replacement))
        return false;
    std::size_t start = host::TextEncoding::utf8OffsetOfUtf16(m_text, range.location);
    std::size_t end = host::TextEncoding::utf8OffsetOfUtf16(m_text, range.end());
    // Going through setText drops attributes and resets the size cache and layout.
    setText(m_text.substr(0, start) + replacement + m_text.substr(end));
    if (d)
        d->textViewDidChange(*this);
    if (host::AppEnvironment::currentOrNull())
        host::NotificationCenter::defaultCenter().post("UITextViewTextDidChangeNotification", this);
    return true;
}

bool TextView::insertText(const std::string& text)
{
    if (!m_editable)
        return false;
    bool all = true;
    for (std::size_t i = 0; i < text.size();) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        std::size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
        std::string ch = text.substr(i, n);
        i += n;
        // Newlines pass for every keyboard type, so number pads can still break lines.
        if (!keyboardCanType(m_keyboardType, ch) && ch != "\n") {
            all = false;
            continue;
        }
        if (!replace({host::TextEncoding::utf16Length(m_text), 0}, ch))
            all = false;
    }
    return all;
}

bool TextView::deleteBackward()
{
    if (!m_editable || m_text.empty())
        return false;
    std::size_t i = m_text.size() - 1;
    // Steps back over UTF-8 continuation bytes (10xxxxxx) to the start of the last character.
    while (i > 0 && (static_cast<unsigned char>(m_text[i]) & 0xC0) == 0x80)
        --i;
    std::size_t len = host::TextEncoding::utf16Length(m_text);
    std::size_t last = host::TextEncoding::utf16Length(std::string_view(m_text).substr(i));
    // For "hé" the last character starts at byte 1; len 2 and last 1 delete {1,1}.
    return replace({len - last, last}, "");
}

void TextView::touchesEnded(const TouchSet& touches, const Event& event)
{
    // An editable view takes focus on a tap instead of passing the touch to the scroll view.
    if (m_editable)
        becomeFirstResponder();
    else
        ScrollView::touchesEnded(touches, event);
}

} // namespace host::ui
