#pragma once
// A label: one or more lines of (possibly styled) text, measured and drawn with pango. Text is drawn
// vertically centred in the text rectangle, aligned horizontally, wrapped to numberOfLines (0: any),
// the last line truncated as lineBreakMode says; with adjustsFontSizeToFitWidth the font shrinks (down
// to minimumScaleFactor of its size) until the text fits.
#include "host/graphics/AttributedString.h"
#include "host/graphics/TextLayout.h"
#include "host/ui/View.h"

#include <optional>

namespace host::ui {

class Label : public View {
public:
    Label();
    explicit Label(const Rect& frame);

    static std::shared_ptr<Label> create(const Rect& frame = {}) { return std::make_shared<Label>(frame); }

    const std::string& text() const { return m_text; }
    void setText(std::string text);
    // Styled text; setting it replaces the plain text, setting the plain text drops it.
    const std::optional<AttributedString>& attributedText() const { return m_attributedText; }
    void setAttributedText(std::optional<AttributedString> text);
    // Observes the text: the block hears every text set that changes it (the plain text of styled
    // text), not the current one, until the disposable ends.
    [[nodiscard]] Disposable observeText(std::function<void(const std::string& text)> block);

    const Font& font() const { return m_font; }
    void setFont(const Font& font);
    const Color& textColor() const { return m_textColor; }
    void setTextColor(const Color& color);
    TextAlignment textAlignment() const { return m_alignment; }
    void setTextAlignment(TextAlignment alignment);
    int numberOfLines() const { return m_numberOfLines; }
    void setNumberOfLines(int lines);
    LineBreakMode lineBreakMode() const { return m_lineBreakMode; }
    void setLineBreakMode(LineBreakMode mode);
    bool adjustsFontSizeToFitWidth() const { return m_adjustsFontSize; }
    void setAdjustsFontSizeToFitWidth(bool adjusts);
    double minimumScaleFactor() const { return m_minimumScaleFactor; }
    void setMinimumScaleFactor(double factor);
    double preferredMaxLayoutWidth() const { return m_preferredMaxLayoutWidth; }
    void setPreferredMaxLayoutWidth(double width);
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled) { m_enabled = enabled; }
    const std::optional<Color>& highlightedTextColor() const { return m_highlightedTextColor; }
    void setHighlightedTextColor(std::optional<Color> c) { m_highlightedTextColor = c; }
    bool isHighlighted() const { return m_highlighted; }
    void setHighlighted(bool h) { m_highlighted = h; }

    // The text with the label's font, colour and alignment filled in where the text has none.
    AttributedString effectiveText() const;
    // The font size the text is drawn at after shrinking (the font's size when nothing shrinks).
    double effectiveFontSize() const;
    // True when the text does not fit and the last shown line is truncated (or lines are dropped).
    bool isTruncated() const;
    // Number of lines the text takes as drawn now.
    int displayedLineCount() const;

    // The rectangle the text is laid out in (overridable: insets).
    virtual Rect textRect(const Rect& bounds, int numberOfLines) const;
    virtual void drawText(GraphicsContext& context, const Rect& rect) const;

    Size sizeThatFits(Size size) const override;
    Size intrinsicContentSize() const override;
    void draw(GraphicsContext& context, const Rect& rect) const override;

    Size intrinsicContentSizeForWidth(double width) const override;

protected:
    Size measure(double maxWidth, double maxHeight, double scale = 1.0) const;
    double shrinkScale(const Rect& rect) const;
    void textChanged();

private:
    TextLayout::Options options(double maxWidth, double maxHeight, double scale) const;
    AttributedString scaledText(double scale) const;

    std::string m_text;
    std::optional<AttributedString> m_attributedText;
    Font m_font = Font::system(Font::kLabelFontSize);
    Color m_textColor = Color::black();
    TextAlignment m_alignment = TextAlignment::Natural;
    int m_numberOfLines = 1;
    LineBreakMode m_lineBreakMode = LineBreakMode::TruncatingTail;
    bool m_adjustsFontSize = false;
    double m_minimumScaleFactor = 0;
    double m_preferredMaxLayoutWidth = 0;
    bool m_enabled = true;
    bool m_highlighted = false;
    std::optional<Color> m_highlightedTextColor;

    mutable std::vector<std::pair<double, Size>> m_measureCache;
    std::unique_ptr<Subject<std::string>> m_textChanges; // made by the first observer
};

using LabelPtr = std::shared_ptr<Label>;

} // namespace host::ui
