/*
 * Produces secure random bytes and numbers, all drawn through fillRandom from RAND_bytes;
 * SecureRandomEngine buffers 32 64-bit values per draw for the standard distributions.
 */
#include "host/crypto/Random.h"

#include <openssl/rand.h>

#include <algorithm>
#include <random>
#include <stdexcept>

namespace host::crypto {

void fillRandom(std::span<std::uint8_t> out)
{
    // RAND_bytes takes an int count: feed large requests in pieces.
    constexpr std::size_t kChunk = 1 << 20;
    // A 3 MiB request makes three calls of 1 MiB; a zero-size request makes none.
    for (std::size_t offset = 0; offset < out.size(); offset += kChunk) {
        const std::size_t n = std::min(kChunk, out.size() - offset);
        if (RAND_bytes(out.data() + offset, static_cast<int>(n)) != 1)
            throw std::runtime_error("the secure random generator failed");
    }
}

Bytes randomBytes(std::size_t count)
{
    Bytes out(count);
    fillRandom(out);
    return out;
}

std::uint64_t randomUInt64()
{
    std::uint64_t value = 0;
    fillRandom({reinterpret_cast<std::uint8_t*>(&value), sizeof value});
    return value;
}

std::int64_t randomInt(std::int64_t low, std::int64_t high)
{
    if (low >= high)
        return low;
    // A fresh engine per call, so each randomInt draws a new 256-byte batch.
    SecureRandomEngine engine;
    return std::uniform_int_distribution<std::int64_t>(low, high)(engine);
}

SecureRandomEngine::result_type SecureRandomEngine::operator()()
{
    // m_next starts at the buffer size, so the first call fills the buffer; after 32 values it
    // refills.
    if (m_next == m_buffer.size()) {
        fillRandom({reinterpret_cast<std::uint8_t*>(m_buffer.data()), sizeof m_buffer});
        m_next = 0;
    }
    return m_buffer[m_next++];
}

} // namespace host::crypto
