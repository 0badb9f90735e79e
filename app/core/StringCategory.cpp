/*
 * Static text helpers that share no state between calls except two statics, the escaping set and
 * the digits pattern, each built once on first use. Escaping and hashing go to the host's network
 * and crypto helpers. The two layout helpers build attribute and paragraph values with a line
 * spacing of 3 and pass them to the host's text layout.
 */
#include "app/core/StringCategory.h"

#include "host/crypto/Digest.h"
#include "host/crypto/Random.h"
#include "host/device/Handset.h"
#include "host/foundation/Regex.h"
#include "host/graphics/TextLayout.h"
#include "host/net/CharacterSet.h"
#include "host/net/Url.h"

#include <nlohmann/json.hpp>

std::string StringCategory::URLEncodedString(std::string_view text)
{
    // Everything but letters and digits is escaped, "-._~" included.
    static const auto kAlphanumerics = host::net::CharacterSet::unreserved().removing("-._~");
    return host::net::percentEncode(text, kAlphanumerics);
}

std::optional<std::string> StringCategory::stringFromMD5(std::optional<std::string_view> text)
{
    // An empty text gives nothing rather than the digest of the empty string.
    if (!text || text->empty())
        return std::nullopt;
    return host::crypto::md5Hex(*text);
}

double StringCategory::sizeWithLineSpace(std::string_view text, const host::ui::Font& font, double maxWidth)
{
    host::ui::ParagraphStyle paragraph;
    paragraph.lineSpacing = 3;
    host::ui::TextAttributes attributes;
    attributes.font = font;
    attributes.paragraphStyle = paragraph;
    host::ui::TextLayout::Options options;
    options.defaultFont = font;
    options.maxWidth = maxWidth;
    options.numberOfLines = 0;
    options.lineBreakMode = host::ui::LineBreakMode::WordWrapping;
    // Only the height of the laid-out size is returned. The width the text actually takes is
    // dropped.
    return host::ui::TextLayout::size(host::ui::AttributedString(std::string(text), attributes), options).height;
}

std::optional<host::ui::AttributedString> StringCategory::changeTextColor(const host::ui::Color& color,
    std::optional<std::string_view> text, host::TextRange range)
{
    if (!text)
        return std::nullopt;
    host::ui::AttributedString styled{std::string(*text)};
    host::ui::TextAttributes highlight;
    highlight.foregroundColor = color;
    highlight.font = host::ui::Font::boldSystem(18);
    // When the range was not found, the text gets neither the colour nor the bold font, but it is
    // still centred with the line spacing.
    if (range.found())
        styled.addAttributes(highlight, range);
    host::ui::ParagraphStyle paragraph;
    paragraph.lineSpacing = 3;
    paragraph.alignment = host::ui::TextAlignment::Center;
    host::ui::TextAttributes whole;
    whole.paragraphStyle = paragraph;
    styled.addAttributes(whole);
    return styled;
}

std::string StringCategory::dictionaryToJson(const nlohmann::json& dictionary)
{
    return dictionary.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string StringCategory::getToken()
{
    std::string token;
    for (int i = 0; i < 10; ++i)
        token += static_cast<char>('0' + static_cast<std::uint32_t>(host::crypto::randomUInt64()) % 9);
    if (auto vendor = host::device::Handset::current().identity().vendorIdentifier)
        token += *vendor;
    return token;
}

bool StringCategory::isNumber(std::string_view text)
{
    static const auto pattern = host::Regex::compile("\\d{1,}");
    // If the pattern fails to compile, every text counts as no number. An empty text or "12a" also
    // gives false, since the match must cover the whole text.
    return pattern.ok() && pattern->matchesEntirely(text);
}
