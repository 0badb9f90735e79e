/*
 * Repairs byte data into UTF-8 in a single forward scan. It keeps printable ASCII plus tab, LF and
 * CR, and copies 2-, 3- and 4-byte sequences whose lead and continuation bytes fall in the
 * well-formed ranges. Any other byte becomes kReplacement, and the scan advances by one.
 * zq_utf8String is simply this repair.
 */
#include "app/station/ZQDataCategory.h"

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

bool inRange(unsigned char c, unsigned char low, unsigned char high) { return c >= low && c <= high; }

} // namespace

std::string UTF8Data(std::string_view data)
{
    std::string out;
    // The input size is only a starting estimate: each replaced byte adds three bytes of output.
    out.reserve(data.size());
    const auto* p = reinterpret_cast<const unsigned char*>(data.data());
    std::size_t n = data.size();
    std::size_t i = 0;
    while (i < n) {
        unsigned char c = p[i];
        if ((c >= 0x20 && c <= 0x7E) || c == 0x09 || c == 0x0A || c == 0x0D) {
            out.push_back(static_cast<char>(c));
            i += 1;
            continue;
        }
        // Starting at 0xC2 rejects the overlong leads 0xC0 and 0xC1.
        if (inRange(c, 0xC2, 0xDF) && i + 1 < n && inRange(p[i + 1], 0x80, 0xBF)) {
            out.append(data.substr(i, 2));
            i += 2;
            continue;
        }
        // A sequence cut off at the end fails the length check. "E2 82" as the last two bytes
        // therefore yields two replacements, one per byte.
        if (inRange(c, 0xE0, 0xEF) && i + 2 < n) {
            unsigned char b1 = p[i + 1], b2 = p[i + 2];
            bool ok = false;
            // 0xE0 requires A0..BF to exclude overlong forms; 0xED is limited to 80..9F to exclude
            // surrogates.
            if (c == 0xE0)
                ok = inRange(b1, 0xA0, 0xBF);
            else if (c == 0xED)
                ok = inRange(b1, 0x80, 0x9F);
            else
                ok = inRange(b1, 0x80, 0xBF);
            if (ok && inRange(b2, 0x80, 0xBF)) {
                out.append(data.substr(i, 3));
                i += 3;
                continue;
            }
        }
        if (inRange(c, 0xF0, 0xF4) && i + 3 < n) {
            unsigned char b1 = p[i + 1], b2 = p[i + 2], b3 = p[i + 3];
            bool ok = false;
            // 0xF0 requires 90..BF to exclude overlong forms; 0xF4 is limited to 80..8F to stay
            // within U+10FFFF.
            if (c == 0xF0)
                ok = inRange(b1, 0x90, 0xBF);
            else if (c == 0xF4)
                ok = inRange(b1, 0x80, 0x8F);
            else
                ok = inRange(b1, 0x80, 0xBF);
            if (ok && inRange(b2, 0x80, 0xBF) && inRange(b3, 0x80, 0xBF)) {
                out.append(data.substr(i, 4));
                i += 4;
                continue;
            }
        }
        // Only the lead byte is consumed, so its would-be continuation bytes are judged again,
        // each on its own.
        out.append(kReplacement);
        i += 1;
    }
    return out;
}

std::string zq_utf8String(std::string_view data)
{
    // Well-formed text without stray controls comes through the repair unchanged, so the repair is
    // the decoding; control characters (a bell in a body) are not taken as text either.
    return UTF8Data(data);
}
