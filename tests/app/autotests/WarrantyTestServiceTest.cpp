// The warranty test service against the stub's coverage service: the answer sequences it meets and
// what it records and reports for each.
#include "AutoTestSupport.h"

#include "BusinessRoutes.h"
#include "StubServer.h"

#include "app/autotests/WarrantyTestService.h"
#include "app/core/AppSeam.h"
#include "app/request/VeltraRequestOverlays.h"
#include "app/request/VeltraServerConfig.h"
#include "tests/support/BusinessStub.h"

using namespace autotest;
using nlohmann::json;

namespace {

// Path the stub serves the coverage query on; requests() counts POSTs to it, retries included.
const std::string kCoveragePath = "/opt-query/apple/coverage";

// The refused device's message cards; the other overlays are not this service's.
struct MessageCards : VeltraRequestOverlays {
    // Text of each message card in the order shown; only the refused case expects one.
    std::vector<std::string> cards;
    void showError(const std::string&, double) override {}
    void showProgress() override {}
    void hideProgress() override {}
    void showAlert(const std::string&, const std::string&, const std::string&) override {}
    void showMessageCard(const std::string& text) override { cards.push_back(text); }
};

// A code-200 answer with a full record and guaranteeInfo 1. The recorded value for
// "WarrantyStatus" is whatever appPropertyValue this list gives that code, so value 2 is recorded
// as 2 and reported as 2.
json coverageAnswer(json appCodes)
{
    return {{"code", 200},
            {"data",
             {{"model", "iPhone 11"}, {"identifier", "iPhone12,1"}, {"coverage", "2027-03-01"},
              {"purchase", {{"date", "2025-03-02"}}}, {"guaranteeInfo", 1}, {"appCodes", std::move(appCodes)}}}};
}

class WarrantyTestServiceTest : public AutoTestBench {
protected:
    // Installs the overlays before any service exists so cards land in them, serves the business
    // routes on the stub, and stores an IMEI in the encrypted store once for all cases.
    WarrantyTestServiceTest()
    {
        AppSeam<VeltraRequestOverlays>::install(overlays);
        EXPECT_TRUE(testsupport::serveBusiness(server));
        Util::enSaveForKeyWithStringValue("IMEI", "356789104512345");
    }
    ~WarrantyTestServiceTest() override { server.stop(); }

