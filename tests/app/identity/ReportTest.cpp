// The report bodies, the coverage answer handling, the AI report request and the report code screen.
#include "tests/app/request/StubTestSupport.h"

#include "app/core/DataManager.h"
#include "app/core/KelvoFileTool.h"
#include "app/core/Util.h"
#include "app/identity/AIReportApi.h"
#include "app/baselib/KelvoFileStorage.h"
#include "app/baselib/KelvoRedux.h"
#include "app/baselib/ZQCertifyEvidence.h"
#include "app/request/GetAppleCoverageApi.h"
#include "app/identity/ZQCertifyCache.h"
#include "app/identity/IdentityClasses.h"
#include "app/identity/TestReport.h"
#include "app/identity/TestReportResultViewController.h"
#include "app/request/ZQGetAppcodeApi.h"
#include "app/sharedui/SharedUIClasses.h"
#include "app/sharedui/ZQBundle.h"
#include "app/sharedui/ZQLanguageConfig.h"
#include "app/telemetry/ZQSensorManager.h"
#include "host/device/Handset.h"
#include "host/ui/Application.h"
#include "host/ui/NavigationController.h"
#include "host/ui/Screen.h"
#include "host/ui/Window.h"
#include "host/ui/testing/Testing.h"
#include "tests/support/BarcodeDecode.h"
#include "tests/support/LogCapture.h"
#include "tests/support/Screenshots.h"

