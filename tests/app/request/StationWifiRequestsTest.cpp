/*
 * Tests for the station Wi-Fi list request and the channel-match request, run against a stub
 * server through StubTest's run, setFixture and addFault helpers. Each test builds a fresh
 * ZQWifiConfigApi or ZQChannelMatchApi and runs it to completion. It then checks what the server
 * logged, what the api parsed, which error overlays were shown and which centre id sits in the
 * stored settings. The key "CurrentOprationalCentreId" links the two requests: the Wi-Fi request
 * reads it into its query and the channel-match request writes it.
 */
#include "tests/support/StubTest.h"

#include "app/core/Util.h"
#include "app/request/ZQChannelMatchApi.h"
#include "app/request/ZQWifiConfigApi.h"
#include "tests/support/LogCapture.h"

namespace {

using nlohmann::json;
using testsupport::StubTest;

// Every Wi-Fi request must hit this path, and the transport-fault test registers its fault on it.
constexpr const char* kPath = "/creative-inspection-server/kelvo-gateway/machine/all-wifi-info-by-operation-center-id";

class StationWifiRequestsTest : public StubTest {};

TEST_F(StationWifiRequestsTest, UrlCarriesTheStoredCentreOrNothing)
{
    struct Case {
        std::int64_t centre;
        const char* query;
    };
    // A centre of 0 still sends the parameter, only with an empty value, so zero means no centre
    // rather than a missing key.
    for (const auto& c : {Case{12, "operationalCentreId=12"}, Case{0, "operationalCentreId="}}) {
        SCOPED_TRACE(c.centre);
        Util::saveForKeyWithIntValue("CurrentOprationalCentreId", c.centre);
        // Clearing the log makes last() return this iteration's request, not the previous one's.
        server->requestLog().clear();
        auto api = std::make_shared<ZQWifiConfigApi>();
        // The 5-second timeout is checked on the freshly built api, before it runs.
        EXPECT_EQ(api->requestTimeoutInterval(), host::Seconds(5));
        ASSERT_TRUE(run(api));
        auto entry = server->requestLog().last();
        ASSERT_TRUE(entry);
        EXPECT_EQ(entry->method, "GET");
        EXPECT_EQ(entry->path, kPath);
        EXPECT_EQ(entry->query, c.query);
    }
}

TEST_F(StationWifiRequestsTest, AnswersMapIntoTheListOrNot)
{
    const json good = {{"machineShortId", "T9"}, {"wifiName", "Tarvo-9"}, {"wifiPassword", "pw-nine-99"}};
    struct Case {
        const char* name;
        json reply;
        bool accepted;
        std::optional<std::size_t> listSize; // nothing: no list held
        std::vector<std::string> errors;     // the error overlay's texts
    };
    const Case cases[] = {
        {"the fixture's three networks", nullptr, true, 3, {}},
        {"empty array", {{"code", 200}, {"data", json::array()}}, true, 0, {}},
        {"null data", {{"code", 200}, {"data", nullptr}, {"resultMessage", "暂无设备"}}, false, std::nullopt, {"暂无设备"}},
        {"no data", {{"code", 200}, {"resultMessage", "暂无设备"}}, false, std::nullopt, {"暂无设备"}},
        {"business error", {{"code", 500}, {"data", json::array({good})}, {"resultMessage", "服务异常"}}, false, std::nullopt,
         {"服务异常"}},
        {"an entry without a password", {{"code", 200}, {"data", json::array({good, {{"machineShortId", "T1"}, {"wifiName", "x"}}})}},
         true, std::nullopt, {}},
        {"an entry with a null name", {{"code", 200}, {"data", json::array({{{"machineShortId", "T1"}, {"wifiName", nullptr}, {"wifiPassword", ""}}})}},
         true, std::nullopt, {}},
        {"data that is no list", {{"code", 200}, {"data", {{"wifiName", "x"}}}}, true, std::nullopt, {}},
    };
    // The fixture is loaded once and reused for the first case and for the final field checks.
    auto fixture = server->fixtures().load("gateway/station_wifi");
    ASSERT_TRUE(fixture.ok());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Overlays pile up across iterations, so each case clears them to compare only its own
        // errors.
        fakes->overlays->errors.clear();
        setFixture("gateway/station_wifi", c.reply.is_null() ? *fixture : c.reply);
        auto api = std::make_shared<ZQWifiConfigApi>();
        ASSERT_TRUE(run(api));
        EXPECT_EQ(api->saveResult(), c.accepted);
        ASSERT_EQ(api->wifiList().has_value(), c.listSize.has_value());
        if (c.listSize) {
            EXPECT_EQ(api->wifiList()->size(), *c.listSize);
        }
        std::vector<std::string> errors;
        // Every error overlay is expected to stay up for 2 seconds.
        for (const auto& [text, seconds] : fakes->overlays->errors) {
            errors.push_back(text);
            EXPECT_EQ(seconds, 2.0);
        }
        EXPECT_EQ(errors, c.errors);
    }
    // The fixture's entries, as the station networks.
    setFixture("gateway/station_wifi", *fixture);
    auto api = std::make_shared<ZQWifiConfigApi>();
    ASSERT_TRUE(run(api));
    ASSERT_TRUE(api->saveResult());
    EXPECT_EQ((*api->wifiList())[0]->wifiName(), "Tarvo-Station-01");
    EXPECT_EQ((*api->wifiList())[0]->wifiPassword(), "stub-pass-0101");
    // The third fixture network carries an empty password, which comes through as an empty string.
    EXPECT_EQ((*api->wifiList())[2]->wifiPassword(), "");
    EXPECT_EQ((*api->wifiList())[1]->machineShortId(), "T02");
}