    std::size_t requests() { return server.requestLog().entries(kCoveragePath, "POST").size(); }

public:
    stub::StubServer server;
    std::shared_ptr<MessageCards> overlays = std::make_shared<MessageCards>();
};

TEST_F(WarrantyTestServiceTest, AnswerSequences)
{
    struct Case {
        const char* name;
        std::function<void(WarrantyTestServiceTest&)> arrange;
        std::size_t requests;
        std::vector<TestResultCode> reported;
        // Read as 0 when the service writes no entry at all.
        std::int64_t recorded; // the results list's value for "WarrantyStatus" (0: none)
        bool coverageKept;
        std::size_t cards;
    };
    // With a single fault a retry gets the fixture: two requests, value 1 reported. Dropped or
    // recordless answers exhaust three attempts and report 0 with nothing kept. The refused code
    // stops after one request with a card and no report. Empty appCodes still keeps the coverage
    // but reports 0.
    const Case cases[] = {
        {"success", [](WarrantyTestServiceTest& t) {
             ASSERT_TRUE(t.server.fixtures().set("query/apple_coverage",
                 coverageAnswer({{{"appPropertyCode", "WarrantyStatus"}, {"appPropertyValue", 2}},
                                 {{"appPropertyCode", "isiCloudLogOut"}, {"appPropertyValue", 1}}})).ok());
         }, 1, {2}, 2, true, 0},
        {"failure then success", [](WarrantyTestServiceTest& t) {
             ASSERT_TRUE(t.server.fixtures().set("query/apple_coverage",
                 coverageAnswer({{{"appPropertyCode", "WarrantyStatus"}, {"appPropertyValue", 1}}})).ok());
             stub::Fault fault;
             fault.method = "POST";
             fault.path = kCoveragePath;
             fault.kind = stub::Fault::Kind::Status;
             fault.status = 500;
             // Only the first POST fails, so the second gets the fixture; the case expects exactly
             // two requests.
             fault.times = 1;
             t.server.faults().add(fault);
         }, 2, {1}, 1, true, 0},
        {"three failures", [](WarrantyTestServiceTest& t) {
             stub::Fault fault;
             fault.method = "POST";
             fault.path = kCoveragePath;
             // No count is set; the case expects all three attempts to be dropped.
             fault.kind = stub::Fault::Kind::Drop;
             t.server.faults().add(fault);
         }, 3, {0}, 0, false, 0},
        {"no usable record, three times", [](WarrantyTestServiceTest& t) {
             ASSERT_TRUE(t.server.fixtures().set("query/apple_coverage", json{{"code", 200}, {"data", {{"guaranteeInfo", 0}}}}).ok());
         }, 3, {0}, 0, false, 0},
        {"refused device", [](WarrantyTestServiceTest& t) {
             ASSERT_TRUE(t.server.fixtures().set("query/apple_coverage",
                 json{{"code", 13501015}, {"resultMessage", "该设备不支持查询"}}).ok());
         }, 1, {}, 0, false, 1},
        {"empty appCodes", [](WarrantyTestServiceTest& t) {
             ASSERT_TRUE(t.server.fixtures().set("query/apple_coverage", coverageAnswer(json::array())).ok());
         }, 1, {0}, 0, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Server, overlays and delegate belong to the fixture and outlive each case, so all of
        // them are reset before arranging the next.
        server.faults().clear();
        server.fixtures().clearOverrides();
        server.requestLog().clear();
        overlays->cards.clear();
        delegate->codes.clear();
        DataManager::sharedInstance().clearTestResult();
        // Clears the kept coverage so coverageKept reflects only this case's answers.
        Util::saveForKeyWithObject("SorvinSurportInfo", nullptr);
        c.arrange(*this);

        auto service = make<WarrantyTestService>("WarrantyTestService", "WarrantyStatus", 22);
        ASSERT_TRUE(service);
        // The quality-check flow's start asks nothing.
        service->startTest();
        turn();
        EXPECT_EQ(requests(), 0u);

        service->loadWarrantyStatus();
        // Waits for either a report or a card, up to thirty simulated seconds; the refused case
        // ends on a card alone.
        env.runUntil([&] { return !delegate->codes.empty() || !overlays->cards.empty(); }, host::Seconds(30));
        // Nothing more comes: no late retry, no second result.
        env.runUntil([] { return false; }, host::Seconds(0.3));
        // Five more simulated seconds give any late retry timer time to fire before requests are
        // counted.
        advance(5);
        EXPECT_EQ(requests(), c.requests);
        EXPECT_EQ(delegate->codes, c.reported);
        EXPECT_EQ(overlays->cards.size(), c.cards);
        auto entry = DataManager::sharedInstance().getAppcodeResultModelForKey("WarrantyStatus");
        EXPECT_EQ(entry ? entry->appPricePropertyValue() : 0, c.recorded);
        if (entry) {
            EXPECT_EQ(entry->type(), 1);
        }
        // Only the quality-check screen writes the item's int into the encrypted store.
        EXPECT_EQ(Util::deIntValueForKey("WarrantyStatus"), 0);
        auto kept = Util::dicForKey("SorvinSurportInfo");
        // Counts as kept only when the stored value is a non-empty object.
        EXPECT_EQ(kept.has_value() && kept->is_object() && !kept->empty(), c.coverageKept);
        if (c.coverageKept) {
            EXPECT_EQ((*kept)["coverage"], "2027-03-01");
        }
    }
}

} // namespace
