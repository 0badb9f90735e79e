/*
 * Tests the json value readers. These are numeric readers across every json type, lookups through
 * an object member, behaviour when the holder is not an object, and readers for texts and
 * collections with their fallbacks.
 */
#include "host/foundation/Value.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using nlohmann::json;
namespace value = host::value;

TEST(Value, NumberReadersAcrossTypes)
{
    struct Case {
        json v;
        bool asBool;
        std::int64_t asInt;
        std::int32_t asInt32;
        double asDouble;
    };
    // intOf truncates doubles toward zero (2.9→2, -2.9→-2) and saturates out-of-range values at
    // INT64_MAX. int32Of equals the low 32 bits of intOf in every row: 2^32+1→1, INT64_MAX→-1.
    // Text, null, arrays and objects read as zero.
    const Case cases[] = {
        {true, true, 1, 1, 1.0},
        {false, false, 0, 0, 0.0},
        {7, true, 7, 7, 7.0},
        {0, false, 0, 0, 0.0},
        {-3, true, -3, -3, -3.0},
        {4294967297LL, true, 4294967297LL, 1, 4294967297.0},  // cut to the low 32 bits
        {json(std::uint64_t{18446744073709551615u}), true, INT64_MAX, -1, 18446744073709551615.0},
        {2.9, true, 2, 2, 2.9},
        {-2.9, true, -2, -2, -2.9},
        {1e30, true, INT64_MAX, -1, 1e30},
        {"5", false, 0, 0, 0.0},
        {nullptr, false, 0, 0, 0.0},
        {json::array({1}), false, 0, 0, 0.0},
        {json::object(), false, 0, 0, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.v.dump());
        EXPECT_EQ(value::boolOf(c.v), c.asBool);
        EXPECT_EQ(value::intOf(c.v), c.asInt);
        EXPECT_EQ(value::int32Of(c.v), c.asInt32);
        EXPECT_EQ(value::doubleOf(c.v), c.asDouble);
        // The same through a member.
        json holder = {{"k", c.v}};
        EXPECT_EQ(value::intOf(holder, "k"), c.asInt);
    }
    // NaN reads as 0 rather than saturating.
    EXPECT_EQ(value::intOf(json(std::nan(""))), 0);
}

TEST(Value, MembersOfNonObjectsAreMissing)
{
    // Includes a discarded value, the result of a failed parse.
    const json notObjects[] = {nullptr, json::array({1, 2}), "text", 5, json(json::value_t::discarded)};
    for (const auto& j : notObjects) {
        SCOPED_TRACE(j.dump());
        EXPECT_FALSE(value::has(j, "k"));
        EXPECT_EQ(value::intOf(j, "k"), 0);
        EXPECT_FALSE(value::stringOf(j, "k"));
        // The collection readers return empty containers rather than nothing.
        EXPECT_EQ(value::arrayOf(j, "k"), json::array());
        EXPECT_EQ(value::dictOf(j, "k"), json::object());
    }
}

TEST(Value, TextsAndCollections)
{
    const json j = {{"name", "abc"}, {"n", 1}, {"list", {1, 2}}, {"dict", {{"a", 1}}}, {"null", nullptr}};
    EXPECT_EQ(value::stringOf(j, "name"), "abc");
    // A number or a null member is not text. stringOr falls back only in that case, not merely
    // when the key is absent.
    EXPECT_FALSE(value::stringOf(j, "n"));
    EXPECT_FALSE(value::stringOf(j, "null"));
    EXPECT_EQ(value::stringOr(j, "name", "x"), "abc");
    EXPECT_EQ(value::stringOr(j, "n", "x"), "x");
    EXPECT_EQ(value::arrayOf(j, "list"), json({1, 2}));
    EXPECT_EQ(value::arrayOf(j, "dict"), json::array());
    EXPECT_EQ(value::dictOf(j, "dict"), json({{"a", 1}}));
    EXPECT_EQ(value::dictOf(j, "list"), json::object());
    EXPECT_TRUE(value::isNumber(j["n"]));
    // isNumber counts a bool as a number.
    EXPECT_TRUE(value::isNumber(json(true)));
    EXPECT_FALSE(value::isNumber(j["name"]));
    EXPECT_TRUE(value::isString(j["name"]));
    EXPECT_TRUE(value::isNull(j["null"]));
    // has is true for a member holding null, even though stringOf returns nothing for it.
    EXPECT_TRUE(value::has(j, "null"));
}
