/*
 * Makes version 4 UUIDs from the kernel's random source, then writes and checks their text form;
 * generateString is generateBytes followed by toString.
 */
#include "host/foundation/Uuid.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sys/random.h>

namespace host {

Uuid::Bytes Uuid::generateBytes()
{
    Bytes bytes{};
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        // getrandom may return fewer bytes than asked or fail with EINTR, so the loop resumes at
        // filled until all sixteen bytes are set.
        const ssize_t got = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            // Without the kernel's generator there is no safe fallback for identifiers others must not guess.
            std::perror("getrandom");
            std::abort();
        }
        filled += static_cast<std::size_t>(got);
    }
    // Only the high nibble of byte 6 and the top two bits of byte 8 change: 0xFF becomes 0x4F here
    // and 0xBF on the next line.
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40); // version 4
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80); // RFC 4122 variant
    return bytes;
}

std::string Uuid::toString(const Bytes& bytes)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(36);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Dashes before bytes 4, 6, 8 and 10 give 32 hex digits in 8-4-4-4-12 groups, 36
        // characters in all, matching the reserve.
        if (i == 4 || i == 6 || i == 8 || i == 10)
            text.push_back('-');
        text.push_back(kHex[bytes[i] >> 4]);
        text.push_back(kHex[bytes[i] & 0x0F]);
    }
    return text;
}

std::string Uuid::generateString() { return toString(generateBytes()); }

bool Uuid::isValidString(std::string_view text)
{
    if (text.size() != 36)
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != '-')
                return false;
        } else if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) {
            return false;
        }
    }
    return true;
}

} // namespace host
