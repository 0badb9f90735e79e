#pragma once
// A one-line text field. Typing goes through insertText / deleteBackward (what the simulated keyboard
// and ui::testing use): each change is first offered to the delegate (shouldChangeCharacters with the
// UTF-16 range and the replacement), then applied, then EditingChanged is sent and the platform's
// "UITextFieldTextDidChangeNotification" posted. Setting text in code sends nothing.
#include "host/foundation/TextRange.h"
#include "host/graphics/AttributedString.h"
#include "host/ui/Control.h"
#include "host/ui/TextInputTraits.h"

#include <optional>

namespace host::ui {

class TextField;

class TextFieldDelegate {
public:
    virtual ~TextFieldDelegate() = default;
    virtual bool textFieldShouldBeginEditing(TextField&) { return true; }
    virtual void textFieldDidBeginEditing(TextField&) {}
    virtual bool textFieldShouldEndEditing(TextField&) { return true; }
    virtual void textFieldDidEndEditing(TextField&) {}
    virtual bool shouldChangeCharacters(TextField&, host::TextRange range, const std::string& replacement) { return true; }
    virtual bool textFieldShouldClear(TextField&) { return true; }
    virtual bool textFieldShouldReturn(TextField&) { return true; }
};

enum class TextBorderStyle { None = 0, Line = 1, Bezel = 2, RoundedRect = 3 };
enum class TextFieldViewMode { Never = 0, WhileEditing = 1, UnlessEditing = 2, Always = 3 };

class TextField : public Control {
public:
    TextField();
    explicit TextField(const Rect& frame);

    static std::shared_ptr<TextField> create(const Rect& frame = {}) { return std::make_shared<TextField>(frame); }

    const std::string& text() const { return m_text; }
    void setText(std::string text);
    const std::string& placeholder() const { return m_placeholder; }
    void setPlaceholder(std::string placeholder) { m_placeholder = std::move(placeholder); }
    const Color& placeholderColor() const { return m_placeholderColor; }
    void setPlaceholderColor(const Color& color) { m_placeholderColor = color; }
    const Font& font() const { return m_font; }
    void setFont(const Font& font);
    const Color& textColor() const { return m_textColor; }
    void setTextColor(const Color& color) { m_textColor = color; }
    TextAlignment textAlignment() const { return m_alignment; }
    void setTextAlignment(TextAlignment alignment) { m_alignment = alignment; }
    TextBorderStyle borderStyle() const { return m_borderStyle; }
    void setBorderStyle(TextBorderStyle style);
    KeyboardType keyboardType() const { return m_keyboardType; }
    void setKeyboardType(KeyboardType type) { m_keyboardType = type; }
    ReturnKeyType returnKeyType() const { return m_returnKeyType; }
    void setReturnKeyType(ReturnKeyType type) { m_returnKeyType = type; }
    bool isSecureTextEntry() const { return m_secure; }
    void setSecureTextEntry(bool secure) { m_secure = secure; }
    AutocapitalizationType autocapitalizationType() const { return m_autocap; }
    void setAutocapitalizationType(AutocapitalizationType t) { m_autocap = t; }
    bool clearsOnBeginEditing() const { return m_clearsOnBegin; }
    void setClearsOnBeginEditing(bool clears) { m_clearsOnBegin = clears; }
    TextFieldViewMode clearButtonMode() const { return m_clearButtonMode; }
    void setClearButtonMode(TextFieldViewMode mode) { m_clearButtonMode = mode; }
    const std::shared_ptr<View>& leftView() const { return m_leftView; }
    void setLeftView(std::shared_ptr<View> view);
    TextFieldViewMode leftViewMode() const { return m_leftViewMode; }
    void setLeftViewMode(TextFieldViewMode mode);
    const std::shared_ptr<View>& rightView() const { return m_rightView; }
    void setRightView(std::shared_ptr<View> view);
    TextFieldViewMode rightViewMode() const { return m_rightViewMode; }
    void setRightViewMode(TextFieldViewMode mode);

    std::shared_ptr<TextFieldDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<TextFieldDelegate> delegate) { m_delegate = std::move(delegate); }

    bool isEditing() const { return m_editing; }

    // --- typing ---
    // Types text at the end, as the keyboard would: characters the keyboard kind cannot type are left
    // out; returns false when something was refused (by the keyboard or the delegate).
    bool insertText(const std::string& text);
    // Pastes text at the end as one change (no keyboard filtering).
    bool paste(const std::string& text);
    // Deletes the last character; false when the delegate refused or there was nothing.
    bool deleteBackward();
    // The clear button.
    void clear();
    // The return key: asks the delegate, sends EditingDidEndOnExit and, when someone listens for it,
    // ends editing.
    void pressReturn();

    // Rectangles of the text while shown and while editing, and of the placeholder (overridable: insets).
    virtual Rect textRect(const Rect& bounds) const;
    virtual Rect editingRect(const Rect& bounds) const;
    virtual Rect placeholderRect(const Rect& bounds) const { return textRect(bounds); }
    virtual Rect leftViewRect(const Rect& bounds) const;
    virtual Rect rightViewRect(const Rect& bounds) const;

    bool canBecomeFirstResponder() const override { return isEnabled() && !isHidden(); }
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;

    Size intrinsicContentSize() const override;
    Size sizeThatFits(Size size) const override { return intrinsicContentSize(); }
    void layoutSubviews() override;
    void draw(GraphicsContext& context, const Rect& rect) const override;
    void touchesEnded(const TouchSet& touches, const Event& event) override;

private:
    bool replace(host::TextRange range, const std::string& replacement);
    bool showsView(TextFieldViewMode mode) const;

    std::string m_text;
    std::string m_placeholder;
    Color m_placeholderColor = Color::placeholderGray();
    Font m_font = Font::system(17);
    Color m_textColor = Color::black();
    TextAlignment m_alignment = TextAlignment::Natural;
    TextBorderStyle m_borderStyle = TextBorderStyle::None;
    KeyboardType m_keyboardType = KeyboardType::Default;
    ReturnKeyType m_returnKeyType = ReturnKeyType::Default;
    AutocapitalizationType m_autocap = AutocapitalizationType::Sentences;
    bool m_secure = false;
    bool m_clearsOnBegin = false;
    TextFieldViewMode m_clearButtonMode = TextFieldViewMode::Never;
    std::shared_ptr<View> m_leftView;
    TextFieldViewMode m_leftViewMode = TextFieldViewMode::Never;
    std::shared_ptr<View> m_rightView;
    TextFieldViewMode m_rightViewMode = TextFieldViewMode::Never;
    std::weak_ptr<TextFieldDelegate> m_delegate;
    bool m_editing = false;
};

using TextFieldPtr = std::shared_ptr<TextField>;

} // namespace host::ui
