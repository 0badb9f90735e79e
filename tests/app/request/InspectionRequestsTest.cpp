/*
 * Checks the inspection API request classes against the stub gateway. Each class is checked for
 * the method, path, query and JSON body it sends, whether saveResult accepts a given reply, and
 * what it stores in Util's settings or reports through the overlay fakes. runCases runs table rows
 * in order, so later rows see values stored by earlier ones; the model-number and sim-count rows
 * depend on this. Further tests cover device-number masking in log output, the log-body masker on
 * its own, and each request's timeout.
 */
#include "tests/support/StubTest.h"

#include "app/core/AESUtil.h"
#include "app/core/Util.h"
#include "app/request/GetEmployeeInfoApi.h"
#include "app/request/VeltraLogMask.h"
#include "app/request/ZQChannelMatchApi.h"
#include "app/request/ZQCheckIMEIApi.h"
#include "app/request/ZQFinalReCheckApi.h"
#include "app/request/ZQGetChannelListApi.h"
#include "app/request/ZQGetSimCountApi.h"
#include "app/request/ZQGetTessaroDataApi.h"
#include "app/request/ZQOSSAuthModel.h"
#include "app/request/ZQOSSAuthStore.h"
#include "app/request/ZQPrecheckMatchApi.h"
#include "app/request/ZQSupportAIApi.h"
#include "app/request/ZQSupportMirrorApi.h"
#include "host/foundation/Log.h"

#include <spdlog/sinks/ostream_sink.h>

#include <functional>
#include <sstream>

namespace {

using nlohmann::json;
using testsupport::StubTest;

// One table row. make builds a fresh API object, and fixture plus reply set the stub's answer.
// method through body describe the request the stub must log. accepted is saveResult's expected
// value, and check runs extra assertions after the row.
struct Case {
    std::string name;
    std::function<std::shared_ptr<VeltraBaseApi>()> make;
    std::string fixture;
    json reply;
    std::string method;
    std::string path;
    std::optional<std::string> query; // the raw query as sent
    // When absent, the request must carry an empty body; it does not mean the body goes unchecked.
    std::optional<json> body;
    bool accepted;
    // Defaults to a no-op so rows without extra assertions can leave it out.
    std::function<void()> check = [] {};
};

class InspectionRequestsTest : public StubTest {
protected:
    void SetUp() override
    {
        StubTest::SetUp();
        // product_id 10086 is set before every test; the mirror, station and sim-count rows expect
        // that number in their bodies and queries.
        Util::enSaveForKeyWithIntValue("product_id", 10086);
    }

    void runCases(const std::vector<Case>& cases)
    {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            // The request log and the recorded overlay errors are cleared per row, so last() and
            // the error counts reflect only this row's request.
            server->requestLog().clear();
            fakes->overlays->errors.clear();
            setFixture(c.fixture, c.reply);
            auto api = c.make();
            // ASSERT returns from runCases, ending the remaining rows, since they depend on state
            // stored by earlier ones.
            ASSERT_TRUE(run(api));
            EXPECT_EQ(api->saveResult(), c.accepted);
            // last() yields an optional; ASSERT_TRUE guards the dereferences below when no request
            // reached the stub.
            auto entry = server->requestLog().last();
            ASSERT_TRUE(entry);
            EXPECT_EQ(entry->method, c.method);
            EXPECT_EQ(entry->path, c.path);
            if (c.query) {
                EXPECT_EQ(entry->query, *c.query);
            }
            if (c.body) {
                // Bodies are compared as parsed JSON, so key order and spacing do not matter.
                EXPECT_EQ(json::parse(entry->body), *c.body);
            } else {
                EXPECT_EQ(entry->body, "");
            }
            c.check();
        }
    }
};

