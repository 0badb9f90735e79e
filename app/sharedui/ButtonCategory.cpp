/*
 * Upper-cases button titles through ICU when the interface is English or Arabic, and sets them
 * unchanged otherwise.
 */
#include "app/sharedui/ButtonCategory.h"

#include "app/sharedui/ZQLanguageConfig.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

void ButtonCategory::setUpperTitle(host::ui::Button& button, std::string_view title, host::ui::ControlState state)
{
    if (ZQLanguageConfig::isEnglish() || ZQLanguageConfig::isArabia())
        button.setTitle(upperCased(title), state);
    else
        button.setTitle(std::string(title), state);
}

std::string ButtonCategory::upperCased(std::string_view text)
{
    auto unicode = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    // The root locale applies the language-neutral case mapping, so no locale-specific casing
    // rules are used.
    unicode.toUpper(icu::Locale::getRoot());
    std::string out;
    unicode.toUTF8String(out);
    return out;
}
