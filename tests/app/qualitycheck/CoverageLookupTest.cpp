// The coverage lookup the quality-check screen starts once the IMEI is known: a stored answer and the
// warranty result on success, no retry for a blocked device, at most three requests on failures.
#include "QualityCheckTestSupport.h"

#include "app/request/GetAppleCoverageApi.h"

namespace qc_test {
namespace {

// Fixture for the coverage lookup. Each test starts with a stored IMEI, a "source" channel value
// and two items, and the warranty row is the one tied to the lookup. A test can override any of
// these before it calls open().
class CoverageLookupTest : public QualityCheckTest {
protected:
    // The refused device's message cards.
    const std::vector<std::string>& alerts() const { return fakes->overlays->messageCards; }

    // The base SetUp runs first. The channel, IMEI and items written after it are what open()
    // reads later, which is why a test such as the no-lookup case can replace the item list before
    // opening.
    void SetUp() override
    {
        QualityCheckTest::SetUp();
        // "src-7" comes back as the "source" field of the request body, as the success test
        // checks.
        setChannel({{"source", {"src-7"}}});
        // This value is sent as "sn" in the request body. Without a stored IMEI, the lookup has
        // nothing to send.
        Util::enSaveForKeyWithStringValue("IMEI", "356789104512345");
        setItems({item(22, "WarrantyStatus", "FakeSilentService", "保修"), item(0x2000, "WIFI", "FakePassService", "WIFI")});
    }

    // Counts only requests whose path matches "apple/coverage", so the screen's other traffic
    // never changes these counts.
    std::size_t coverageRequests() { return requests("apple/coverage").size(); }
};

TEST_F(CoverageLookupTest, SuccessStoresTheAnswerAndTheWarrantyResult)
{
    // A code-200 answer with a WarrantyStatus app code of 2. The test expects that 2 in both the
    // key-value store and DataManager, and each date under its own key.
    json reply = json::parse(R"({"code":200,"data":{"model":"iPhone 12","identifier":"iPhone13,2","coverage":"2024-05-01",
        "purchase":{"date":"2022-05-02"},"guaranteeInfo":1,
        "appCodes":[{"appPropertyCode":"WarrantyStatus","appPropertyValue":2}]}})");
    setFixture("query/apple_coverage", reply);
    open();
    // Storing "SorvinSurportInfo" marks a handled answer. The blocked case checks that this key
    // stays absent.
    ASSERT_TRUE(waitFor([&] { return Util::dicForKey("SorvinSurportInfo").has_value(); }));
    // The extra time lets a second, unwanted request show up before the count is read.
    testsupport::advanceInSteps(0.3);
    EXPECT_EQ(coverageRequests(), 1u);
    auto sent = json::parse(requests("apple/coverage")[0].body);
    // Exact equality: the body carries only these two keys.
    EXPECT_EQ(sent, (json{{"sn", "356789104512345"}, {"source", "src-7"}}));
    EXPECT_EQ(Util::deIntValueForKey("WarrantyStatus"), 2);
    EXPECT_EQ(DataManager::sharedInstance().getAppcodeResultForKey("WarrantyStatus"), 2);
    EXPECT_EQ(Util::deStringValueForKey("KEY_COVERAGE_DATE"), "2024-05-01");
    EXPECT_EQ(Util::deStringValueForKey("KEY_PURCHARSE_DATE"), "2022-05-02");
    // The phone is an iPhone 11: the answer's model is logged as not recognised.
    EXPECT_TRUE(log.contains("未能识别的型号"));
}

TEST_F(CoverageLookupTest, BlockedDeviceIsShownOnceAndNotAskedAgain)
{
    // The refusal code 13501016 is shown in brackets in front of the server's message, as a single
    // card.
    setFixture("query/apple_coverage", json{{"code", 13501016}, {"resultMessage", "该设备已锁定"}});
    open();
    ASSERT_TRUE(waitFor([&] { return !alerts().empty(); }));
    // Time moves on so that a retry, if one were scheduled, would reach the request count.
    testsupport::advanceInSteps(2.0);
    EXPECT_EQ(coverageRequests(), 1u);
    EXPECT_EQ(alerts(), std::vector<std::string>{"【13501016】该设备已锁定"});
    EXPECT_FALSE(Util::dicForKey("SorvinSurportInfo"));
}

// Two kinds of failure: a 500 from the server, and a 200 answer whose guaranteeInfo is 0. Both end
// after three requests: the first one plus two retries, which retryCount() reports as 2.
TEST_F(CoverageLookupTest, FailuresAreTriedThreeTimesAtMost)
{
    struct Case {
        const char* name;
        std::function<void()> arrange;
    };
    const Case cases[] = {
        {"transport failure", [&] { addFault("POST", "/opt-query/apple/coverage", stub::Fault::Kind::Status, 500); }},
        {"no usable record", [&] { setFixture("query/apple_coverage", json{{"code", 200}, {"data", {{"guaranteeInfo", 0}}}}); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Faults and the request log are cleared, and the window is hidden at the end of each
        // case. Each case therefore opens a fresh screen and counts only its own requests.
        server->faults().clear();
        server->requestLog().clear();
        c.arrange();
        open();
        ASSERT_TRUE(waitFor([&] { return coverageRequests() >= 3; }));
        // Three more seconds pass, so the count must stay at 3 rather than merely reach it.
        testsupport::advanceInSteps(3.0);
        EXPECT_EQ(coverageRequests(), 3u);
        EXPECT_EQ(screen->retryCount(), 2);
        window->setHidden(true);
    }
}

TEST_F(CoverageLookupTest, NoLookupWithoutTheWarrantyItemOrWithAResult)
{
    // With no warranty item in the list, no lookup is made.
    setItems({item(0x2000, "WIFI", "FakePassService", "WIFI")});
    open();
    testsupport::advanceInSteps(1.0);
    EXPECT_EQ(coverageRequests(), 0u);
    setItems({item(22, "WarrantyStatus", "FakeSilentService", "保修")});
    // A stored WarrantyStatus of 1 counts as an existing result, so even with the warranty item no
    // request goes out.
    Util::enSaveForKeyWithIntValue("WarrantyStatus", 1);
    window->setHidden(true);
    open();
    testsupport::advanceInSteps(1.0);
    EXPECT_EQ(coverageRequests(), 0u);
}

} // namespace
} // namespace qc_test
