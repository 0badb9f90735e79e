/*
 * Implements a one-line text field that stores its text as UTF-8 but talks to its delegate in
 * UTF-16 ranges. Each keyboard-style edit (insertText, paste, deleteBackward) ends in replace.
 * replace asks the delegate, splices m_text, invalidates the intrinsic size, and sends
 * EditingChanged plus a change notification; clear repeats that tail by hand. becomeFirstResponder
 * and resignFirstResponder flip m_editing, which showsView reads, so the side views, textRect and
 * draw follow the editing state after the layout they request.
 */
#include "host/ui/TextField.h"

#include "host/foundation/AppEnvironment.h"
#include "host/foundation/NotificationCenter.h"
#include "host/foundation/TextEncoding.h"
#include "host/graphics/GraphicsContext.h"
#include "host/ui/Application.h"

#include <algorithm>

namespace host::ui {

namespace {
void post(const char* name, const void* object)
{
    // Notifications go out only when an app environment exists, so fields built without one post
    // nothing.
    if (host::AppEnvironment::currentOrNull())
        host::NotificationCenter::defaultCenter().post(name, object);
}

// The UTF-8 characters of a text, one string each.
std::vector<std::string> characters(const std::string& s)
{
    std::vector<std::string> out;
    for (std::size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        // The length comes from the UTF-8 lead byte: below 0x80 one byte, 110xxxxx two, 1110xxxx
        // three, 11110xxx four, and any other byte is taken alone. For "é" the lead 0xC3 shifted
        // right by 5 is 6, so it takes two bytes.
        std::size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
        out.push_back(s.substr(i, n));
        i += n;
    }
    return out;
}
} // namespace

TextField::TextField() : TextField(Rect{}) {}

TextField::TextField(const Rect& frame) : Control(frame)
{
    setContentVerticalAlignment(ContentVerticalAlignment::Center);
}

void TextField::setText(std::string text)
{
    m_text = std::move(text);
    invalidateIntrinsicContentSize();
}

void TextField::setFont(const Font& font)
{
    m_font = font;
    invalidateIntrinsicContentSize();
}

void TextField::setBorderStyle(TextBorderStyle style)
{
    m_borderStyle = style;
    // A rounded border gets a white background only when none was set, so an explicit background
    // color survives the style change.
    if (style == TextBorderStyle::RoundedRect && !backgroundColor())
        setBackgroundColor(Color::white());
    invalidateIntrinsicContentSize();
}

void TextField::setLeftView(std::shared_ptr<View> view)
{
    // The old view is detached only while it is still this field's subview, so a view already
    // moved elsewhere stays where it is.
    if (m_leftView && m_leftView->superview() == this)
        m_leftView->removeFromSuperview();
    m_leftView = std::move(view);
    if (m_leftView)
        addSubview(m_leftView);
    setNeedsLayout();
}

void TextField::setLeftViewMode(TextFieldViewMode mode)
{
    m_leftViewMode = mode;
    setNeedsLayout();
}

void TextField::setRightView(std::shared_ptr<View> view)
{
    if (m_rightView && m_rightView->superview() == this)
        m_rightView->removeFromSuperview();
    m_rightView = std::move(view);
    if (m_rightView)
        addSubview(m_rightView);
    setNeedsLayout();
}

void TextField::setRightViewMode(TextFieldViewMode mode)
{
    m_rightViewMode = mode;
    setNeedsLayout();
}

bool TextField::showsView(TextFieldViewMode mode) const
{
    switch (mode) {
    case TextFieldViewMode::Never: return false;
    case TextFieldViewMode::Always: return true;
    case TextFieldViewMode::WhileEditing: return m_editing;
    case TextFieldViewMode::UnlessEditing: return !m_editing;
    }
    return false;
}

Rect TextField::leftViewRect(const Rect& b) const
{
    if (!m_leftView)
        return {};
    Size s = m_leftView->frame().size;
    // The left view keeps its own size, sits at the left edge and is centered vertically: bounds
    // height 30 and view height 16 give y = 7.
    return {b.x(), b.y() + (b.height() - s.height) / 2, s.width, s.height};
}

Rect TextField::rightViewRect(const Rect& b) const
{
    if (!m_rightView)
        return {};
    Size s = m_rightView->frame().size;
    return {b.maxX() - s.width, b.y() + (b.height() - s.height) / 2, s.width, s.height};
}

Rect TextField::textRect(const Rect& b) const
{
    Rect r = b;
    // Rounded and bezel borders keep 7 points clear on each side; these 7 on both sides are the 14
    // added to the intrinsic width.
    double pad = (m_borderStyle == TextBorderStyle::RoundedRect || m_borderStyle == TextBorderStyle::Bezel) ? 7 : 0;
    r = r.insetBy(pad, 0);
    if (m_leftView && showsView(m_leftViewMode)) {
        double w = leftViewRect(b).width();
        // A shown left view moves the text start right by its width; a hidden one takes no space,
        // though it stays a subview.
        r = {r.x() + w, r.y(), r.width() - w, r.height()};
    }
    if (m_rightView && showsView(m_rightViewMode))
        r.size.width -= rightViewRect(b).width();
    // Clamped at zero so wide side views in a narrow field never give a negative text width.
    r.size.width = std::max(0.0, r.width());
    return r;
}

Rect TextField::editingRect(const Rect& b) const { return textRect(b); }

void TextField::layoutSubviews()
{
    Control::layoutSubviews();
    if (m_leftView) {
        m_leftView->setHidden(!showsView(m_leftViewMode));
        m_leftView->setFrame(leftViewRect(bounds()));
    }
    if (m_rightView) {
        m_rightView->setHidden(!showsView(m_rightViewMode));
        m_rightView->setFrame(rightViewRect(bounds()));
    }
}

Size TextField::intrinsicContentSize() const
{
    double lh = m_font.lineHeight();
    // While the text is empty the placeholder sizes the field, so an empty field with a
    // placeholder keeps a width.
    Size t = TextLayout::size(m_text.empty() ? m_placeholder : m_text, m_font);
    bool rounded = m_borderStyle == TextBorderStyle::RoundedRect || m_borderStyle == TextBorderStyle::Bezel;
    // Rounded styles add 12 points of height: a line height of 20.5 gives ceil(32.5) = 33.
    return {t.width + (rounded ? 14 : 0), std::ceil(lh + (rounded ? 12 : 0))};
}

bool TextField::becomeFirstResponder()
{
    if (isFirstResponder())
        return true;
    if (!canBecomeFirstResponder())
        return false;
    // A strong reference keeps the field alive while callbacks and actions run, even if one of
    // them drops the last outside owner.
    auto keep = weak_from_this().lock();
    auto d = delegate();
    // The delegate can refuse before any responder change, so a refusal leaves focus and m_editing
    // untouched.
    if (d && !d->textFieldShouldBeginEditing(*this))
        return false;
    // m_editing is set only after the base class accepted, so it does not claim editing on a
    // refused change.
    if (!Control::becomeFirstResponder())
        return false;
    m_editing = true;
    // Clearing on begin bypasses replace, so neither the delegate nor EditingChanged hears of it.
    if (m_clearsOnBegin)
        m_text.clear();
    setNeedsLayout();
    // The application is told before actions and delegate callbacks run, so those already see the
    // new focus.
    if (auto* app = Application::existing())
        app->textInputFocusChanged();
    sendActionsForControlEvents(ControlEvent::EditingDidBegin);
    if (d)
        d->textFieldDidBeginEditing(*this);
    post("UITextFieldTextDidBeginEditingNotification", this);
    return true;
}

bool TextField::resignFirstResponder()
{
    if (!isFirstResponder())
        return true;
    auto keep = weak_from_this().lock();
    auto d = delegate();
    if (d && !d->textFieldShouldEndEditing(*this))
        return false;
    // The base result is not checked; once the delegate agreed, editing ends and the end events
    // are sent.
    Control::resignFirstResponder();
    m_editing = false;
    setNeedsLayout();
    if (auto* app = Application::existing())
        app->textInputFocusChanged();
    sendActionsForControlEvents(ControlEvent::EditingDidEnd);
    if (d)
        d->textFieldDidEndEditing(*this);
    post("UITextFieldTextDidEndEditingNotification", this);
    return true;
}

bool TextField::replace(host::TextRange range, const std::string& replacement)
{
    auto keep = weak_from_this().lock();
    if (auto d = delegate(); d && !d->shouldChangeCharacters(*this, range, replacement))
        return false;
    // UTF-16 offsets become UTF-8 byte offsets before splicing: in "aé!" the range {2,1} maps to
    // bytes 3..4, which removes "!".
    std::size_t start = host::TextEncoding::utf8OffsetOfUtf16(m_text, range.location);
    std::size_t end = host::TextEncoding::utf8OffsetOfUtf16(m_text, range.end());
    m_text = m_text.substr(0, start) + replacement + m_text.substr(end);
    invalidateIntrinsicContentSize();
    sendActionsForControlEvents(ControlEvent::EditingChanged);
    post("UITextFieldTextDidChangeNotification", this);
    return true;
}

bool TextField::insertText(const std::string& text)
{
    bool all = true;
    for (const auto& ch : characters(text)) {
        // Each character is filtered and offered on its own, so a refused character does not stop
        // the rest, but it turns the result false.
        if (!keyboardCanType(m_keyboardType, ch)) {
            all = false;
            continue;
        }
        std::size_t len = host::TextEncoding::utf16Length(m_text);
        if (!replace({len, 0}, ch))
            all = false;
    }
    return all;
}

bool TextField::paste(const std::string& text)
{
    std::size_t len = host::TextEncoding::utf16Length(m_text);
    return replace({len, 0}, text);
}

bool TextField::deleteBackward()
{
    if (m_text.empty())
        return false;
    auto chars = characters(m_text);
    // The last character can span two UTF-16 units: for "ab" plus a four-byte character, len is 4
    // and lastLen 2, so {2,2} is deleted.
    std::size_t lastLen = host::TextEncoding::utf16Length(chars.back());
    std::size_t len = host::TextEncoding::utf16Length(m_text);
    return replace({len - lastLen, lastLen}, "");
}

void TextField::clear()
{
    auto keep = weak_from_this().lock();
    if (auto d = delegate(); d && !d->textFieldShouldClear(*this))
        return;
    // The delegate is asked even when the text is already empty; an empty field then sends no
    // change events.
    if (m_text.empty())
        return;
    m_text.clear();
    invalidateIntrinsicContentSize();
    sendActionsForControlEvents(ControlEvent::EditingChanged);
    post("UITextFieldTextDidChangeNotification", this);
}

void TextField::pressReturn()
{
    auto keep = weak_from_this().lock();
    if (auto d = delegate())
        d->textFieldShouldReturn(*this);
    // Listeners are counted before the actions run, so targets those actions add or remove do not
    // change whether editing ends.
    bool listened = actionCount(ControlEvent::EditingDidEndOnExit) > 0;
    sendActionsForControlEvents(ControlEvent::EditingDidEndOnExit);
    if (listened)
        resignFirstResponder();
}

void TextField::touchesEnded(const TouchSet& touches, const Event& event)
{
    Control::touchesEnded(touches, event);
    // A tap ending inside an enabled field starts editing, still subject to the hidden check and
    // the delegate.
    if (isEnabled() && isTouchInside())
        becomeFirstResponder();
}

void TextField::draw(GraphicsContext& gc, const Rect&) const
{
    Rect b = bounds();
    if (m_borderStyle == TextBorderStyle::RoundedRect || m_borderStyle == TextBorderStyle::Bezel) {
        // Inset by a quarter point so the half-point stroke stays inside the bounds; the one-point
        // line below is inset by half.
        BezierPath border = BezierPath::roundedRect(b.insetBy(0.25, 0.25), 5);
        border.lineWidth = 0.5;
        gc.setStrokeColor(Color(0.8, 0.8, 0.8, 1));
        gc.strokePath(border);
    } else if (m_borderStyle == TextBorderStyle::Line) {
        gc.setStrokeColor(Color::black());
        gc.setLineWidth(1);
        gc.strokeRect(b.insetBy(0.5, 0.5));
    }
    bool showPlaceholder = m_text.empty();
    // Subclasses can move the text while editing through editingRect; the placeholder has its own
    // rect.
    Rect r = showPlaceholder ? placeholderRect(b) : (m_editing ? editingRect(b) : textRect(b));
    std::string shown = m_text;
    if (m_secure && !showPlaceholder) {
        // Secure entry shows one dot per UTF-8 character, so a two-byte character still shows a
        // single dot.
        std::size_t n = characters(m_text).size();
        shown.clear();
        for (std::size_t i = 0; i < n; ++i)
            shown += "\u2022";
    }
    if (showPlaceholder)
        shown = m_placeholder;
    if (shown.empty())
        return;
    TextLayout::Options o;
    o.defaultFont = m_font;
    o.defaultColor = showPlaceholder ? m_placeholderColor : m_textColor;
    o.alignment = m_alignment;
    o.numberOfLines = 1;
    o.maxWidth = r.width();
    // The text is held to one line of the rect's width and cut at the tail when longer.
    o.lineBreakMode = LineBreakMode::TruncatingTail;
    AttributedString text(shown);
    Size s = TextLayout::size(text, o);
    // The measured line is centered vertically in the text rect.
    TextLayout::draw(gc, text, {r.x(), r.y() + (r.height() - s.height) / 2, r.width(), s.height}, o);
}

} // namespace host::ui
