#pragma once
// Byte buffers as the crypto helpers take and return them.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace host::crypto {

using Bytes = std::vector<std::uint8_t>;
using ByteView = std::span<const std::uint8_t>;

inline ByteView asBytes(std::string_view text)
{
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

inline Bytes bytesOf(std::string_view text)
{
    auto view = asBytes(text);
    return Bytes(view.begin(), view.end());
}

inline std::string textOf(ByteView bytes)
{
    return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// Lower-case hexadecimal, two digits per byte.
std::string toHex(ByteView bytes);
// Strict inverse of toHex (either case): nullopt for an odd length or a non-hex character.
std::optional<Bytes> fromHex(std::string_view hex);

} // namespace host::crypto
