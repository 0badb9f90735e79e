// Util: HTML text to styled text, through the HTML reader of the drawing library (which forgives the
// loose markup servers send in alert contents).
#include "app/core/Util.h"
#include "host/graphics/AttributedString.h"
#include "host/graphics/HtmlText.h"

#include <string>
#include <string_view>

host::ui::AttributedString Util::htmlToAttributeString(std::string_view text)
{
    if (text.find("<body>") == std::string_view::npos && text.find("<div>") == std::string_view::npos
        && text.find("<p>") == std::string_view::npos)
        return host::ui::AttributedString(std::string(text));
    host::ui::AttributedString result = host::ui::attributedStringFromHtml(text);
    host::ui::TextAttributes font;
    font.font = host::ui::Font::system(17);
    result.addAttributes(font);
    return result;
}