TEST_F(InspectionRequestsTest, ReportEmployeeAndSupportRequests)
{
    // Rows join this prefix to their path by plain concatenation, so the employee rows expect
    // "/opt-app-service//observer/simple" with a doubled slash.
    const std::string app = "/opt-app-service/";
    // employee and precheck return factories rather than objects, so each row gets a new request
    // built from its captured argument.
    auto employee = [](std::string id) {
        return [id] {
            auto api = std::make_shared<GetEmployeeInfoApi>();
            api->setEmployeeId(id);
            return std::static_pointer_cast<VeltraBaseApi>(api);
        };
    };
    auto mirror = [] { return std::static_pointer_cast<VeltraBaseApi>(ZQSupportMirrorApi::initWithProductId(10086)); };
    auto station = [] { return std::static_pointer_cast<VeltraBaseApi>(std::make_shared<ZQSupportAIApi>()); };
    // The space and slash in the IMEI let the rows check that they are sent as %20 and %2F.
    auto imei = [] { return std::static_pointer_cast<VeltraBaseApi>(ZQCheckIMEIApi::initWithImei("3567 89/01")); };
    auto precheck = [](json params) {
        return [params] { return std::static_pointer_cast<VeltraBaseApi>(ZQPrecheckMatchApi::initWithParams(params)); };
    };
    // Encrypting the same number here gives the exact query value the stub must receive, so the
    // test needs aesEncrypt to give the same output for the same input.
    const std::string encryptedEmployee = AESUtil::aesEncrypt("E-77").value();

    // Acceptance rules per API. employee needs code 200 and a data object. mirror needs code 200
    // and data true. station stores supportedItems even when it rejects. imei needs data true.
    // pre-check is accepted when quitQuestion is false and rejected when it is null, and null
    // params are sent as an empty object.
    const std::vector<Case> cases = {
        {"employee: accepted, the number only encrypted", employee("E-77"), "gateway/employee",
         {{"code", 200}, {"data", {{"id", "E1001"}}}}, "GET", app + "/observer/simple", std::nullopt, std::nullopt, true,
         [&] {
             auto entry = server->requestLog().last().value();
             // queryItems holds decoded values and so matches the raw ciphertext, while
             // entry.query below is the escaped form.
             EXPECT_EQ(entry.queryItems, (host::net::QueryItems{{"employeeNo", encryptedEmployee}}));
             EXPECT_EQ(entry.query.find("E-77"), std::string::npos);
             // Base64's "+", "/" and "=" go escaped.
             EXPECT_EQ(entry.query.substr(std::string("employeeNo=").size()).find_first_of("+/="), std::string::npos);
         }},
        {"employee: rejected code", employee("E-77"), "gateway/employee", {{"code", 404}, {"data", {{"id", "x"}}}}, "GET",
         app + "/observer/simple", std::nullopt, std::nullopt, false},
        {"employee: no data", employee("E-77"), "gateway/employee", {{"code", 200}, {"data", nullptr}}, "GET",
         app + "/observer/simple", std::nullopt, std::nullopt, false},
        {"mirror: yes", mirror, "gateway/mirror_support", {{"code", 200}, {"data", true}}, "POST", app + "lumara/match",
         std::nullopt, json{{"productId", 10086}}, true},
        {"mirror: no", mirror, "gateway/mirror_support", {{"code", 200}, {"data", false}}, "POST", app + "lumara/match",
         std::nullopt, json{{"productId", 10086}}, false},
        {"mirror: yes under an error code", mirror, "gateway/mirror_support", {{"code", 500}, {"data", true}}, "POST",
         app + "lumara/match", std::nullopt, json{{"productId", 10086}}, false},
        {"mirror: null", mirror, "gateway/mirror_support", {{"code", 200}, {"data", nullptr}}, "POST", app + "lumara/match",
         std::nullopt, json{{"productId", 10086}}, false},
        {"station: not checkable still stores its items", station, "gateway/station_support",
         {{"code", 200}, {"data", {{"checkable", false}, {"supportedItems", {1, 8192}}}}}, "GET",
         app + "inspection/product-in-ai/check", "productId=10086", std::nullopt, false,
         [] { EXPECT_EQ(Util::deArrayForKey("AI_SUPPORT_ITEMS"), json::array({1, 8192})); }},
        {"station: checkable", station, "gateway/station_support",
         {{"code", 200}, {"data", {{"phoneId", "P"}, {"checkable", true}, {"supportedItems", {4}}}}}, "GET",
         app + "inspection/product-in-ai/check", "productId=10086", std::nullopt, true,
         [] { EXPECT_EQ(Util::deArrayForKey("AI_SUPPORT_ITEMS"), json::array({4})); }},
        {"station: rejected", station, "gateway/station_support", {{"code", 500}, {"data", {{"checkable", true}}}}, "GET",
         app + "inspection/product-in-ai/check", "productId=10086", std::nullopt, false},
        {"imei: escaped, yes", imei, "gateway/check_imei", {{"code", 200}, {"data", true}}, "GET", app + "check-imei",
         "imei=3567%2089%2F01", std::nullopt, true},
        {"imei: no", imei, "gateway/check_imei", {{"code", 200}, {"data", false}}, "GET", app + "check-imei",
         "imei=3567%2089%2F01", std::nullopt, false},
        {"imei: absent data", imei, "gateway/check_imei", {{"code", 200}}, "GET", app + "check-imei", "imei=3567%2089%2F01",
         std::nullopt, false},
        {"pre-check: may quit", precheck({{"details", {{{"questionId", 1}, {"option", "是"}}}}}), "gateway/precheck_match",
         {{"code", 200}, {"data", {{"quitQuestion", false}}}}, "POST", app + "bypass-question/match", std::nullopt,
         json{{"details", {{{"questionId", 1}, {"option", "是"}}}}}, true},
        {"pre-check: no params, null answer", precheck(nullptr), "gateway/precheck_match",
         {{"code", 200}, {"data", {{"quitQuestion", nullptr}}}}, "POST", app + "bypass-question/match", std::nullopt,
         json::object(), false},
    };
    runCases(cases);

    // The employee reply's own id replaces the number; a reply without one leaves none.
    setFixture("gateway/employee", {{"code", 200}, {"data", {{"id", "E1001"}}}});
    auto api = std::make_shared<GetEmployeeInfoApi>();
    api->setEmployeeId("E-77");
    ASSERT_TRUE(runAndSave(api));
    EXPECT_EQ(api->employeeId(), "E1001");
    // Reusing the same object shows that each save overwrites employeeId rather than keeping the
    // previous id.
    setFixture("gateway/employee", {{"code", 200}, {"data", {{"name", "n"}}}});
    ASSERT_TRUE(runAndSave(api));
    EXPECT_EQ(api->employeeId(), "");
}

