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

// Our own replies are logged from their compact text: without a parse when no key can be sensitive,
// and then exactly as the parse would have logged them.
TEST(VeltraLogMaskTest, CompactTextIsLoggedAsTheParsedAndMaskedText)
{
    struct Case {
        const char* name;
        json value;
        bool mayHoldSensitiveKey;
    };
    const Case cases[] = {
        {"address reply", {{"type", 1}, {"data", {{"ip", "192.168.1.23"}, {"port", 10123}}}, {"appSentDt", 1797277846408}},
         false},
        {"items reply", {{"type", 4}, {"data", {{"items", {{{"itemId", 1}, {"result", 1}}, {{"itemId", 64}, {"result", 0}}}}}}},
         false},
        {"IMEI reply", {{"type", 10}, {"data", {{"imei", "356789104512345"}}}}, true},
        {"a key in capitals", {{"IMEI", "356789104512345"}}, true},
        {"a serial number key of mixed case", {{"data", {{"SerialNo", "F2LXK0AAHG7F"}}}}, true},
        {"a passphrase", {{"wifiPassphrase", "secret words"}}, true},
        {"a sensitive name only inside a value", {{"note", "the SN label"}}, true},
        {"text with escapes", {{"text", "line\nnext \"quoted\" 收到"}}, false},
        {"a number with a fraction", {{"batteryPower", 0.85}, {"level", -3}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = c.value.dump(-1, ' ', false, json::error_handler_t::replace);
        EXPECT_EQ(VeltraLogMask::mayHoldSensitiveKey(text), c.mayHoldSensitiveKey);
        EXPECT_EQ(VeltraLogMask::forLogDumped(text), VeltraLogMask::forLog(text));
    }
    EXPECT_EQ(VeltraLogMask::forLogDumped(R"({"data":{"imei":"356789104512345"}})"), R"({"data":{"imei":"356****45"}})");
}

} // namespace
