// The old flow end to end: three fake tests (two services and a screen) run one after another, the
// header and footer reach "3/3" and "生成报告", the report is created on the stub with the report
// builder's body and the report screen shows a code that reads back to the report number.
#include "QualityCheckTestSupport.h"

#include "app/identity/TestReportResultViewController.h"
#include "app/request/OSSUploadManager.h"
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

    pressMainButton();
    ASSERT_TRUE(waitFor([&] { return topName() == "TestReportResultViewController"; }));
    settle(0.5);

    auto posts = requests("create-report");
    ASSERT_EQ(posts.size(), 1u);
    json body = json::parse(posts[0].body);
    // The report builder's body (compared key by key per profile elsewhere) with what this run left.
    EXPECT_EQ(body["imei"], json::array({"356789104512345"}));
    EXPECT_EQ(body["employeeNo"], "1000001"); // none stored; the build's servers are production's
    std::vector<std::string> codes;
    for (const auto& entry : body["codes"])
        codes.push_back(entry["appPricePropertyCode"].get<std::string>());
    EXPECT_EQ(codes, (std::vector<std::string>{"WIFI", "FrontCamera", "Bluetooth"}));
    EXPECT_EQ(body["appTestReport"]["DeviceInfo"]["Model"], "iPhone12,1");

    // The snapshot was stored before the report named it, by its public address: the stub's credentials
    // give the bucket "veltra-inspection" and the folder "inspection/2023", app_config.plist the
    // storage's endpoint.
    auto entries = server->requestLog().entries();
    std::size_t putAt = 0, reportAt = 0;
    std::string objectName;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].method == "PUT" && entries[i].path.find(".jpg") != std::string::npos) {
            putAt = i + 1;
            objectName = entries[i].path.substr(entries[i].path.rfind('/') + 1);
        }
        if (entries[i].path.find("create-report") != std::string::npos)
            reportAt = i + 1;
    }
    EXPECT_GT(putAt, 0u);
    EXPECT_LT(putAt, reportAt);
    EXPECT_EQ(body["resources"],
              json::array({{{"description", "finnal_snapshot"},
                            {"resourceType", "1"},
                            {"resourceUrl", "https://veltra-inspection.objects.veltra.example/inspection/2023/" + objectName}}}));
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

TEST_F(QualityCheckFlowTest, ReportWithoutAStoredSnapshotNamesNoPicture)
{
    setItems({item(0x2000, "WIFI", "FakePassService", "WIFI")});
    Util::enSaveForKeyWithStringValue("IMEI", "356789104512345");
    open();
    pressMainButton();
    ASSERT_TRUE(waitFor([&] { return screen->viewModel()->checkedItemCount() == 1 && !screen->viewModel()->checking(); }));
    settle(1.0);
    // The storage refuses every upload: the report still goes out, without an address.
    addFault("PUT", "*", stub::Fault::Kind::Status, 500);
    pressMainButton();
    ASSERT_TRUE(waitFor([&] { return !requests("create-report").empty(); }));
    settle(0.5);
    bool putTried = false;
    for (const auto& entry : server->requestLog().entries())
        putTried |= entry.method == "PUT" && entry.path.find(".jpg") != std::string::npos;
    EXPECT_TRUE(putTried);
    json body = json::parse(requests("create-report")[0].body);
    EXPECT_EQ(body["resources"],
              json::array({{{"description", "finnal_snapshot"}, {"resourceType", "1"}, {"resourceUrl", ""}}}));
}

TEST_F(QualityCheckFlowTest, ASlowSnapshotUploadHoldsTheReportOnlyAFewSeconds)
{
    setItems({item(0x2000, "WIFI", "FakePassService", "WIFI")});
    Util::enSaveForKeyWithStringValue("IMEI", "356789104512345");
    // The upload credentials are cached, as the run fetches them ahead of the report.
    std::optional<bool> fetched;
    OSSUploadManager::create()->getOSSAuthInfoSuccess([&](bool) { fetched = true; },
                                                      [&](const host::Error&) { fetched = false; });
    ASSERT_TRUE(waitFor([&] { return fetched.has_value(); }));
    ASSERT_TRUE(*fetched);
    open();
    pressMainButton();
    ASSERT_TRUE(waitFor([&] { return screen->viewModel()->checkedItemCount() == 1 && !screen->viewModel()->checking(); }));
    settle(1.0);
    // The storage holds the snapshot far longer (in real time) than the phone's clock runs here; the
    // stub lets it go when the test ends.
    addFault("PUT", "*", stub::Fault::Kind::None, 200, nullptr, 60.0);
    pressMainButton();
    settle(4.5);
    EXPECT_TRUE(requests("create-report").empty()) << "the report waits a while for the snapshot";
    EXPECT_EQ(uit::hudState().status, "正在提交...");
    settle(0.6);
    ASSERT_TRUE(waitFor([&] { return topName() == "TestReportResultViewController"; }, 2.0))
        << "the report goes out while the upload goes on";
    auto posts = requests("create-report");
    ASSERT_EQ(posts.size(), 1u);
    // It names the object's address: the upload has not failed.
    const std::string url = json::parse(posts[0].body)["resources"][0]["resourceUrl"];
    EXPECT_EQ(url.rfind("https://veltra-inspection.objects.veltra.example/inspection/2023/", 0), 0u) << url;
    EXPECT_NE(url.find(".jpg"), std::string::npos) << url;
    EXPECT_TRUE(log.contains("报告先行提交")) << log.text();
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