namespace {

using nlohmann::json;
using testsupport::StubTest;
namespace fs = std::filesystem;
namespace uit = host::ui::testing;

// The phone's time zone for one test (the zone of the TZ variable), restored afterwards.
class ScopedTimeZone {
public:
    // Keeps any existing TZ value, sets the new zone and calls tzset so local-time conversions use
    // it straight away.
    explicit ScopedTimeZone(const char* zone)
    {
        if (const char* old = std::getenv("TZ"))
            m_old = old;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    // Puts the saved value back, or unsets TZ if there was none, then calls tzset again so later
    // tests see the original zone.
    ~ScopedTimeZone()
    {
        if (m_old)
            ::setenv("TZ", m_old->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }

private:
    // Empty when TZ was not set at construction.
    std::optional<std::string> m_old;
};

class ReportTest : public StubTest {
protected:
    void SetUp() override
    {
        StubTest::SetUp();
        registerSharedUIClasses();
        registerIdentityClasses();
        installIdentityServices();
        ZQSensorManager::shareManager().setTracker([](const std::string&, const json&) {});
        ZQBundle::installLanguageBundle();
        ZQLanguageConfig::setUserLanguage("zh-Hans");
        // Default screen metrics, so each test that needs a particular size sets its own provider.
        host::ui::Screen::main().setProvider(std::make_shared<host::ui::DefaultScreenProvider>(host::ui::ScreenMetrics{}));
    }
    // Collects appPricePropertyCode from each entry of body["codes"] in order, so a test can
    // compare the whole sequence at once.
    std::vector<std::string> codeKeys(const json& body)
    {
        std::vector<std::string> keys;
        for (const auto& entry : body["codes"])
            keys.push_back(entry["appPricePropertyCode"].get<std::string>());
        return keys;
    }
    // production() decides which default-operator key a case should write, because the production
    // and test servers read different keys.
    static bool production()
    {
        return VeltraServerConfig::sharedInstance().serverState() == VeltraServerState::Production;
    }
    // Replaces the version info with a fixed channel name and the given parameters; switches such
    // as isQRCode and iCloud are read from these parameters.
    void channel(const json& params)
    {
        DataManager::sharedInstance().setVersionInfo(json{{"channelNameEn", "Demo"}, {"channelParameters", params}});
    }
};

TEST_F(ReportTest, CreateReportBodyFromTheStores)
{
    auto& data = DataManager::sharedInstance();
    // The result type is carried into the body: MainCamera, saved as Operator, ends up with type 2
    // in the codes, while results saved as Test keep their own.
    data.saveAppCodeResult(1, "WIFI", TestResultType::Test);
    data.saveAppCodeResult(2, "MainCamera", TestResultType::Operator);
    data.saveAppCodeResult(1, "isiCloudLogOut", TestResultType::Test);
    data.saveAppCodeResult(1, "WarrantyStatus", TestResultType::Test);
    data.saveAppCodeResult(1, "Compass", TestResultType::Test);
    Util::saveForKeyWithArray("filterArray", json::array({"Compass"}));
    // Of the four codes in the need-test list, DeviceInfo.Nothing yields no entry; the other three
    // follow the saved results in list order.
    KelvoFileTool::saveToFile(kNeedTestAppcodeListFile,
                              json::array({{{"code", "DeviceInfo.CPUModel"}}, {{"code", "DeviceInfo_RAM"}},
                                           {{"code", "DeviceInfo.Nothing"}}, {{"code", "Storage.IntStorageCapacity"}}}));
    Util::enSaveForKeyWithIntValue("product_id", 77);
    Util::enSaveForKeyWithStringValue("order_item_trade_no", "T-1");
    // An iCloud switch of "0" leaves the isiCloudLogOut result out of the body.
    channel({{"iCloud", {"0"}}});
    // A chip the chip table knows, in mixed case; the default phone has 3,876,257,792 bytes of memory
    // (3696 MiB: the 4G band) and 127,775,277,056 bytes under "/var" (more than 64 x 1.1 GiB: 128G).
    ASSERT_TRUE(host::device::Handset::current().apply(json{{"gestalt", {{"HardwarePlatform", "S5L8955X"}}}}).ok());
    // Fixing the zone lets the stored coverage date turn into one exact millisecond value below.
    ScopedTimeZone shanghai("Asia/Shanghai");

    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::function<void(const json&)> check;
    };
    const Case cases[] = {
        {"no IMEI, serial or operator: defaults, no imei key, no (null)", [] {},
         [](const json& body) {
             EXPECT_FALSE(body.contains("imei"));
             EXPECT_EQ(body["sn"], "");
             EXPECT_FALSE(body["appTestReport"]["DeviceInfo"].contains("SERIAL"));
             // The build's servers (app_config.plist) are production's.
             EXPECT_EQ(body["employeeNo"], "1000001");
             EXPECT_EQ(body.dump().find("(null)"), std::string::npos);
         }},
        {"stored IMEI and operator", [] {
             Util::enSaveForKeyWithStringValue("IMEI", "356789104512345");
             Util::enSaveForKeyWithStringValue("EmployeeNo", "2012345");
         },
         [](const json& body) {
             EXPECT_EQ(body["imei"], json::array({"356789104512345"}));
             EXPECT_EQ(body["employeeNo"], "2012345");
         }},
        {"empty IMEI is still an array of one", [] { Util::enSaveForKeyWithStringValue("IMEI", std::string_view("")); },
         [](const json& body) { EXPECT_EQ(body["imei"], json::array({""})); }},
        {"default operator number is a setting", [] {
             Util::enSaveForKeyWithStringValue("EmployeeNo", std::string_view(""));
             Util::saveForKeyWithStringValue(production() ? kDefaultEmployeeNoProductionKey : kDefaultEmployeeNoTestKey,
                                             std::string_view("7654321"));
         },
         [](const json& body) { EXPECT_EQ(body["employeeNo"], "7654321"); }},
        // Midnight of 1 May 2024 in Shanghai (UTC+8) is 16:00 UTC on 30 April: 1714521600 s less 8 hours.
        {"coverage end date", [] { Util::enSaveForKeyWithStringValue("KEY_COVERAGE_DATE", "2024-05-01"); },
         [](const json& body) { EXPECT_EQ(body["warrantyEndDt"].get<double>(), 1714492800000.0); }},
        {"unreadable coverage end date", [] { Util::enSaveForKeyWithStringValue("KEY_COVERAGE_DATE", "01/05/2024"); },
         [](const json& body) { EXPECT_EQ(body["warrantyEndDt"].get<double>(), 0.0); }},
        // The data reset stores an empty text: no end date rather than one in 1970.
        {"coverage end date cleared by a reset", [] { Util::enSaveForKeyWithStringValue("KEY_COVERAGE_DATE", ""); },
         [](const json& body) { EXPECT_FALSE(body.contains("warrantyEndDt")) << body["warrantyEndDt"]; }},
    };
    // The cases run in order on the same stores, so each arrange step builds on what earlier cases
    // left; for example, the empty IMEI of the third case overwrites the IMEI stored by the
    // second.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        json body = TestReport().uni_reportParams();
        c.check(body);
        EXPECT_EQ(body["productId"], 77);
        EXPECT_EQ(body["productNo"], "T-1");
        EXPECT_TRUE(body["appTestReport"]["DeviceInfo"].contains("RAM"));
        // The stored report has no RAM entry, while the body's copy does, so RAM is added only
        // when the request body is built.
        EXPECT_FALSE(TestReport().appTestReport()["DeviceInfo"].contains("RAM"));
        // Filtered, iCloud (switch off) and passed warranty results are left out; derived entries follow.
        auto keys = codeKeys(body);
        EXPECT_EQ(keys, (std::vector<std::string>{"WIFI", "MainCamera", "DeviceInfo.CPUModel", "DeviceInfo_RAM",
                                                  "Storage.IntStorageCapacity"}));
        // Derived entries carry their type as the text "1" and an empty resources array; the chip
        // S5L8955X gives A6X.
        const auto& derived = body["codes"][2];
        EXPECT_EQ(derived["type"], "1");
        EXPECT_EQ(derived["resources"], json::array());
        EXPECT_EQ(derived["appPricePropertyValue"], "A6X");
        EXPECT_EQ(body["codes"][3]["appPricePropertyValue"], "4G");
        EXPECT_EQ(body["codes"][4]["appPricePropertyValue"], "128G");
        EXPECT_EQ(body["codes"][1]["type"], 2);
    }
}

TEST_F(ReportTest, DeviceInfoTypesAndColourRule)
{
    // Some statuses come out as integers and the proximity status as a boolean, so the checks are
    // on JSON types as well as values.
    json info = TestReport().deviceInfoDictionary();
    EXPECT_TRUE(info["GyroscopeSensorStatus"].is_number_integer());
    EXPECT_TRUE(info["AccountStatus"].is_number_integer());
    EXPECT_TRUE(info["ProximitySensorStatus"].is_boolean());
    EXPECT_EQ(info["Model"], "iPhone12,1");
    EXPECT_EQ(info["canPowerOn"], true);
    EXPECT_TRUE(info.contains("RegionInfo"));
    // A DeviceColor of "black" yields these two fixed hex texts, compared as strings.
    auto applied = host::device::Handset::current().apply(json{{"deviceInfo", {{"values", {{"DeviceColor", "black"}}}}}});
    ASSERT_TRUE(applied.ok()) << applied.error().reason;
    info = TestReport().deviceInfoDictionary();
    EXPECT_EQ(info["DeviceColor"], "0xFFFFFFFF");
    EXPECT_EQ(info["DeviceEnclosureColor"], "0x3B3B3C");
}

TEST_F(ReportTest, AiReportCarriesStationResultsAndAUuid)
{
    auto& data = DataManager::sharedInstance();
    // The second argument is the value the AI report lists under each code: MainCamera gets 1 and
    // WIFI gets 2.
    data.saveAiResults(2, 1, "MainCamera");
    data.saveAiResults(0, 2, "WIFI");
    json body = TestReport().aiReport();
    EXPECT_EQ(body["MainCamera"], 1);
    EXPECT_EQ(body["WIFI"], 2);
    EXPECT_EQ(body["sn"], "");
    // The report id is added by the caller; the request sends it unchanged and adds a uuid string
    // of its own.
    body["inspectionReportId"] = "R1";
    auto api = AIReportApi::initWith(body);
    EXPECT_TRUE(runAndSave(api));
    // The last request in the stub server's log is the one this api just sent.
    auto sent = json::parse(server->requestLog().last()->body);
    EXPECT_EQ(sent["inspectionReportId"], "R1");
    ASSERT_TRUE(sent["uuid"].is_string());
    // No IMEI: the uuid is the time alone, never "(null)".
    EXPECT_EQ(sent["uuid"].get<std::string>().find("null"), std::string::npos);
    EXPECT_NE(server->requestLog().last()->path.find("inspection/appinspection/ai-save"), std::string::npos);
}

TEST_F(ReportTest, CoverageAnswers)
{
    // messageCards records each message card shown; only the blocked reply may add one.
    auto& alerts = fakes->overlays->messageCards;
    struct Case {
        const char* name;
        json reply;
        bool saved;
        std::int64_t black;
        std::optional<std::string> coverage;
        std::optional<std::string> purchase;
    };
    // A record is saved only when guaranteeInfo is 1 and the data holds either a coverage date or
    // a purchase object; a purchase given as plain text, or an app code with no value, saves
    // nothing, and code 13501016 marks the device black.
    const Case cases[] = {
        {"no record", {{"code", 200}, {"data", {{"guaranteeInfo", 0}, {"coverage", "2024-01-01"}}}}, false, 0, {}, {}},
        {"coverage only", {{"code", 200}, {"data", {{"guaranteeInfo", 1}, {"coverage", "2024-01-01"}}}}, true, 0, "2024-01-01", {}},
        {"purchase record", {{"code", 200}, {"data", {{"guaranteeInfo", 1}, {"purchase", {{"date", "2021-03-04"}, {"validated", true}}}}}},
         true, 0, {}, "2021-03-04"},
        {"purchase record without a date", {{"code", 200}, {"data", {{"guaranteeInfo", 1}, {"purchase", {{"validated", false}}}}}},
         true, 0, {}, {}},
        {"purchase that is no record", {{"code", 200}, {"data", {{"guaranteeInfo", 1}, {"purchase", "2021-03-04"}}}}, false, 0, {}, {}},
        {"app code without value", {{"code", 200}, {"data", {{"guaranteeInfo", 1}, {"appCodes", {{{"appPropertyCode", "WarrantyStatus"}}}}}}}, false, 0, {}, {}},
        {"blocked", {{"code", 13501016}, {"resultMessage", "该设备已锁定"}}, false, 1, {}, {}},
        {"other code", {{"code", 500}}, false, 0, {}, {}},
    };
    Util::enSaveForKeyWithStringValue("IMEI", "356789104512345");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both dates are cleared before each case, so a date left by an earlier case cannot make a
        // later case pass.
        Util::enSaveForKeyWithStringValue("KEY_COVERAGE_DATE", std::string_view(""));
        Util::enSaveForKeyWithStringValue("KEY_PURCHARSE_DATE", std::string_view(""));
        alerts.clear();
        setFixture("query/apple_coverage", c.reply);
        auto api = std::make_shared<GetAppleCoverageApi>();
        ASSERT_TRUE(run(api));
        EXPECT_EQ(api->saveResult(), c.saved);
        EXPECT_EQ(api->isBlackDevice(), c.black);
        EXPECT_EQ(alerts.size(), c.black ? 1u : 0u);
        if (c.coverage)
            EXPECT_EQ(Util::deStringValueForKey("KEY_COVERAGE_DATE"), *c.coverage);
        else
            EXPECT_EQ(Util::deStringValueForKey("KEY_COVERAGE_DATE"), "");
        EXPECT_EQ(Util::deStringValueForKey("KEY_PURCHARSE_DATE"), c.purchase.value_or(""));
        // Every coverage request is sent as JSON with UTF-8, whatever the reply.
        EXPECT_EQ(server->requestLog().last()->headers.get("Content-Type").value_or(""), "application/json;charset=UTF-8");
    }
    // Without an IMEI the request still goes out, without a body.
    Util::enSaveForKeyWithStringValue("IMEI", std::string_view(""));
    auto api = std::make_shared<GetAppleCoverageApi>();
    ASSERT_TRUE(run(api));
    EXPECT_EQ(server->requestLog().last()->body, "");
}

