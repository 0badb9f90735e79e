/*
 * Checks the secure random helpers: the bytes differ on each call, integers stay inside an
 * inclusive range, and the engine can drive standard algorithms such as std::shuffle.
 */
#include "host/crypto/Random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <set>

using namespace host::crypto;

// A compile-time check that the engine meets the standard random-bit-generator requirements that
// std::shuffle relies on.
static_assert(std::uniform_random_bit_generator<SecureRandomEngine>);

TEST(Random, BytesAreFreshEachCall)
{
    auto a = randomBytes(32);
    auto b = randomBytes(32);
    EXPECT_EQ(a.size(), 32u);
    EXPECT_NE(a, b);
    EXPECT_TRUE(randomBytes(0).empty());
}

TEST(Random, IntegersStayInRangeAndCoverIt)
{
    std::set<std::int64_t> seen;
    for (int i = 0; i < 2000; ++i) {
        auto v = randomInt(-3, 3);
        ASSERT_GE(v, -3);
        ASSERT_LE(v, 3);
        seen.insert(v);
    }
    // 2000 draws spread over 7 values make it practically certain that every value appears.
    EXPECT_EQ(seen.size(), 7u);
    EXPECT_EQ(randomInt(5, 5), 5);
    // A reversed range returns its first argument rather than failing.
    EXPECT_EQ(randomInt(9, 2), 9);
    EXPECT_EQ(randomInt(INT64_MIN, INT64_MIN), INT64_MIN);
}

TEST(Random, EngineWorksWithShuffleAndRefills)
{
    std::vector<int> values(100);
    std::iota(values.begin(), values.end(), 0);
    auto shuffled = values;
    SecureRandomEngine engine;
    std::shuffle(shuffled.begin(), shuffled.end(), engine);
    EXPECT_TRUE(std::is_permutation(values.begin(), values.end(), shuffled.begin()));
    EXPECT_NE(values, shuffled); // 1 in 100! to fail
    // Draw past several refills of the internal batch: outputs keep changing.
    std::set<std::uint64_t> outputs;
    for (int i = 0; i < 200; ++i)
        outputs.insert(engine());
    EXPECT_EQ(outputs.size(), 200u);
}
