#pragma once
// Cryptographically secure randomness from OpenSSL's generator.
#include "host/crypto/Bytes.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>

namespace host::crypto {

// Throws std::runtime_error when the generator cannot deliver (it is then unsafe to go on).
Bytes randomBytes(std::size_t count);
void fillRandom(std::span<std::uint8_t> out);
std::uint64_t randomUInt64();
// Uniform in [low, high] (inclusive); low > high gives low.
std::int64_t randomInt(std::int64_t low, std::int64_t high);

// A UniformRandomBitGenerator whose every output comes from RAND_bytes (drawn in small batches), for
// std::shuffle and the standard distributions where the outcome must not be predictable.
class SecureRandomEngine {
public:
    using result_type = std::uint64_t;
    static constexpr result_type min() { return 0; }
    static constexpr result_type max() { return std::numeric_limits<result_type>::max(); }

    result_type operator()();

private:
    std::array<result_type, 32> m_buffer{};
    std::size_t m_next = m_buffer.size();
};

} // namespace host::crypto
