/*
 * Converts text between UTF-8 and UTF-16, GB18030 and Mac OS Roman, and maps UTF-16 positions onto
 * UTF-8 bytes. The UTF-8/UTF-16 routines use ICU, while GB18030 and Mac OS Roman go through the
 * shared iconv helper. Every public conversion from UTF-8 to a legacy encoding first runs
 * isValidUtf8. The counting routines walk the bytes with U8_NEXT, so ill-formed input counts
 * exactly as the one U+FFFD that utf8ToUtf16 produces for it.
 */
#include "host/foundation/TextEncoding.h"

#include <unicode/ucnv.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cerrno>
#include <iconv.h>
#include <limits>
#include <memory>

namespace host {

namespace {

constexpr UChar32 kReplacement = 0xFFFD;

// ICU's string functions take int32_t lengths; longer texts are not something the application handles.
bool fitsIcu(std::size_t size) { return size <= static_cast<std::size_t>(std::numeric_limits<int32_t>::max() / 3); }

// Converts the whole input or returns nothing; a missing converter, an invalid sequence and a
// truncated character all return nullopt rather than partial text.
std::optional<std::string> convertWithIconv(std::string_view input, const char* to, const char* from)
{
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return std::nullopt;
    // iconv_close runs on every return path, including the failure returns inside the loop.
    std::unique_ptr<void, int (*)(iconv_t)> guard(cd, iconv_close);

    // The initial guess is twice the input plus slack; E2BIG doubles the buffer and retries, and
    // iconv resumes where it stopped because in, inLeft and used carry over.
    std::string out(input.size() * 2 + 16, '\0');
    std::size_t used = 0;
    char* in = const_cast<char*>(input.data());
    std::size_t inLeft = input.size();
    // A null input asks the converter to write what its shift state still holds.
    bool flushing = false;
    while (true) {
        char* outPtr = out.data() + used;
        std::size_t outLeft = out.size() - used;
        const std::size_t rc = flushing ? iconv(cd, nullptr, nullptr, &outPtr, &outLeft)
                                        : iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        // Recomputed after every call, failed or not, since iconv advances outPtr even when it
        // stops with E2BIG.
        used = out.size() - outLeft;
        if (rc == static_cast<std::size_t>(-1)) {
            if (errno != E2BIG)
                return std::nullopt; // EILSEQ: invalid sequence; EINVAL: the input ends inside a character
            out.resize(out.size() * 2);
            continue;
        }
        if (flushing)
            break;
        // Once all input is consumed, one more pass flushes the shift state; the loop ends only
        // after that flush succeeds.
        if (inLeft == 0)
            flushing = true;
    }
    out.resize(used);
    return out;
}

} // namespace

bool TextEncoding::isValidUtf8(std::string_view bytes)
{
    const auto* s = reinterpret_cast<const uint8_t*>(bytes.data());
    const std::size_t length = bytes.size();
    std::size_t i = 0;
    while (i < length) {
        if (s[i] < 0x80) {
            ++i;
            continue;
        }
        int32_t offset = 0;
        // U8_NEXT indexes from s + i, so the limit is capped at 4, the longest UTF-8 sequence, to
        // fit the int32_t it takes.
        const auto remaining = static_cast<int32_t>(std::min<std::size_t>(length - i, 4));
        UChar32 c;
        U8_NEXT(s + i, offset, remaining, c);
        // U8_NEXT yields a negative code point for an overlong form, a surrogate, a value above
        // U+10FFFF or a truncated sequence.
        if (c < 0)
            return false;
        i += static_cast<std::size_t>(offset);
    }
    return true;
}

std::string TextEncoding::decodeUtf8Repairing(std::string_view bytes)
{
    // Empty input returns an empty string without opening a converter.
    if (bytes.empty() || !fitsIcu(bytes.size()))
        return {};
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UConverter, void (*)(UConverter*)> converter(ucnv_open("UTF-8", &status), ucnv_close);
    if (U_FAILURE(status))
        return utf16ToUtf8(utf8ToUtf16(bytes));
    // The converter's default action for an ill-formed sequence is the substitution character U+FFFD.
    std::u16string utf16(bytes.size() + 1, u'\0');
    int32_t produced = ucnv_toUChars(converter.get(), utf16.data(), static_cast<int32_t>(utf16.size()), bytes.data(),
        static_cast<int32_t>(bytes.size()), &status);
    if (U_FAILURE(status))
        return utf16ToUtf8(utf8ToUtf16(bytes));
    utf16.resize(static_cast<std::size_t>(produced));
    return utf16ToUtf8(utf16);
}

std::optional<std::string> TextEncoding::utf8ToMacRoman(std::string_view utf8)
{
    if (!isValidUtf8(utf8))
        return std::nullopt;
    return convertWithIconv(utf8, "MACINTOSH", "UTF-8");
}

std::string TextEncoding::macRomanToUtf8(std::string_view bytes)
{
    // Every byte value is a character of Mac OS Roman, so the conversion cannot fail.
    return convertWithIconv(bytes, "UTF-8", "MACINTOSH").value_or(std::string());
}

std::optional<std::string> TextEncoding::gb18030ToUtf8(std::string_view bytes)
{
    return convertWithIconv(bytes, "UTF-8", "GB18030");
}

std::optional<std::string> TextEncoding::utf8ToGb18030(std::string_view utf8)
{
    if (!isValidUtf8(utf8))
        return std::nullopt;
    return convertWithIconv(utf8, "GB18030", "UTF-8");
}

std::u16string TextEncoding::utf8ToUtf16(std::string_view utf8)
{
    if (utf8.empty() || !fitsIcu(utf8.size()))
        return {};
    // The buffer is sized at one unit per byte, which is the maximum: a 4-byte sequence becomes 2
    // units, and a 1-byte sequence becomes 1.
    std::u16string out(utf8.size(), u'\0');
    int32_t length = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strFromUTF8WithSub(out.data(), static_cast<int32_t>(out.size()), &length, utf8.data(),
        static_cast<int32_t>(utf8.size()), kReplacement, nullptr, &status);
    // The string-not-terminated warning only means the buffer was filled exactly, with no room for
    // a terminator, so the result still stands.
    if (U_FAILURE(status) && status != U_STRING_NOT_TERMINATED_WARNING)
        return {};
    out.resize(static_cast<std::size_t>(length));
    return out;
}

std::string TextEncoding::utf16ToUtf8(std::u16string_view utf16)
{
    if (utf16.empty() || !fitsIcu(utf16.size()))
        return {};
    std::string out(utf16.size() * 3, '\0');
    int32_t length = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strToUTF8WithSub(out.data(), static_cast<int32_t>(out.size()), &length, utf16.data(),
        static_cast<int32_t>(utf16.size()), kReplacement, nullptr, &status);
    if (U_FAILURE(status) && status != U_STRING_NOT_TERMINATED_WARNING)
        return {};
    out.resize(static_cast<std::size_t>(length));
    return out;
}

int TextEncoding::hexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::size_t TextEncoding::utf16Length(std::string_view utf8)
{
    const auto* s = reinterpret_cast<const uint8_t*>(utf8.data());
    const std::size_t length = utf8.size();
    std::size_t units = 0;
    std::size_t i = 0;
    while (i < length) {
        if (s[i] < 0x80) {
            ++i;
            ++units;
            continue;
        }
        int32_t offset = 0;
        const auto remaining = static_cast<int32_t>(std::min<std::size_t>(length - i, 4));
        UChar32 c;
        U8_NEXT(s + i, offset, remaining, c);
        // An ill-formed sequence counts as the one U+FFFD it becomes.
        units += c < 0 ? 1 : static_cast<std::size_t>(U16_LENGTH(c));
        i += static_cast<std::size_t>(offset);
    }
    return units;
}

std::size_t TextEncoding::utf8OffsetOfUtf16(std::string_view utf8, std::size_t utf16Offset)
{
    const auto* s = reinterpret_cast<const uint8_t*>(utf8.data());
    const std::size_t length = utf8.size();
    std::size_t units = 0;
    std::size_t i = 0;
    while (i < length && units < utf16Offset) {
        int32_t offset = 0;
        const auto remaining = static_cast<int32_t>(std::min<std::size_t>(length - i, 4));
        UChar32 c;
        U8_NEXT(s + i, offset, remaining, c);
        const std::size_t width = c < 0 ? 1 : static_cast<std::size_t>(U16_LENGTH(c));
        // For "a😀b", an offset of 2 stops at byte 1, before the emoji, while an offset of 3
        // reaches byte 5.
        if (units + width > utf16Offset)
            break; // inside a surrogate pair
        units += width;
        i += static_cast<std::size_t>(offset);
    }
    return i;
}

std::optional<std::string> TextEncoding::substringUtf16(std::string_view utf8, std::size_t location, std::size_t length)
{
    const std::u16string utf16 = utf8ToUtf16(utf8);
    // Writing the check as a subtraction avoids overflow in location + length; a location equal to
    // the size with a length of 0 yields an empty string.
    if (location > utf16.size() || length > utf16.size() - location)
        return std::nullopt;
    return utf16ToUtf8(std::u16string_view(utf16).substr(location, length));
}

} // namespace host
