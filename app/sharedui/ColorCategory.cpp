/*
 * Parses trimmed, upper-cased hex colour text into an opaque RGB colour, and returns clear for
 * text of the wrong length.
 */
#include "app/sharedui/ColorCategory.h"

#include <cctype>
#include <string>

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

int hexValue(char c)
{
    // Only upper-case letters are recognised; the caller upper-cases the text first.
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Reads hex digits from the start of the pair up to the first character that is not one.
int readPair(std::string_view pair)
{
    int value = 0;
    for (char c : pair) {
        int digit = hexValue(c);
        if (digit < 0)
            break;
        value = value * 16 + digit;
    }
    return value;
}

} // namespace

host::ui::Color ColorCategory::zq_colorWithHexString(std::string_view text)
{
    while (!text.empty() && isSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back()))
        text.remove_suffix(1);
    std::string s(text);
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // The length check runs before the prefixes are dropped. So "0x1234" passes here, but it is 4
    // characters after removal and yields clear.
    if (s.size() < 6)
        return host::ui::Color::clear();
    if (s.starts_with("0X"))
        s.erase(0, 2);
    if (s.starts_with("#"))
        s.erase(0, 1);
    if (s.size() != 6)
        return host::ui::Color::clear();
    std::string_view v(s);
    // Example: "#454545" reads 0x45 = 69 for each of the three channels.
    return host::ui::Color::fromRgb255(readPair(v.substr(0, 2)), readPair(v.substr(2, 2)), readPair(v.substr(4, 2)));
}

host::ui::Color ColorCategory::zq_colorWithHexString(std::string_view text, double alpha)
{
    return zq_colorWithHexString(text).withAlpha(alpha);
}
