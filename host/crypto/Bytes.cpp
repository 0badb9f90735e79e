/*
 * Converts bytes to lower-case hex and back, two characters per byte, high nibble first.
 */
#include "host/crypto/Bytes.h"

#include "host/foundation/TextEncoding.h"

namespace host::crypto {

std::string toHex(ByteView bytes)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (auto b : bytes) {
        out.push_back(kDigits[b >> 4]);
        out.push_back(kDigits[b & 0x0f]);
    }
    return out;
}

std::optional<Bytes> fromHex(std::string_view hex)
{
    if (hex.size() % 2 != 0)
        return std::nullopt;
    Bytes out;
    out.reserve(hex.size() / 2);
    // Pairs are read high digit first, so "fF" gives 0xff, and a pair with any non-hex character
    // ends the whole parse with nullopt.
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        int hi = TextEncoding::hexDigitValue(hex[i]);
        int lo = TextEncoding::hexDigitValue(hex[i + 1]);
        if (hi < 0 || lo < 0)
            return std::nullopt;
        out.push_back(static_cast<std::uint8_t>((hi << 4) | lo));
    }
    return out;
}

} // namespace host::crypto