TEST_F(ReportTest, TheCoverageLookupLogsTheIMEIMasked)
{
    testsupport::LogCapture log;
    Util::enSaveForKeyWithStringValue("IMEI", "356789104512345");
    setFixture("query/apple_coverage", {{"code", 200}, {"data", {{"guaranteeInfo", 1}, {"coverage", "2024-01-01"},
                                                                 {"sn", "356789104512345"}}}});
    auto api = std::make_shared<GetAppleCoverageApi>();
    ASSERT_TRUE(run(api));
    ASSERT_TRUE(api->saveResult());
    ASSERT_TRUE(api->takeCoverageAnswer());
    // Masking keeps the first three and the last two digits with four asterisks between them:
    // 356789104512345 becomes 356****45.
    EXPECT_TRUE(log.contains("保修接口查询savedImei = 356****45")) << log.text();
    EXPECT_TRUE(log.contains("查询保修：")) << log.text();
    // The full IMEI appears in no log line, even though the answer's sn field also carries it.
    EXPECT_FALSE(log.contains("356789104512345")) << log.text();
}

TEST_F(ReportTest, BarcodeLengthFactorBySize)
{
    struct Case {
        double w, h;
        bool phone;
        double f;
    };
    // 320×480 gives 0.5, 320×568 gives 0.71, 414×736 gives 0.62, and both 375-point widths give
    // 0.65; a non-phone gives 0.65, and 568×320 gives the same 0.71 as 320×568, so turning the
    // screen does not change the factor.
    const Case cases[] = {{320, 480, true, 0.5}, {320, 568, true, 0.71}, {414, 736, true, 0.62}, {375, 667, true, 0.65},
                          {375, 812, true, 0.65}, {768, 1024, false, 0.65}, {568, 320, true, 0.71}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        EXPECT_DOUBLE_EQ(TestReportResultViewController::barcodeLengthFactor(c.w, c.h, c.phone), c.f);
    }
    host::ui::ScreenMetrics metrics;
    metrics.size = {320, 480};
    host::ui::Screen::main().setProvider(std::make_shared<host::ui::DefaultScreenProvider>(metrics));
    auto bars = TestReportResultViewController::getBarCodeImage(std::string("QR1702540000000"));
    ASSERT_TRUE(bars);
    EXPECT_EQ(bars->width(), 112);  // 320 x 0.35, turned on its side
    EXPECT_GE(bars->height(), 240); // 480 x 0.5 at least
    // No number, or a non-ASCII text, gives no barcode image; the QR builder accepts the same text
    // and draws it 200 points wide.
    EXPECT_FALSE(TestReportResultViewController::getBarCodeImage(std::nullopt));
    EXPECT_FALSE(TestReportResultViewController::getBarCodeImage(std::string("报告")));
    auto qr = TestReportResultViewController::createImageWithString(std::string("报告"));
    ASSERT_TRUE(qr);
    EXPECT_EQ(qr->pointWidth(), 200);
}

