#include "app/request/VeltraLogMask.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

using nlohmann::json;

TEST(VeltraLogMaskTest, SensitiveValuesAreMaskedWhereverAndHoweverTheyAreCarried)
{
    struct Case {
        const char* name;
        json value;
        json masked;
    };
    const Case cases[] = {
        {"text", {{"imei", "356789012345678"}}, {{"imei", "356****78"}}},
        {"number", {{"employeeNo", 10017788}}, {{"employeeNo", "100****88"}}},
        {"list of texts (the report body)", {{"imei", {"356789012345678", "356789012345679"}}},
         {{"imei", {"356****78", "356****79"}}}},
        {"nested", {{"data", {{"items", {{{"sn", "F2LXK0AAHG7F"}}}}}}}, {{"data", {{"items", {{{"sn", "F2L****7F"}}}}}}}},
        {"short", {{"SN", "ABC"}}, {{"SN", "****"}}},
        {"other keys untouched", {{"productId", 10086}, {"codes", {1, 2}}}, {{"productId", 10086}, {"codes", {1, 2}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(VeltraLogMask::maskJson(c.value), c.masked);
    }
}

} // namespace
