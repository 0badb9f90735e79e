/*
 * Declares a multi-line scrolling text view and a delegate that extends the scroll view delegate
 * with editing and change callbacks. The view keeps plain text, optionally mirrored by attributed
 * text, plus a measured size cached for one width. Only editable, visible views take focus.
 */
#pragma once
// A multi-line text view that scrolls its text; editable ones take typing like text fields (the
// delegate sees each change first; "UITextViewTextDidChangeNotification" follows each change).
#include "host/foundation/TextRange.h"
#include "host/graphics/AttributedString.h"
#include "host/graphics/TextLayout.h"
#include "host/ui/ScrollView.h"
#include "host/ui/TextInputTraits.h"

#include <optional>

namespace host::ui {

class TextView;

// Each callback has a permissive default, so a delegate overrides only what it needs;
// shouldChangeText gets UTF-16 ranges.
class TextViewDelegate : public ScrollViewDelegate {
public:
    virtual bool textViewShouldBeginEditing(TextView&) { return true; }
    virtual void textViewDidBeginEditing(TextView&) {}
    virtual bool textViewShouldEndEditing(TextView&) { return true; }
    virtual void textViewDidEndEditing(TextView&) {}
    virtual bool shouldChangeText(TextView&, host::TextRange range, const std::string& replacement) { return true; }
    virtual void textViewDidChange(TextView&) {}
};

class TextView : public ScrollView {
public:
    TextView();
    explicit TextView(const Rect& frame);

    static std::shared_ptr<TextView> create(const Rect& frame = {}) { return std::make_shared<TextView>(frame); }

    const std::string& text() const { return m_text; }
    void setText(std::string text);
    // When set, this is what is measured and drawn, and text holds its plain string.
    const std::optional<AttributedString>& attributedText() const { return m_attributedText; }
    void setAttributedText(std::optional<AttributedString> text);
    const Font& font() const { return m_font; }
    void setFont(const Font& font);
    const Color& textColor() const { return m_textColor; }
    void setTextColor(const Color& color) { m_textColor = color; }
    TextAlignment textAlignment() const { return m_alignment; }
    void setTextAlignment(TextAlignment alignment);
    bool isEditable() const { return m_editable; }
    // Turning editing off makes insertText and deleteBackward return false and lets touches reach
    // the scroll view.
    void setEditable(bool editable) { m_editable = editable; }
    bool isSelectable() const { return m_selectable; }
    void setSelectable(bool selectable) { m_selectable = selectable; }
    EdgeInsets textContainerInset() const { return m_inset; }
    void setTextContainerInset(const EdgeInsets& inset);
    KeyboardType keyboardType() const { return m_keyboardType; }
    void setKeyboardType(KeyboardType type) { m_keyboardType = type; }
    ReturnKeyType returnKeyType() const { return m_returnKeyType; }
    void setReturnKeyType(ReturnKeyType type) { m_returnKeyType = type; }

    // Reads the scroll delegate slot and yields null when that holds another kind of delegate.
    std::shared_ptr<TextViewDelegate> delegate() const;
    // Shares the slot with the scroll delegate, so setting either replaces the other.
    void setDelegate(std::weak_ptr<TextViewDelegate> delegate);

    bool insertText(const std::string& text);
    bool deleteBackward();
    // Scrolls so that the end of the range shows (the log viewers scroll to the end this way).
    void scrollRangeToVisible(host::TextRange range);

    // Enabled state is not checked here, only editability and visibility.
    bool canBecomeFirstResponder() const override { return m_editable && !isHidden(); }
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;
    bool isEditing() const { return m_editing; }

    Size sizeThatFits(Size size) const override;
    void layoutSubviews() override;
    void draw(GraphicsContext& context, const Rect& rect) const override;
    void touchesEnded(const TouchSet& touches, const Event& event) override;

private:
    AttributedString content() const;
    TextLayout::Options layoutOptions(double width) const;
    Size textSize(double width) const;
    bool replace(host::TextRange range, const std::string& replacement);

    std::string m_text;
    std::optional<AttributedString> m_attributedText;
    Font m_font = Font::system(12);
    Color m_textColor = Color::black();
    TextAlignment m_alignment = TextAlignment::Natural;
    bool m_editable = true;
    bool m_selectable = true;
    bool m_editing = false;
    // 8 points above and below the text, none at the sides; the line padding adds side spacing.
    EdgeInsets m_inset{8, 0, 8, 0};
    KeyboardType m_keyboardType = KeyboardType::Default;
    ReturnKeyType m_returnKeyType = ReturnKeyType::Default;
    // -1 marks the cache empty; both fields are mutable so const measuring can fill them.
    mutable double m_cachedWidth = -1;
    mutable Size m_cachedSize;
};

using TextViewPtr = std::shared_ptr<TextView>;

} // namespace host::ui
