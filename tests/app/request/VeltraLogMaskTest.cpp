/*
 * Table-driven tests for VeltraLogMask, which masks identifying values before replies are logged.
 * maskJson rewrites values under sensitive keys anywhere in a json tree. forLog and forLogDumped
 * do the same from text, with mayHoldSensitiveKey as a cheap pre-check on compact text. The other
 * functions mask identity URLs, a nominated authorisation subtree and nominated members. The cases
 * fix the mask shape: three leading characters, four asterisks and two trailing characters, or
 * only four asterisks for short values.
 */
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
    // "356789012345678" becomes "356" + "****" + "78". The number 10017788 is masked as its
    // decimal text and comes back as a string. "ABC" becomes "****", hiding its length. Keys match
    // in either case ("SN", "sn"), at any depth and inside arrays.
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
    // The pre-check may answer true when only a value mentions a sensitive name. That is allowed,
    // since the test then requires forLogDumped to match forLog anyway.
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
        // An indent of -1 gives compact text, and the replace handler substitutes invalid UTF-8
        // instead of throwing.
        const std::string text = c.value.dump(-1, ' ', false, json::error_handler_t::replace);
        EXPECT_EQ(VeltraLogMask::mayHoldSensitiveKey(text), c.mayHoldSensitiveKey);
        // Whether or not the pre-check skips the parse, the logged text must equal forLog's.
        EXPECT_EQ(VeltraLogMask::forLogDumped(text), VeltraLogMask::forLog(text));
    }
    EXPECT_EQ(VeltraLogMask::forLogDumped(R"({"data":{"imei":"356789104512345"}})"), R"({"data":{"imei":"356****45"}})");
}

} // namespace

namespace {

// Serial and imei segments are masked in either order, even when a value runs straight into the
// next label. A URL with neither segment is unchanged.
TEST(VeltraLogMaskTest, IdentityUrlsAndAuthorisationCodesAreMasked)
{
    EXPECT_EQ(VeltraLogMask::maskIdentityUrl("mireldaVeltra://serial:F2LXK0ABHG7Fimei:356789012345678"),
              "mireldaVeltra://serial:F2L****7Fimei:356****78");
    EXPECT_EQ(VeltraLogMask::maskIdentityUrl("mireldaVeltra://imei:356789012345678serial:F2LXK0ABHG7F"),
              "mireldaVeltra://imei:356****78serial:F2L****7F");
    EXPECT_EQ(VeltraLogMask::maskIdentityUrl("mireldaVeltra://serial:F2LXK0ABHG7F"), "mireldaVeltra://serial:F2L****7F");
    EXPECT_EQ(VeltraLogMask::maskIdentityUrl("mireldaVeltra://other"), "mireldaVeltra://other");

    const json reply = {{"code", 200},
                        {"data", {{"appName", "x"},
                                  {"authorization_qr_code", {{"token", "T0kenT0kenT0ken+/="}, {"data", "veltra-auth:0123456789"}}},
                                  {"imei", "356789012345678"}}}};
    // The dotted path names the subtree whose members (token and data here) are all masked in the
    // same shape. The rest of the reply still gets ordinary key masking, so imei is masked and
    // appName is kept.
    const auto logged = json::parse(VeltraLogMask::forLogWithAuthorizationCode(reply, reply.dump(), "data.authorization_qr_code"));
    EXPECT_EQ(logged["data"]["authorization_qr_code"], (json{{"token", "T0k****/="}, {"data", "vel****89"}}));
    EXPECT_EQ(logged["data"]["imei"], "356****78");
    EXPECT_EQ(logged["data"]["appName"], "x");
    // A reply without the code, or not an object, is logged as forLog logs it.
    EXPECT_EQ(VeltraLogMask::forLogWithAuthorizationCode(json{{"code", 200}}, "{\"code\":200}", "data.authorization_qr_code"),
              VeltraLogMask::forLog("{\"code\":200}"));
    // For a reply that is not an object, the given text comes back unchanged even when it is not
    // JSON.
    EXPECT_EQ(VeltraLogMask::forLogWithAuthorizationCode(json(), "not json", "data"), "not json");
    // The coverage reply's "number" is the IMEI it was asked for; elsewhere a "number" is no identity.
    const json coverage = {{"code", 200}, {"data", {{"number", "356789104512345"}, {"model", "iPhone 12"}}}, {"number", 3}};
    // Only "number" inside "data" is masked; the top-level "number" of 3 is left as it is.
    const auto coverageLogged = json::parse(VeltraLogMask::forLogWithMembersMasked(coverage, coverage.dump(), "data", {"number"}));
    EXPECT_EQ(coverageLogged["data"]["number"], "356****45");
    EXPECT_EQ(coverageLogged["data"]["model"], "iPhone 12");
    EXPECT_EQ(coverageLogged["number"], 3);
    // An empty path masks the listed members at the top level of the given json, and the empty
    // text argument is not needed.
    const auto dataLogged = json::parse(VeltraLogMask::forLogWithMembersMasked(coverage["data"], "", "", {"number"}));
    EXPECT_EQ(dataLogged["number"], "356****45");
}

} // namespace
