/*
 * Turns HTML into an attributed string by parsing it with libxml2's forgiving HTML reader and
 * walking the element tree depth first. Builder holds the output and two flags: whether the output
 * sits at a line start, and whether the last character seen was white space. appendText, newline
 * and endLine share these flags, so blocks and breaks do not pile up blank lines. Each element
 * copies the attributes it inherited, adjusts font, colour, underline and strike-through, and
 * passes the copy down to its children. finish then trims trailing breaks and blanks.
 */
#include "host/graphics/HtmlText.h"

#include "host/graphics/Color.h"

#include <libxml/HTMLparser.h>
#include <libxml/tree.h>

#include <cctype>
#include <memory>
#include <optional>
#include <string>

namespace host::ui {

namespace {

bool isBlock(std::string_view name)
{
    static constexpr std::string_view kBlocks[] = {"p", "div", "h1", "h2", "h3", "h4", "h5", "h6", "li", "ul", "ol",
        "tr", "table", "blockquote", "pre", "section", "article", "header", "footer", "body"};
    for (auto block : kBlocks)
        if (name == block)
            return true;
    return false;
}

bool isSkipped(std::string_view name)
{
    return name == "script" || name == "style" || name == "head" || name == "title";
}

std::string attribute(xmlNode* node, const char* name)
{
    xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
    if (!value)
        return {};
    std::string text(reinterpret_cast<const char*>(value));
    xmlFree(value);
    return text;
}

// The colour of a "color" attribute or a "color:" declaration of a style attribute.
std::optional<Color> colourOf(xmlNode* node)
{
    // A color attribute wins over a style. The style is lower-cased and the match must open it or
    // follow ';' or a blank, so "background-color:" is not taken; "font-weight:bold; color:#f00;x"
    // gives "#f00".
    std::string colour = attribute(node, "color");
    if (colour.empty()) {
        std::string style = attribute(node, "style");
        for (char& c : style)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        const std::size_t at = style.find("color:");
        if (at != std::string::npos && (at == 0 || style[at - 1] == ';' || style[at - 1] == ' ')) {
            colour = style.substr(at + 6);
            colour = colour.substr(0, colour.find(';'));
        }
    }
    if (colour.empty())
        return std::nullopt;
    return Color::parseHex(colour);
}

class Builder {
public:
    explicit Builder(Font baseFont) : m_baseFont(std::move(baseFont)) {}

    void walk(xmlNode* node, const TextAttributes& inherited)
    {
        // Handles node and every sibling after it, so callers pass a first child or the root;
        // depth comes from the recursion on children, and a null node does nothing.
        for (xmlNode* child = node; child; child = child->next) {
            if (child->type == XML_TEXT_NODE || child->type == XML_CDATA_SECTION_NODE) {
                appendText(reinterpret_cast<const char*>(child->content), inherited);
                continue;
            }
            if (child->type != XML_ELEMENT_NODE)
                continue;
            const std::string_view name = reinterpret_cast<const char*>(child->name);
            if (isSkipped(name))
                continue;
            if (name == "br") {
                newline(inherited);
                continue;
            }
            TextAttributes attributes = inherited;
            Font font = attributes.font.value_or(m_baseFont);
            // Headings are matched by shape: two characters, 'h' then a digit 1 to 6.
            if (name == "b" || name == "strong" || (name.size() == 2 && name[0] == 'h' && name[1] >= '1' && name[1] <= '6'))
                font.weight = FontWeight::Bold;
            // Italic is named, not weighted: "-Italic" is appended once, and an empty name becomes
            // "System-Italic".
            if ((name == "i" || name == "em") && font.name.find("Italic") == std::string::npos)
                font.name = (font.name.empty() ? std::string("System") : font.name) + "-Italic";
            // A font is stored only when it differs from the inherited one, so plain elements add
            // no font of their own.
            if (font != attributes.font.value_or(m_baseFont))
                attributes.font = font;
            if (auto colour = colourOf(child))
                attributes.foregroundColor = *colour;
            if (name == "u" || name == "a")
                attributes.underlineStyle = UnderlineStyle::Single;
            if (name == "s" || name == "strike" || name == "del")
                attributes.strikethroughStyle = UnderlineStyle::Single;
            const bool block = isBlock(name);
            // Breaks carry the inherited attributes, not the block's. endLine does nothing at a
            // line start, so a li inside a ul gives one break, not two.
            if (block)
                endLine(inherited);
            walk(child->children, attributes);
            if (block)
                endLine(inherited);
        }
    }

    AttributedString finish()
    {
        // Paragraph ends leave a line break behind the last paragraph: the text ends with its words.
        const std::string& text = m_result.string();
        std::size_t end = text.size();
        // Trailing blanks and breaks are counted back from the end; "Hi\n" keeps 2 bytes.
        while (end > 0 && (text[end - 1] == '\n' || text[end - 1] == ' '))
            --end;
        if (end == text.size())
            return m_result;
        AttributedString cut;
        std::size_t kept = 0;
        // Runs are copied until end bytes are kept; the run holding the cut is shortened and later
        // runs are dropped, so attributes stay on the kept text.
        for (const auto& run : m_result.runs()) {
            if (kept >= end)
                break;
            std::string piece = m_result.substring(run.range);
            if (kept + piece.size() > end)
                piece.resize(end - kept);
            kept += piece.size();
            if (!piece.empty())
                cut.append(piece, run.attributes);
        }
        return cut;
    }

private:
    void appendText(const char* content, const TextAttributes& attributes)
    {
        if (!content)
            return;
        std::string text;
        for (const char* p = content; *p; ++p) {
            // m_lastWasSpace survives across text nodes: "a " then " b" yields "a b", since the
            // second blank follows a collapsed one.
            const bool space = std::isspace(static_cast<unsigned char>(*p)) != 0;
            if (space) {
                // White space collapses to one blank, and none at the start of a line.
                if (!m_lastWasSpace && !m_atLineStart)
                    text.push_back(' ');
                m_lastWasSpace = true;
            } else {
                text.push_back(*p);
                m_lastWasSpace = false;
                m_atLineStart = false;
            }
        }
        // A node of only white space at a line start adds no empty run.
        if (!text.empty())
            m_result.append(text, attributes);
    }
    void newline(const TextAttributes& attributes)
    {
        m_result.append("\n", attributes);
        m_atLineStart = true;
        m_lastWasSpace = false;
    }
    void endLine(const TextAttributes& attributes)
    {
        if (!m_atLineStart)
            newline(attributes);
    }

    Font m_baseFont;
    AttributedString m_result;
    bool m_atLineStart = true;
    bool m_lastWasSpace = false;
};

} // namespace

AttributedString attributedStringFromHtml(std::string_view html, const Font& baseFont)
{
    // The document is freed by the unique_ptr on every path; if parsing yields nothing the result
    // stays empty.
    std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> document(
        htmlReadMemory(html.data(), static_cast<int>(html.size()), nullptr, "UTF-8",
                       HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET),
        &xmlFreeDoc);
    AttributedString result;
    if (document) {
        Builder builder(baseFont);
        TextAttributes base;
        // The base font is set explicitly, so every run carries a font even when no element
        // changes it.
        base.font = baseFont;
        builder.walk(xmlDocGetRootElement(document.get()), base);
        result = builder.finish();
    }
    return result;
}

} // namespace host::ui
