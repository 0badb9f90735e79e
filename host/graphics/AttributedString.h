#pragma once
// Styled text: a UTF-8 string with attribute runs over ranges counted in UTF-16 code units, as the
// platform counts them (ranges from the application's string searches apply unchanged).
#include "host/foundation/TextRange.h"
#include "host/graphics/Color.h"
#include "host/graphics/Font.h"

#include <optional>
#include <string>
#include <vector>

namespace host::ui {

enum class TextAlignment { Left = 0, Center = 1, Right = 2, Justified = 3, Natural = 4 };

enum class LineBreakMode {
    WordWrapping = 0,
    CharWrapping = 1,
    Clipping = 2,
    TruncatingHead = 3,
    TruncatingTail = 4,
    TruncatingMiddle = 5,
};

enum class UnderlineStyle { None = 0, Single = 1, Thick = 2, Double = 9 };

struct ParagraphStyle {
    TextAlignment alignment = TextAlignment::Natural;
    LineBreakMode lineBreakMode = LineBreakMode::WordWrapping;
    double lineSpacing = 0;      // extra space between lines
    double paragraphSpacing = 0; // extra space after a paragraph
    double minimumLineHeight = 0;
    double maximumLineHeight = 0;
    double firstLineHeadIndent = 0;
    double headIndent = 0;
    bool operator==(const ParagraphStyle&) const = default;
};

struct TextAttributes {
    std::optional<Font> font;
    std::optional<Color> foregroundColor;
    std::optional<Color> backgroundColor;
    std::optional<double> kern;
    std::optional<UnderlineStyle> underlineStyle;
    std::optional<Color> underlineColor;
    std::optional<UnderlineStyle> strikethroughStyle;
    std::optional<ParagraphStyle> paragraphStyle;
    std::optional<double> baselineOffset;

    bool operator==(const TextAttributes&) const = default;
    // Attributes of other override these where other has them.
    void merge(const TextAttributes& other);
    bool empty() const { return *this == TextAttributes{}; }
};

class AttributedString {
public:
    struct Run {
        TextRange range; // UTF-16 units
        TextAttributes attributes;
    };

    AttributedString() = default;
    explicit AttributedString(std::string text, TextAttributes attributes = {});

    const std::string& string() const { return m_text; }
    std::size_t length() const { return m_length; } // UTF-16 units
    bool empty() const { return m_text.empty(); }

    // Merges attributes over a range (clamped to the text).
    void addAttributes(const TextAttributes& attributes, TextRange range);
    void addAttributes(const TextAttributes& attributes) { addAttributes(attributes, {0, m_length}); }
    // Replaces every attribute over a range.
    void setAttributes(const TextAttributes& attributes, TextRange range);
    void append(const AttributedString& other);
    void append(const std::string& text, const TextAttributes& attributes = {});

    // Runs covering the whole text in order; adjacent runs with equal attributes are merged.
    const std::vector<Run>& runs() const { return m_runs; }
    TextAttributes attributesAt(std::size_t utf16Index) const;
    // The attributes of the first run (those of an empty text are kept too).
    const TextAttributes& leadingAttributes() const;
    // The text of a UTF-16 range.
    std::string substring(TextRange range) const;

    bool operator==(const AttributedString& other) const;

private:
    void splitAt(std::size_t index);
    void coalesce();

    std::string m_text;
    std::size_t m_length = 0;
    std::vector<Run> m_runs;
    TextAttributes m_emptyAttributes;
};

} // namespace host::ui
