#pragma once
// Text encodings. The application keeps text as UTF-8 (std::string); the platform it was written for
// counts characters, ranges and lengths in UTF-16 code units, so regex matches, text fields and
// highlighting ranges are expressed in those units and converted here.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace host {

class TextEncoding {
public:
    // True when bytes are well-formed UTF-8 (no overlongs, no surrogates, nothing above U+10FFFF).
    static bool isValidUtf8(std::string_view bytes);

    // Bytes read as UTF-8; every ill-formed sequence becomes U+FFFD (the result is always valid UTF-8).
    static std::string decodeUtf8Repairing(std::string_view bytes);

    // GB18030 <-> UTF-8. Nothing when the input is not valid in its encoding (never a partial text).
    static std::optional<std::string> gb18030ToUtf8(std::string_view bytes);
    static std::optional<std::string> utf8ToGb18030(std::string_view utf8);

    // UTF-8 <-> Mac OS Roman (the registry's C texts). Nothing when a character has no place in Mac OS
    // Roman, or the input is not valid UTF-8; every byte of Mac OS Roman maps to a character.
    static std::optional<std::string> utf8ToMacRoman(std::string_view utf8);
    static std::string macRomanToUtf8(std::string_view bytes);

    // UTF-8 <-> UTF-16. Ill-formed UTF-8 and unpaired surrogates become U+FFFD.
    static std::u16string utf8ToUtf16(std::string_view utf8);
    static std::string utf16ToUtf8(std::u16string_view utf16);

    // The value of a hexadecimal digit in either case, or -1 for any other character.
    static int hexDigitValue(char c);

    // The length of the text in UTF-16 code units (an emoji outside the BMP counts 2).
    static std::size_t utf16Length(std::string_view utf8);

    // The part of utf8 at a UTF-16 range; nothing when the range runs past the end. A range edge that
    // falls inside a surrogate pair leaves half a character, which comes out as U+FFFD.
    static std::optional<std::string> substringUtf16(std::string_view utf8, std::size_t location, std::size_t length);

    // The byte offset in utf8 where the UTF-16 offset falls (the end for offsets past it); an offset
    // inside a surrogate pair maps to the start of that character.
    static std::size_t utf8OffsetOfUtf16(std::string_view utf8, std::size_t utf16Offset);
};

} // namespace host
