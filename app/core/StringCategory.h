#pragma once
// Helpers on texts: request signatures (MD5, compact JSON, the token), URL escaping and text layout.
#include "host/foundation/TextRange.h"
#include "host/graphics/AttributedString.h"
#include "host/graphics/Color.h"
#include "host/graphics/Font.h"

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>
#include <string_view>

class StringCategory {
public:
    StringCategory() = delete;

    // Percent-escaped UTF-8 in which every character but the ASCII letters and digits is escaped
    // (the reserved characters and "-._~" included).
    static std::string URLEncodedString(std::string_view text);
    // The lower-case hexadecimal MD5 of the text's UTF-8 bytes; nothing for no text or an empty one.
    static std::optional<std::string> stringFromMD5(std::optional<std::string_view> text);
    // The height of the text in the font within the width, with a line spacing of 3.
    static double sizeWithLineSpace(std::string_view text, const host::ui::Font& font, double maxWidth);
    // The text centred with a line spacing of 3; the range in the colour and the bold system font of
    // size 18. Nothing for no text.
    static std::optional<host::ui::AttributedString> changeTextColor(const host::ui::Color& color,
        std::optional<std::string_view> text, host::TextRange range);
    // Compact JSON text.
    static std::string dictionaryToJson(const nlohmann::json& dictionary);
    // Ten random digits from 0 to 8, then the vendor identifier when the phone has one.
    static std::string getToken();
    // One or more digits and nothing else.
    static bool isNumber(std::string_view text);
};
