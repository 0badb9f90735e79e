#pragma once
// A read-only text view for texts of megabytes (a log file): the text is cut into paragraphs at its
// line feeds once, and a paragraph is laid out with pango only when it comes into view (or when a
// range in it is scrolled to); the others keep an estimate of their height. Ranges take a colour, a
// font and a background (a search's highlight) without the text being copied or laid out again.
// Ranges count UTF-16 code units, as the application's searches report them.
#include "host/foundation/TextRange.h"
#include "host/graphics/AttributedString.h"
#include "host/ui/ScrollView.h"

#include <cstddef>
#include <string>
#include <vector>

namespace host::ui {

class LargeTextView : public ScrollView {
public:
    LargeTextView();
    explicit LargeTextView(const Rect& frame);

    // UTF-8 text; ill-formed bytes should have been repaired by the caller.
    void setText(std::string text);
    const std::string& text() const { return m_text; }
    // The text as UTF-16 (searches run over it without converting 5 MB each time).
    const std::u16string& utf16Text() const { return m_utf16; }
    std::size_t length() const { return m_utf16.size(); }

    const Font& font() const { return m_font; }
    void setFont(const Font& font);
    const Color& textColor() const { return m_textColor; }
    void setTextColor(const Color& color);
    EdgeInsets textContainerInset() const { return m_inset; }
    void setTextContainerInset(const EdgeInsets& inset);

    // Attributes over a range, on top of the plain look (a later call wins where ranges overlap).
    void addAttributes(host::TextRange range, const TextAttributes& attributes);
    // The range looks like the rest of the text again.
    void removeAttributes(host::TextRange range);
    // The attributes in force at a UTF-16 index: the plain look with the ranges' attributes merged.
    TextAttributes attributesAt(std::size_t utf16Index) const;

    // Scrolls so that the range's paragraph shows, the range's line in the middle when the text
    // allows; only that paragraph is laid out.
    void scrollRangeToVisible(host::TextRange range);

    // The paragraphs' count and how many of them have been laid out so far.
    std::size_t paragraphCount() const { return m_paragraphs.size(); }
    std::size_t measuredParagraphCount() const;
    // The paragraph index that holds a UTF-16 index (the last for the end).
    std::size_t paragraphAt(std::size_t utf16Index) const;
    // The paragraph's frame in content coordinates (its estimate until it has been laid out).
    Rect rectForParagraph(std::size_t index) const;

    void layoutSubviews() override;
    void draw(GraphicsContext& context, const Rect& rect) const override;

private:
    struct Paragraph {
        std::size_t byteStart = 0;
        std::size_t byteLength = 0;
        std::size_t u16Start = 0;
        std::size_t u16Length = 0;
        double height = 0;
        bool measured = false;
    };
    struct Styled {
        host::TextRange range;
        TextAttributes attributes;
    };

    double textWidth() const;
    double estimateHeight(const Paragraph& paragraph) const;
    void measure(std::size_t index) const;
    AttributedString attributed(const Paragraph& paragraph) const;
    // Tops of the paragraphs from their current heights (after one was measured).
    void updateTops() const;
    // Lays out the paragraphs in the visible part; true when a height changed.
    bool measureVisible() const;
    void invalidateLayout();

    std::string m_text;
    std::u16string m_utf16;
    Font m_font = Font::system(12);
    Color m_textColor = Color::black();
    EdgeInsets m_inset{8, 5, 8, 5};
    std::vector<Styled> m_styles;
    mutable std::vector<Paragraph> m_paragraphs;
    mutable std::vector<double> m_tops;
    mutable bool m_topsDirty = true;
    mutable double m_width = -1;
};

} // namespace host::ui
