/*
 * Converts TestHeader to and from its two byte forms. encode and decode write and read the wire
 * form through the big-endian helpers, field by field. toData and fromData copy the raw 16-byte
 * record in host order; the static_assert on the header's size is what makes that copy valid.
 */
#include "app/station/TestHeader.h"

#include <cstring>

namespace {

void put16(std::string& out, std::int16_t value)
{
    auto v = static_cast<std::uint16_t>(value);
    // Big-endian: kHeartbeat, 10000 = 0x2710, goes out as 0x27 then 0x10.
    out.push_back(static_cast<char>(v >> 8));
    out.push_back(static_cast<char>(v & 0xFF));
}

void put32(std::string& out, std::int32_t value)
{
    auto v = static_cast<std::uint32_t>(value);
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<char>((v >> shift) & 0xFF));
}

// Bytes 0x80 and above in p[0] come back negative. For example, 0xFF 0xFE gives 0xFFFE, which as
// int16 is -2.
std::int16_t get16(const std::uint8_t* p) { return static_cast<std::int16_t>((p[0] << 8) | p[1]); }

std::int32_t get32(const std::uint8_t* p)
{
    return static_cast<std::int32_t>((std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) |
                                     (std::uint32_t(p[2]) << 8) | std::uint32_t(p[3]));
}

} // namespace

std::string TestHeader::encode() const
{
    std::string out;
    out.reserve(kSize);
    out.push_back(static_cast<char>(header[0]));
    out.push_back(static_cast<char>(header[1]));
    out.push_back(static_cast<char>(mVersion));
    out.push_back(static_cast<char>(mType));
    put16(out, mCommandId);
    put16(out, mSerialNo);
    put16(out, mResult);
    put16(out, mFormat);
    // The length is the last field, in bytes 12 to 15, making 16 bytes with the 4 single bytes and
    // 4 shorts before it.
    put32(out, mLength);
    return out;
}

TestHeader TestHeader::decode(const std::uint8_t* bytes)
{
    TestHeader h;
    h.header[0] = bytes[0];
    h.header[1] = bytes[1];
    h.mVersion = bytes[2];
    h.mType = bytes[3];
    h.mCommandId = get16(bytes + 4);
    h.mSerialNo = get16(bytes + 6);
    h.mResult = get16(bytes + 8);
    h.mFormat = get16(bytes + 10);
    h.mLength = get32(bytes + 12);
    return h;
}

std::optional<TestHeader> TestHeader::decode(std::string_view bytes)
{
    if (bytes.size() < kSize)
        return std::nullopt;
    // Reached only with at least kSize bytes; any bytes beyond the first 16 are ignored.
    return decode(reinterpret_cast<const std::uint8_t*>(bytes.data()));
}

std::vector<std::uint8_t> TestHeader::toData() const
{
    std::vector<std::uint8_t> out(kSize);
    // Copies the object's own memory, so the byte order is this machine's and the result is unlike
    // encode().
    std::memcpy(out.data(), this, kSize);
    return out;
}

TestHeader TestHeader::fromData(const std::vector<std::uint8_t>& bytes)
{
    TestHeader h;
    // Zeroing replaces the member defaults too, so an empty vector yields marker, version, type
    // and format all 0, not the defaults set in the header.
    std::memset(static_cast<void*>(&h), 0, kSize);
    // An empty vector may hold no buffer at all: memcpy must not be given its null pointer.
    if (!bytes.empty())
        std::memcpy(static_cast<void*>(&h), bytes.data(), std::min(bytes.size(), kSize));
    return h;
}
