// Util: HTML text to styled text, through libxml2's HTML parser (which forgives the loose markup
// servers send in alert contents).
#include "app/core/Util.h"
#include "host/graphics/AttributedString.h"
#include "host/graphics/Color.h"

#include <libxml/HTMLparser.h>
#include <libxml/tree.h>

#include <cctype>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace {

using host::ui::AttributedString;
using host::ui::TextAttributes;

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
std::optional<host::ui::Color> colourOf(xmlNode* node)
{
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
    return host::ui::Color::parseHex(colour);
}

class Builder {
public:
    void walk(xmlNode* node, const TextAttributes& inherited)
    {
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
            if (auto colour = colourOf(child))
                attributes.foregroundColor = *colour;
            if (name == "u" || name == "a")
                attributes.underlineStyle = host::ui::UnderlineStyle::Single;
            if (name == "s" || name == "strike" || name == "del")
                attributes.strikethroughStyle = host::ui::UnderlineStyle::Single;
            const bool block = isBlock(name);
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
        while (end > 0 && (text[end - 1] == '\n' || text[end - 1] == ' '))
            --end;
        if (end == text.size())
            return m_result;
        AttributedString cut;
        std::size_t kept = 0;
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

    AttributedString m_result;
    bool m_atLineStart = true;
    bool m_lastWasSpace = false;
};

} // namespace

host::ui::AttributedString Util::htmlToAttributeString(std::string_view text)
{
    if (text.find("<body>") == std::string_view::npos && text.find("<div>") == std::string_view::npos
        && text.find("<p>") == std::string_view::npos)
        return AttributedString(std::string(text));

    std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> document(
        htmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, "UTF-8",
                       HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET),
        &xmlFreeDoc);
    AttributedString result;
    if (document) {
        Builder builder;
        builder.walk(xmlDocGetRootElement(document.get()), TextAttributes{});
        result = builder.finish();
    }
    TextAttributes font;
    font.font = host::ui::Font::system(17);
    result.addAttributes(font);
    return result;
}