TEST_F(InspectionRequestsTest, RegulatoryModelSimCountRecheckAndChannelLists)
{
    const std::string app = "/opt-app-service/";
    auto tessaro = [] { return std::static_pointer_cast<VeltraBaseApi>(std::make_shared<ZQGetTessaroDataApi>()); };
    auto sim = [] { return std::static_pointer_cast<VeltraBaseApi>(std::make_shared<ZQGetSimCountApi>()); };
    auto channels = [] { return std::static_pointer_cast<VeltraBaseApi>(std::make_shared<ZQGetChannelListApi>()); };
    auto match = [] { return std::static_pointer_cast<VeltraBaseApi>(ZQChannelMatchApi::initWithIP("10.0.0.8")); };
    // regionCode is read once here; rows expect the device's code, or an empty string when it has
    // none.
    const json simBody = {{"productId", 10086}, {"regionCode", Util::deviceRegionCode().value_or("")}, {"regulatoryModel", "A2223"}};
    // The "&" in the stored IMEI lets the model-number row check that it is sent escaped as %26.
    Util::enSaveForKeyWithStringValue("IMEI", "35678901234567&x");
    // Seed values the rows then change. ModelOfA becomes A2172 after the first row, and the second
    // row checks that an empty reply leaves it so. ZQ_SIM_Count goes from 1 to 2, stays 2 when
    // simCount is 0, then becomes 3 under code 500.
    Util::enSaveForKeyWithStringValue("ModelOfA", "OLD");
    Util::enSaveForKeyWithIntValue("ZQ_SIM_Count", 1);

    // Channel list rows: an entry lacking appId is dropped while the valid one is stored, with one
    // overlay error. An empty list raises two overlay errors in a fixed order. Channel match
    // stores operationalCentreId even when channel is null and the row is rejected.
    const std::vector<Case> cases = {
        {"model number: stored", tessaro, "gateway/model_number", {{"code", 200}, {"data", "A2172"}}, "GET",
         app + "model-number/get-by-imei", "imei=35678901234567%26x", std::nullopt, true,
         [] { EXPECT_EQ(Util::deStringValueForKey("ModelOfA"), "A2172"); }},
        {"model number: empty text keeps the old one", tessaro, "gateway/model_number", {{"code", 200}, {"data", ""}}, "GET",
         app + "model-number/get-by-imei", std::nullopt, std::nullopt, false,
         [] { EXPECT_EQ(Util::deStringValueForKey("ModelOfA"), "A2172"); }},
        {"sim count: stored", sim, "gateway/sim_count", {{"code", 200}, {"data", {{"simCount", 2}}}}, "POST",
         app + "product-sim-count/match", std::nullopt, simBody, true, [] { EXPECT_EQ(Util::deIntValueForKey("ZQ_SIM_Count"), 2); }},
        {"sim count: 0 is rejected", sim, "gateway/sim_count", {{"code", 200}, {"data", {{"simCount", 0}}}}, "POST",
         app + "product-sim-count/match", std::nullopt, simBody, false, [] { EXPECT_EQ(Util::deIntValueForKey("ZQ_SIM_Count"), 2); }},
        {"sim count: the code is not consulted", sim, "gateway/sim_count", {{"code", 500}, {"data", {{"simCount", 3}}}}, "POST",
         app + "product-sim-count/match", std::nullopt, simBody, true, [] { EXPECT_EQ(Util::deIntValueForKey("ZQ_SIM_Count"), 3); }},
        {"channel list: stored", channels, "gateway/channel_list",
         {{"code", 200}, {"data", {{{"appId", "1"}, {"channelNameZh", "甲"}}}}}, "GET", app + "channel/app", std::nullopt,
         std::nullopt, true, [] { EXPECT_EQ(Util::deArrayForKey("ZQ_Channel_List").size(), 1u); }},
        {"channel list: an entry without app id", channels, "gateway/channel_list",
         {{"code", 200}, {"data", {{{"appId", "2"}, {"channelNameZh", "乙"}}, {{"channelNameZh", "丙"}}}}}, "GET",
         app + "channel/app", std::nullopt, std::nullopt, false,
         [&] {
             EXPECT_EQ(Util::deArrayForKey("ZQ_Channel_List").size(), 1u);
             ASSERT_EQ(fakes->overlays->errors.size(), 1u);
             EXPECT_EQ(fakes->overlays->errors[0].first, "返回内容不全（或缺少渠道中文名称）");
         }},
        {"channel list: empty", channels, "gateway/channel_list", {{"code", 200}, {"data", json::array()}}, "GET",
         app + "channel/app", std::nullopt, std::nullopt, false,
         [&] {
             ASSERT_EQ(fakes->overlays->errors.size(), 2u);
             EXPECT_EQ(fakes->overlays->errors[0].first, "获取列表为空");
             EXPECT_EQ(fakes->overlays->errors[1].first, "获取渠道列表失败");
         }},
        {"channel match: centre and channel", match, "gateway/channel_match",
         {{"code", 200}, {"data", {{"channel", "kelvo"}, {"operationalCentreId", 12}}}}, "POST", app + "channel/match",
         std::nullopt, json{{"ip", "10.0.0.8"}}, true, [] { EXPECT_EQ(Util::intValueForKey("CurrentOprationalCentreId"), 12); }},
        {"channel match: null channel still stores the centre", match, "gateway/channel_match",
         {{"code", 200}, {"data", {{"channel", nullptr}, {"operationalCentreId", 13}}}}, "POST", app + "channel/match",
         std::nullopt, json{{"ip", "10.0.0.8"}}, false, [] { EXPECT_EQ(Util::intValueForKey("CurrentOprationalCentreId"), 13); }},
    };
    runCases(cases);

    // No IMEI: the gateway's base URL alone.
    Util::removeValueForKey(kRootJsonStrKey);
    auto bare = std::make_shared<ZQGetTessaroDataApi>();
    // requestUrl is only built, not sent, so no fixture is needed.
    EXPECT_EQ(bare->requestUrl(), VeltraBaseApi::getOPTBaseRequestURL());

    // The re-check goes to the older service's base and is never accepted.
    auto recheck = std::make_shared<ZQFinalReCheckApi>(json{{"codes", {1, 2}}});
    EXPECT_FALSE(runAndSave(recheck));
    EXPECT_EQ(server->requestLog().last()->path, "/opt-app-service/check-abnormal-app-code");
    EXPECT_EQ(json::parse(server->requestLog().last()->body), (json{{"codes", {1, 2}}}));
}