TEST_F(ReportTest, ReportScreenKeysArchiveAndShuntLook)
{
    // A real key window, so screenshots contain the report and barcode decoding can run on them.
    auto window = host::ui::Window::create();
    auto nav = std::make_shared<host::ui::NavigationController>(std::make_shared<host::ui::ViewController>());
    nav->setNavigationBarHidden(true);
    window->setRootViewController(nav);
    window->makeKeyAndVisible();

    struct Case {
        const char* name;
        json channel;
        bool isLast;
        ZQRobotNotiModelPtr notice;
    };
    // The shunt notice keeps the screen bright and puts its order number, ORD-9, on screen.
    auto shunt = std::make_shared<ZQRobotNotiModel>();
    shunt->setIsNeedShunt(true);
    shunt->setColorHex("#20B050");
    shunt->setOrderNo("ORD-9");
    const Case cases[] = {
        {"barcode, new report", {{"isQRCode", {"0"}}}, false, nullptr},
        {"QR, re-shown last result", {{"isQRCode", {"1"}}}, true, nullptr},
        {"barcode with shunt notice", json::object(), false, shunt},
    };
    // The last-report key starts at "OLD": a new report replaces it with its own number, while a
    // re-shown last result leaves it alone.
    Util::saveForKeyWithStringValue(kLastVCUUIdKey, std::string_view("OLD"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        channel(c.channel);
        // "STALE" must be removed when the report appears, and saveData writes the report's number
        // back under this key.
        Util::saveForKeyWithStringValue(kVCUUIdKey, std::string_view("STALE"));
        // 0.4 is the base brightness: without a notice it is left alone; with one it is raised
        // close to 1 and put back close to 0.4 after the pop.
        host::device::Handset::current().setBrightness(0.4);
        // As the start-up leaves it: the phone never dims while the inspection runs.
        host::device::Handset::current().setIdleTimerDisabled(true);
        // A fresh touch record, as the touch-grid screen sends it.
        const std::string time = certifyTimeNow();
        auto touch = std::make_shared<ZQCertifyTouchItemModel>();
        touch->setImei(Util::stringValueForKey("IMEI"));
        touch->setTime(time);
        touch->setScreenShotFilePath(certifyScreenTouchFilePath(time));
        touch->setIsSuccess(true);
        auto evidence = std::make_shared<KelvoRequestAction>();
        evidence->setPayload(KelvoPayload(touch));
        // Sending the record through this route makes it the cache's current touch model, which
        // the report reads when it appears.
        KelvoRedux::requestForUrl(std::make_shared<KelvoReceiveActionProtocol>(), kCertifyBackupScreenTouchRoute, evidence);
        const fs::path backup = fs::path(KelvoFileStorage::storageDirectory()) / "ZQCertifyCache-QR1702540000001.txt";
        // The backup file is removed first, so if it exists afterwards, this report wrote it.
        fs::remove(backup);
        auto report = std::make_shared<TestReportResultViewController>();
        report->setMStringUUID(std::string("QR1702540000001"));
        report->setIsLast(c.isLast);
        report->setRobotNotiModel(c.notice);
        nav->pushViewController(report, false);
        env.advance(host::Seconds(2));
        window->layoutIfNeeded();
        EXPECT_FALSE(Util::stringValueForKey(kVCUUIdKey));
        EXPECT_EQ(Util::stringValueForKey(kLastVCUUIdKey), c.isLast ? "OLD" : "QR1702540000001");
        // A QR code is shown only when isQRCode is exactly ["1"]; the empty parameters of the
        // third case give a barcode.
        EXPECT_EQ(report->showsQRCode(), c.channel.value("isQRCode", json::array()) == json::array({"1"}));
        // The barcode files the evidence under the number; the QR code leaves it unstamped.
        ASSERT_TRUE(ZQCertifyCache::share()->currentTouchModel());
        EXPECT_EQ(ZQCertifyCache::share()->currentTouchModel()->reportNum(),
                  report->showsQRCode() ? std::nullopt : std::optional<std::string>("QR1702540000001"));
        EXPECT_EQ(fs::exists(backup), !report->showsQRCode());
        // The phone may dim again once the report is shown (the shunt notice keeps it bright).
        EXPECT_EQ(host::device::Handset::current().idleTimerDisabled(), c.notice != nullptr);
        if (c.notice) {
            EXPECT_NEAR(host::device::Handset::current().brightness(), 1.0, 0.011);
            EXPECT_EQ(report->orderLabel()->text(), "ORD-9");
        } else {
            EXPECT_DOUBLE_EQ(host::device::Handset::current().brightness(), 0.4);
        }
        auto shot = uit::screenshot();
        uit::saveScreenshot(testsupport::shotsDirectory("report") /
                            (std::string("report-") + (report->showsQRCode() ? "qr" : "bar") + (c.notice ? "-shunt" : "") + ".png"));
        bool read = false;
        for (const auto& d : testsupport::decodeBarcodes(shot))
            read |= d.text == "QR1702540000001";
        EXPECT_TRUE(read);
        // properties_ext is JSON held as text in the track properties; with no IMEI stored it
        // holds two empty entries and the report number.
        EXPECT_EQ(json::parse(report->getTrackProperties()["properties_ext"].get<std::string>()),
                  (json{{"imei", {"", ""}}, {"uuid", "QR1702540000001"}}));
        report->saveData();
        EXPECT_EQ(Util::stringValueForKey(kVCUUIdKey), "QR1702540000001");
        nav->popToRootViewController(false);
        env.advance(host::Seconds(2));
        if (c.notice) {
            EXPECT_NEAR(host::device::Handset::current().brightness(), 0.4, 0.011);
        }
        // Put back because a case that is not a re-shown result overwrites the last-report key
        // with its number.
        Util::saveForKeyWithStringValue(kLastVCUUIdKey, std::string_view("OLD"));
    }
    window->setHidden(true);
}

} // namespace