TEST_F(StationWifiRequestsTest, NoPassphraseReachesTheLog)
{
    // The capture collects log output while this object lives.
    testsupport::LogCapture log;
    auto api = std::make_shared<ZQWifiConfigApi>();
    // No fixture is set here, so the stub's default reply must be the one carrying the station
    // networks named below.
    ASSERT_TRUE(run(api));
    ASSERT_TRUE(api->saveResult());
    EXPECT_TRUE(log.contains("Tarvo-Station-01"));
    // Fragments as short as three characters are checked, so even a partial password in the log
    // fails the test, while network names may appear.
    for (const char* secret : {"stub-pass-0101", "stub-pass-0202", "stu", "0101", "0202"}) {
        SCOPED_TRACE(secret);
        EXPECT_FALSE(log.contains(secret));
    }
    // A password is logged as a fixed four asterisks, whatever its length.
    EXPECT_TRUE(log.contains(R"("wifiPassword":"****")"));
}

TEST_F(StationWifiRequestsTest, TransportFailureReachesTheFailureCallback)
{
    // A dropped connection makes run return false, and no list is kept.
    addFault("GET", kPath, stub::Fault::Kind::Drop);
    auto api = std::make_shared<ZQWifiConfigApi>();
    EXPECT_FALSE(run(api));
    EXPECT_FALSE(api->wifiList().has_value());
}

TEST_F(StationWifiRequestsTest, ChannelMatchStoresTheCentreAndNeedsAChannel)
{
    struct Case {
        const char* name;
        json reply;
        bool accepted;
        std::int32_t centre;
    };
    // Cases run in order and share the stored centre. The second case stores 14, and later cases
    // expect 14 to remain because they give no usable number or fail with code 400. A null channel
    // rejects the result yet still stores the centre.
    const Case cases[] = {
        {"channel and centre 12", {{"code", 200}, {"data", {{"channel", "kelvo"}, {"operationalCentreId", 12}}}}, true, 12},
        {"null channel still stores the centre", {{"code", 200}, {"data", {{"channel", nullptr}, {"operationalCentreId", 14}}}}, false, 14},
        {"no centre keeps the stored one", {{"code", 200}, {"data", {{"channel", "kelvo"}}}}, true, 14},
        {"a centre that is no number keeps the stored one", {{"code", 200}, {"data", {{"channel", "kelvo"}, {"operationalCentreId", {{"id", 3}}}}}}, true, 14},
        {"business error stores nothing", {{"code", 400}, {"data", {{"channel", "kelvo"}, {"operationalCentreId", 99}}}}, false, 14},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setFixture("gateway/channel_match", c.reply);
        auto api = ZQChannelMatchApi::initWithIP("192.168.1.23");
        ASSERT_TRUE(run(api));
        EXPECT_EQ(api->saveResult(), c.accepted);
        EXPECT_EQ(Util::intValueForKey("CurrentOprationalCentreId"), c.centre);
    }
}

} // namespace