TEST_F(InspectionRequestsTest, LogLinesMaskTheDeviceNumber)
{
    // An ostream sink at Verbose level captures every log line written while the request runs. It
    // is removed before the text is inspected, so later tests do not write into it.
    std::ostringstream lines;
    auto sink = std::make_shared<spdlog::sinks::ostream_sink_mt>(lines);
    host::Logger::current().addSink(sink, host::LogLevel::Verbose);
    // The reply also echoes the full number, so the check covers both the logged request URL and
    // the logged response body.
    setFixture("gateway/check_imei", {{"code", 200}, {"data", true}, {"imei", "356789012345678"}});
    EXPECT_TRUE(runAndSave(ZQCheckIMEIApi::initWithImei("356789012345678")));
    host::Logger::current().removeSink(sink);
    const std::string text = lines.str();
    // The mask keeps the first three and last two characters around four asterisks:
    // 356789012345678 becomes 356****78.
    EXPECT_NE(text.find("check-imei?imei=356****78"), std::string::npos) << text;
    EXPECT_EQ(text.find("356789012345678"), std::string::npos);
}

TEST(VeltraLogMaskTest, BodiesForTheLogAreMaskedAtAnyDepthAndCut)
{
    struct Case {
        const char* name;
        std::string body;
        std::string expected;
    };
    // forLog's rules by row. Sensitive keys (imei, IMEI, sn, unionId) are masked at any depth,
    // including inside arrays and nested arrays. A numeric IMEI comes out as a masked string.
    // Objects inside a sensitive array apply their own per-key rules, and keys come back in sorted
    // order. A five-character value becomes four asterisks alone. Non-JSON text has its newline
    // written as \n.
    const Case cases[] = {
        {"list of IMEIs", R"({"imei":["356789012345678",356789012345686]})", R"({"imei":["356****78","356****86"]})"},
        {"nested lists", R"({"IMEI":[["356789012345678"]],"ok":1})", R"({"IMEI":[["356****78"]],"ok":1})"},
        {"objects inside a sensitive list keep their own rule", R"({"sn":[{"sn":"F2LXK0AAHG7F","model":"x"}]})",
         R"({"sn":[{"model":"x","sn":"F2L****7F"}]})"},
        {"union id", R"({"data":{"unionId":"7F3A9C55E1B24D08"}})", R"({"data":{"unionId":"7F3****08"}})"},
        {"short values", R"({"imei":"12345"})", R"({"imei":"****"})"},
        {"not JSON, with a line break", "a\nb", "a\\nb"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(VeltraLogMask::forLog(std::string_view(c.body)), c.expected);
    }
    // A megabyte from outside becomes a few kB in the log.
    EXPECT_LT(VeltraLogMask::forLog(std::string_view(std::string(1 << 20, 'a'))).size(), 8u * 1024);
}

TEST(InspectionRequestTimeoutsTest, TimeOutsOfTheRequests)
{
    host::ScopedAppEnvironment env;
    // The model-number and sim-count requests expect 10 seconds; every other listed request
    // expects 60. The objects are only constructed and queried, never sent.
    const std::pair<std::shared_ptr<VeltraBaseApi>, double> rows[] = {
        {std::make_shared<ZQGetTessaroDataApi>(), 10},  {std::make_shared<ZQGetSimCountApi>(), 10},
        {std::make_shared<GetEmployeeInfoApi>(), 60},
        {std::make_shared<ZQSupportMirrorApi>(), 60},   {std::make_shared<ZQSupportAIApi>(), 60},
        {std::make_shared<ZQCheckIMEIApi>(), 60},       {std::make_shared<ZQPrecheckMatchApi>(), 60},
        {std::make_shared<ZQFinalReCheckApi>(), 60},
    };
    for (const auto& [api, seconds] : rows)
        EXPECT_EQ(api->requestTimeoutInterval().count(), seconds);
}

} // namespace
