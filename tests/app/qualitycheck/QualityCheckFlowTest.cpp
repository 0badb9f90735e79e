// The old flow end to end: three fake tests (two services and a screen) run one after another, the
// header and footer reach "3/3" and "生成报告", the report is created on the stub with the report
// builder's body and the report screen shows a code that reads back to the report number.
#include "QualityCheckTestSupport.h"

#include "app/identity/TestReport.h"
#include "app/identity/TestReportResultViewController.h"
#include "host/device/BluetoothCentral.h"
#include "host/ui/Renderer.h"
#include "tests/support/BarcodeDecode.h"

namespace qc_test {
namespace {

class QualityCheckFlowTest : public QualityCheckTest {
protected:
    void threeItems()
    {
        setItems({item(0x2000, "WIFI", "FakePassService", "WIFI"), item(0x40, "FrontCamera", "FakeScreen", "前置摄像头"),
                  item(0x4000, "Bluetooth", "FakePassService", "蓝牙")});
    }

    std::vector<testsupport::Decoded> decodeScreen(const std::string& pngName)
    {
        window->layoutIfNeeded();
        auto shot = uit::screenshot();
        host::ui::Renderer::writePng(shot, shotDir() / pngName);
        return testsupport::decodeBarcodes(shot);
    }
};

TEST_F(QualityCheckFlowTest, OldFlowRunsEveryItemAndSubmitsTheReport)
{
    threeItems();
    Util::enSaveForKeyWithStringValue("IMEI", "356789104512345");
    open();
    EXPECT_EQ(stepText(), "0/3");
    EXPECT_EQ(centerTitle(), "开始检测");
    EXPECT_EQ(footerTitle(), "开始检测");
    uit::saveScreenshot(shotDir() / "qc-start.png");

    pressMainButton();
    ASSERT_TRUE(waitFor([&] { return screen->viewModel()->checkedItemCount() == 3 && !screen->viewModel()->checking(); }));
    settle(1.0);
    EXPECT_EQ(counters().passStarts, 2);
    EXPECT_EQ(counters().screensShown, 1);
    EXPECT_EQ(stepText(), "3/3");
    EXPECT_EQ(centerTitle(), "生成报告");
    EXPECT_EQ(footerTitle(), "生成报告");
    EXPECT_EQ(topName(), "ZQQualityCheckController");
    for (const auto& row : screen->viewModel()->checkItems())
        EXPECT_EQ(row->status(), kQCStatusPassed) << row->title();
    uit::saveScreenshot(shotDir() / "qc-done.png");

    const json expected = TestReport().uni_reportParams();
    pressMainButton();
    ASSERT_TRUE(waitFor([&] { return topName() == "TestReportResultViewController"; }));
    settle(0.5);

    auto posts = requests("create-report");
    ASSERT_EQ(posts.size(), 1u);
    json body = json::parse(posts[0].body);
    ASSERT_TRUE(body.contains("resources"));
    const json resources = body["resources"];
    body.erase("resources");
    // The report time is taken when the request is sent.
    EXPECT_TRUE(body["appTestReport"]["ReportGeneratedTime"].is_number_integer());
    json comparable = expected;
    comparable["appTestReport"].erase("ReportGeneratedTime");
    body["appTestReport"].erase("ReportGeneratedTime");
    EXPECT_EQ(body, comparable);
    EXPECT_EQ(body["imei"], json::array({"356789104512345"}));
    EXPECT_EQ(body["employeeNo"], TestReport::defaultEmployeeNo());
    EXPECT_EQ(body["codes"].size(), 3u);
    ASSERT_EQ(resources.size(), 1u);
    EXPECT_EQ(resources[0]["description"], "finnal_snapshot");
    EXPECT_EQ(resources[0]["resourceType"], "1");
    const std::string address = resources[0]["resourceUrl"].get<std::string>();
    EXPECT_NE(address.find(".jpg"), std::string::npos) << address;
    // The snapshot was stored before the report named it.
    auto puts = server->requestLog().entries();
    std::size_t putAt = 0, reportAt = 0;
    for (std::size_t i = 0; i < puts.size(); ++i) {
        if (puts[i].method == "PUT" && puts[i].path.find(".jpg") != std::string::npos)
            putAt = i + 1;
        if (puts[i].path.find("create-report") != std::string::npos)
            reportAt = i + 1;
    }
    EXPECT_GT(putAt, 0u);
    EXPECT_LT(putAt, reportAt);
    EXPECT_EQ(body.dump().find("(null)"), std::string::npos);

    auto report = std::dynamic_pointer_cast<TestReportResultViewController>(nav->viewControllers().back());
    ASSERT_TRUE(report);
    ASSERT_TRUE(screen->UUIDString());
    const std::string number = *screen->UUIDString();
    EXPECT_EQ(report->mStringUUID(), number);
    EXPECT_FALSE(report->showsQRCode());
    bool found = false;
    for (const auto& d : decodeScreen("report-barcode.png"))
        found |= d.type == testsupport::Decoded::Type::Code128 && d.text == number;
    EXPECT_TRUE(found) << "barcode of " << number;
    EXPECT_EQ(Util::stringValueForKey(kLastVCUUIdKey), number);
    bool reported = false;
    for (const auto& [event, properties] : events)
        reported |= event == "checker_over" && properties.dump().find(number) != std::string::npos;
    EXPECT_TRUE(reported);
    EXPECT_FALSE(Util::stringValueForKey(kVCUUIdKey));

    // The QR variant of the same number.
    setChannel({{"isQRCode", {"1"}}});
    auto qr = std::make_shared<TestReportResultViewController>();
    qr->setMStringUUID(number);
    nav->pushViewController(qr, false);
    settle(0.5);
    EXPECT_TRUE(qr->showsQRCode());
    found = false;
    for (const auto& d : decodeScreen("report-qr.png"))
        found |= d.type == testsupport::Decoded::Type::QrCode && d.text == number;
    EXPECT_TRUE(found) << "QR code of " << number;
}

TEST_F(QualityCheckFlowTest, LoadMakesABluetoothManagerKeptOnlyWhenTheRadioAnswersInTime)
{
    struct Case {
        const char* name;
        const char* radio;
        bool kept;
    };
    for (const auto& c : std::vector<Case>{{"the radio answers at once", R"({"bluetooth": {"states": [{"after": 0.1, "state": 5}]}})", true},
                                           {"the radio answers after 5 s", R"({"bluetooth": {"states": [{"after": 5, "state": 5}]}})", false}}) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(host::device::Handset::current().apply(c.radio).ok());
        settle(0.1); // the change of radio reaches the managers already made
        setItems({item(0x2000, "WIFI", "FakePassService", "WIFI")});
        open();
        ASSERT_TRUE(screen->centralManager());
        EXPECT_FALSE(screen->centralManager()->isScanning());
        settle(3.2);
        EXPECT_EQ(screen->centralManager() != nullptr, c.kept);
        nav->popViewController(false);
        screen.reset();
        settle(0.1);
    }
}

} // namespace
} // namespace qc_test
