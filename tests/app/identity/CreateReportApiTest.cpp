// The create-report request: which answers count as a created report, the snapshot's address in the
// body, the log line that must not give away the phone's and the operator's numbers, and its time-out.
#include "tests/support/StubTest.h"

#include "app/core/Util.h"
#include "app/identity/ZQCreateReportApi.h"
#include "app/request/ZQOSSAuthModel.h"
#include "app/request/ZQOSSAuthStore.h"
#include "host/device/Handset.h"
#include "host/foundation/Log.h"

#include <spdlog/sinks/ostream_sink.h>

#include <sstream>

namespace {

using nlohmann::json;
using testsupport::StubTest;

// The stub's cached upload credentials name the bucket "veltra-inspection" and the folder
// "inspection/2023"; app_config.plist names the storage's public endpoint "objects.veltra.example".
const std::string kSnapshotUrl = "https://veltra-inspection.objects.veltra.example/inspection/2023/snap_1.jpg";

// Stores the phone's numbers, the operator number and the product before each test, and caches the
// stub's upload credentials. The body checks below compare against exactly these values.
class CreateReportApiTest : public StubTest {
protected:
    void SetUp() override
    {
        StubTest::SetUp();
        Util::enSaveForKeyWithStringValue("IMEI", "356789012345678");
        Util::enSaveForKeyWithStringValue("SERIAL", "F2LXK0AAHG7F");
        Util::enSaveForKeyWithStringValue("EmployeeNo", "E10017788");
        Util::enSaveForKeyWithIntValue("product_id", 10086);
        // The cached credentials are what turn "snap_1.jpg" into kSnapshotUrl.
        ZQOSSAuthStore::cacheAuthData(server->fixtures().load("oss/credentials").value()["data"]);
    }
    // Parses the body of the most recent request the stub logged.
    json lastBody() { return json::parse(server->requestLog().last()->body); }
};

TEST_F(CreateReportApiTest, AcceptsOnlyCode200WithANumber)
{
    struct Row {
        const char* name;
        json reply;
        bool accepted;
        std::optional<std::string> overlay;
    };
    // Only code 200 with a non-null reportNo counts as accepted. Every refusal raises one overlay,
    // "code:<code> <text>", where the text comes from resultMessage or reason, or is "(null)" when
    // neither is present.
    const Row rows[] = {
        {"accepted", {{"code", 200}, {"data", {{"reportNo", "QR1"}}}}, true, std::nullopt},
        {"a number under an error code", {{"code", 500}, {"data", {{"reportNo", "QR2"}}}, {"resultMessage", "内部错误"}}, false,
         "code:500 内部错误"},
        {"code 200 without a number", {{"code", 200}, {"data", json::object()}, {"reason", "缺少参数"}}, false, "code:200 缺少参数"},
        {"null number", {{"code", 200}, {"data", {{"reportNo", nullptr}}}}, false, "code:200 (null)"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Overlay errors are cleared so each row counts only its own.
        fakes->overlays->errors.clear();
        // Monitoring is switched on before each run, so the last check shows that the request
        // switched it off.
        host::device::Handset::current().setProximityMonitoringEnabled(true);
        setFixture("gateway/create_report", row.reply);
        auto api = ZQCreateReportApi::initWithResourceUrl("snap_1.jpg");
        ASSERT_TRUE(run(api));
        EXPECT_EQ(api->saveResult(), row.accepted);
        // A report number is kept only when the answer is accepted.
        EXPECT_EQ(api->reportNo(), row.accepted ? std::optional<std::string>("QR1") : std::nullopt);
        if (row.overlay) {
            ASSERT_EQ(fakes->overlays->errors.size(), 1u);
            EXPECT_EQ(fakes->overlays->errors[0].first, *row.overlay);
        } else {
            EXPECT_TRUE(fakes->overlays->errors.empty());
        }
        EXPECT_EQ(server->requestLog().last()->path, "/opt-app-service/create-report");
        auto body = lastBody();
        EXPECT_EQ(body["resources"],
                  json::array({{{"description", "finnal_snapshot"}, {"resourceType", "1"}, {"resourceUrl", kSnapshotUrl}}}));
        // The single stored IMEI is sent as an array of one.
        EXPECT_EQ(body["imei"], json::array({"356789012345678"}));
        EXPECT_EQ(body["sn"], "F2LXK0AAHG7F");
        EXPECT_EQ(body["employeeNo"], "E10017788");
        EXPECT_EQ(body["productId"], 10086);
        EXPECT_EQ(api->resourceUrl(), kSnapshotUrl);
        EXPECT_FALSE(host::device::Handset::current().proximityMonitoringEnabled());
    }
}

TEST_F(CreateReportApiTest, SnapshotAddress)
{
    setFixture("gateway/create_report", {{"code", 200}, {"data", {{"reportNo", "QR9"}}}});

    // Building the body twice (a retried request) names the object once.
    auto api = ZQCreateReportApi::initWithResourceUrl("snap_1.jpg");
    // Building the body once before the run means it is built twice. The address must still name
    // snap_1.jpg only once.
    api->requestArgument();
    EXPECT_TRUE(runAndSave(api));
    EXPECT_EQ(lastBody()["resources"][0]["resourceUrl"], kSnapshotUrl);

    // Without cached credentials there is no address.
    ZQOSSAuthStore::cacheAuthData(std::nullopt);
    EXPECT_TRUE(runAndSave(ZQCreateReportApi::initWithResourceUrl("snap_2.jpg")));
    EXPECT_EQ(lastBody()["resources"][0]["resourceUrl"], "");
}

TEST_F(CreateReportApiTest, LogLineMasksDeviceAndOperatorNumbers)
{
    // Log output is captured at Verbose level while one request runs. The sink is removed before
    // the text is read.
    std::ostringstream lines;
    auto sink = std::make_shared<spdlog::sinks::ostream_sink_mt>(lines);
    host::Logger::current().addSink(sink, host::LogLevel::Verbose);
    setFixture("gateway/create_report", {{"code", 200}, {"data", {{"reportNo", "QR1"}}}});
    EXPECT_TRUE(runAndSave(ZQCreateReportApi::initWithResourceUrl("s.jpg")));
    host::Logger::current().removeSink(sink);
    const std::string text = lines.str();
    // The upload line must be present, and none of the three stored numbers may appear anywhere in
    // the log.
    EXPECT_NE(text.find("qmrb_uni 上传报告："), std::string::npos);
    for (const char* secret : {"356789012345678", "F2LXK0AAHG7F", "E10017788"})
        EXPECT_EQ(text.find(secret), std::string::npos) << secret;
}

// Needs only an environment and no stub: a freshly made request reports a 60-second time-out.
TEST(CreateReportApiTimeoutTest, SixtySeconds)
{
    host::ScopedAppEnvironment env;
    EXPECT_EQ(std::make_shared<ZQCreateReportApi>()->requestTimeoutInterval().count(), 60);
}

} // namespace
