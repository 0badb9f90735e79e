/*
 * Formats a status as a quoted four-character code when all four bytes are printable ASCII, else
 * as its signed decimal value.
 */
#include "host/media/AudioTypes.h"

namespace host::media {

std::string statusDomain(OSStatus status)
{
    const auto value = static_cast<std::uint32_t>(status);
    char code[4];
    for (int i = 0; i < 4; ++i) {
        code[i] = static_cast<char>((value >> (24 - 8 * i)) & 0xff);
        const auto c = static_cast<unsigned char>(code[i]);
        if (c < 0x20 || c > 0x7e)
            return std::to_string(status);
    }
    return "'" + std::string(code, 4) + "'";
}

} // namespace host::media
