/*
 * Tests the badge scanner and its manual entry screen with a simulated handset camera and the stub
 * server. SetUp records the "object" value of each employee number notification: false from the
 * plain flow, true from the station flow. Helpers place a code in front of the back camera or take
 * it away, count requests to the lookup path and read the stored "EmployeeNo" setting. The plain
 * flow stores the first code it reads without a request. The station flow checks the number with
 * the server and reads again 2 s after a refusal.
 */
#include "ShellTestSupport.h"

#include "app/core/Util.h"
#include "app/shell/ManualCodeViewController.h"
#include "app/shell/ScanCodeViewController.h"
#include "app/shell/ShellNotifications.h"
#include "host/device/Handset.h"
#include "host/foundation/NotificationCenter.h"
#include "host/ui/HUD.h"
#include "host/ui/Screen.h"
#include "tests/support/LogCapture.h"

namespace {

using host::device::CameraPosition;
using host::device::Handset;
using host::device::HandsetCapture;
using nlohmann::json;
using shell_test::ShellTest;
using stub::Fault;
namespace t = host::ui::testing;

// Kept exactly as written, double slash included, because lookups() compares log paths by
// equality.
const std::string kLookup = "/opt-app-service//observer/simple";

class ScanCodeTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        m_observer = host::NotificationCenter::defaultCenter().addObserver(
            std::string(kEmployeeNoInputOkNotification),
            [this](const host::Notification& n) { announced.push_back(n.userInfo.value("object", json())); });
    }

    std::shared_ptr<ScanCodeViewController> showScanner(bool stationFlow)
    {
        auto scanner = std::make_shared<ScanCodeViewController>();
        // true selects the station flow, which checks each number with the lookup request.
        scanner->setIsTarvoNewFlow(stationFlow);
        showAboveStandIn(scanner);
        return scanner;
    }

    void hold(const std::string& text, HandsetCapture::CodeSymbology symbology = HandsetCapture::CodeSymbology::Code128)
    {
        // The code stays in view until takeAway, so it can be read again when reading restarts.
        Handset::current().capture().holdCode(CameraPosition::Back, text, symbology);
    }
    void takeAway() { Handset::current().capture().takeAwayCode(CameraPosition::Back); }

    std::size_t lookups() const
    {
        std::size_t n = 0;
        for (const auto& entry : server->requestLog().entries())
            n += entry.path == kLookup;
        return n;
    }

    // The stored number; nothing when none is stored (or only an empty one).
    std::optional<std::string> stored()
    {
        auto value = Util::deStringValueForKey("EmployeeNo");
        // The cases reset the setting to "" instead of removing it, so an empty value counts as
        // none.
        return value && !value->empty() ? value : std::nullopt;
    }

    // Runs until the station flow's check has been answered and its overlay is down.
    bool waitForLookup(std::size_t count)
    {
        // Waits only for the activity spinner to go; an error message may still be showing.
        return env.runUntil([&] { return lookups() >= count && t::hudState().kind != host::ui::HUDKind::Activity; },
                            host::Seconds(5));
    }

    std::vector<json> announced;

private:
    host::ObserverToken m_observer;
};

TEST_F(ScanCodeTest, AHandsetThatGivesNoCameraInputShowsTheCameraErrorAndTheManualEntryStillWorks)
{
    struct Case {
        const char* name;
        json patch;
    };
    // Each patch takes away usable camera input: no camera, a lens with no input, a permission
    // that is denied or restricted, or a prompt the operator refuses.
    const std::vector<Case> cases = {
        {"no camera", {{"cameras", json::array()}}},
        {"lens gives no input", {{"cameras", {{{"position", "back"}, {"formats", {{1920, 1080}}}, {"lensFault", "noInput"}}}}}},
        {"camera denied", {{"permissions", {{"camera", {{"status", 2}}}}}}},
        {"camera restricted", {{"permissions", {{"camera", {{"status", 1}}}}}}},
        {"prompted and refused", {{"permissions", {{"camera", {{"status", 0}, {"answer", 2}}}}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Handset::current().apply(c.patch).ok());
        host::ui::HUD::dismiss();
        auto scanner = showScanner(false);
        EXPECT_EQ(t::hudState().status, "相机异常，请点击手动输入");
        // No capture input is added, yet the manual entry button still works.
        EXPECT_TRUE(scanner->qrSession()->inputs().empty());
        // The message goes after its 2 s; the button is there.
        env.advance(host::Seconds(2.5));
        testsupport::advanceBy(0.5);
        scanner->manualInputClick();
        testsupport::advanceBy(0.5);
        EXPECT_EQ(stack().back(), "ManualCodeViewController");
        window.reset();
        nav.reset();
        env.runUntilIdle();
    }
}

TEST_F(ScanCodeTest, PlainFlowStoresTheFirstCodeAsReadAndAnnouncesItWithoutARequest)
{
    // A camera not yet decided on: the system asks first, and the operator allows it.
    ASSERT_TRUE(Handset::current().apply(json{{"permissions", {{"camera", {{"status", 0}, {"answer", 3}}}}}}).ok());
    testsupport::LogCapture log;
    auto scanner = showScanner(false);
    EXPECT_EQ(Handset::current().promptCount(host::device::PermissionKind::Camera), 1);
    EXPECT_FALSE(scanner->qrSession()->inputs().empty());
    // Of the 13 symbologies the camera reads some; the others are named and left out.
    EXPECT_EQ(scanner->metadataObjTypes(),
              (std::vector<std::string>{"org.gs1.UPC-E", "org.iso.Code39", "org.gs1.EAN-13", "org.gs1.EAN-8",
                                        "com.intermec.Code93", "org.iso.Code128", "org.iso.QRCode",
                                        "org.ansi.Interleaved2of5"}));
    EXPECT_TRUE(log.contains("不支持此类型：org.iso.Code39Mod43"));
    EXPECT_TRUE(log.contains("不支持此类型：org.gs1.ITF14"));
    EXPECT_TRUE(log.contains("不支持此类型：org.iso.Aztec")) << log.text();
    EXPECT_TRUE(log.contains("不支持此类型：org.iso.DataMatrix"));
    EXPECT_TRUE(log.contains("不支持此类型：org.iso.PDF417"));
    EXPECT_TRUE(scanner->isReading());

    // Nothing before the camera, a code of a symbology left out, a code without text: nothing read.
    env.advance(host::Seconds(0.5));
    EXPECT_TRUE(announced.empty());
    // Aztec is not among the supported types, so holding an Aztec code reads nothing.
    hold("E1001", HandsetCapture::CodeSymbology::Aztec);
    env.advance(host::Seconds(0.5));
    EXPECT_TRUE(announced.empty());
    hold("\xff\xfe" "E1001", HandsetCapture::CodeSymbology::QRCode);
    env.advance(host::Seconds(0.5));
    EXPECT_TRUE(announced.empty());
    EXPECT_TRUE(scanner->isReading()) << "a code without text leaves reading on";
    hold("\xE3\x80\x80 \t", HandsetCapture::CodeSymbology::QRCode);
    env.advance(host::Seconds(0.5));
    EXPECT_TRUE(announced.empty());
    EXPECT_TRUE(scanner->isReading()) << "blanks only are no number: reading goes on";
    hold(" E1001 ");
    ASSERT_TRUE(env.runUntil([&] { return !announced.empty(); }, host::Seconds(2)));
    t::saveScreenshot(testsupport::shotsDirectory("shell") / "scanner.png");
    // Blanks around the code are trimmed before it is stored.
    EXPECT_EQ(stored().value_or(""), "E1001") << "stored as read, without the blanks around it, as a typed number";
    // The plain flow announces false and sends no lookup.
    EXPECT_EQ(announced, (std::vector<json>{false}));
    EXPECT_EQ(lookups(), 0u);
    EXPECT_FALSE(scanner->isReading()) << "one code at a time: reading stopped";
    EXPECT_FALSE(t::hudState().visible);
}

TEST_F(ScanCodeTest, StationFlowChecksTheNumberAndRescansTwoSecondsAfterARefusal)
{
    struct Case {
        const char* name;
        std::string badge;
        std::optional<Fault> fault;
        std::optional<std::pair<std::string, double>> message; // shown, with its duration
        bool accepted;
    };
    // Fails once with a JSON body carrying status and message, which the scanner shows as
    // "code:…\nreason:…". bare keeps the failure but drops those fields, so no message is shown.
    Fault failed;
    failed.method = "GET";
    failed.path = kLookup;
    failed.kind = Fault::Kind::Json;
    failed.status = 500;
    failed.json = {{"status", 500}, {"message", "网关错误"}};
    failed.times = 1;
    Fault bare = failed;
    bare.json = {{"error", "x"}};
    const std::vector<Case> cases = {
        {"listed", "E1002", std::nullopt, std::nullopt, true},
        {"unknown", "E4242", std::nullopt, std::make_pair(std::string("code:10010\nreason:工号不存在或已停用"), 2.0), false},
        {"inactive", "E0999", std::nullopt, std::make_pair(std::string("code:10010\nreason:工号不存在或已停用"), 2.0), false},
        {"failed with status", "E1001", failed, std::make_pair(std::string("code:500\nreason:网关错误"), 5.0), false},
        {"failed bare", "E1001", bare, std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Reset to empty, which stored() treats as none, so an accepted badge is the only way to
        // see a value.
        Util::enSaveForKeyWithStringValue("EmployeeNo", std::string_view(""));
        announced.clear();
        // Overlay errors from the previous case are cleared.
        fakes->overlays->errors.clear();
        host::ui::HUD::dismiss();
        if (c.fault)
            server->faults().add(*c.fault);
        auto scanner = showScanner(true);
        const auto before = lookups();
        hold(c.badge);
        ASSERT_TRUE(waitForLookup(before + 1));
        // Taking the code away keeps the rescan from reading the same badge again.
        takeAway();
        env.runUntilIdle();
        if (c.accepted) {
            EXPECT_EQ(stored().value_or(""), c.badge);
            EXPECT_EQ(announced, (std::vector<json>{true}));
            EXPECT_FALSE(scanner->isReading());
        } else {
            EXPECT_FALSE(stored());
            EXPECT_TRUE(announced.empty());
            if (c.message) {
                EXPECT_TRUE(t::hudState().visible);
                EXPECT_EQ(t::hudState().status, c.message->first);
            } else {
                EXPECT_FALSE(t::hudState().visible);
            }
            if (std::string(c.name) == "unknown")
                t::saveScreenshot(testsupport::shotsDirectory("shell") / "scanner_refused.png");
            EXPECT_FALSE(scanner->isReading());
            // Reading stays off at 1.9 s and is back on at 2.1 s, which brackets the 2 s rescan
            // delay.
            env.advance(host::Seconds(1.9));
            EXPECT_FALSE(scanner->isReading());
            env.advance(host::Seconds(0.2));
            EXPECT_TRUE(scanner->isReading()) << "read again 2 s after the answer";
        }
        server->faults().clear();
        window.reset();
        nav.reset();
        env.runUntilIdle();
    }
}

TEST_F(ScanCodeTest, ARescanDueAfterTheOperatorLeftForTheManualEntryDoesNotStartTheCamera)
{
    auto scanner = showScanner(true);
    hold("E4242");
    ASSERT_TRUE(waitForLookup(1));
    takeAway();
    // The operator turns to the manual entry while the refusal shows.
    scanner->manualInputClick();
    testsupport::advanceBy(0.5);
    ASSERT_EQ(stack().back(), "ManualCodeViewController");
    // 3 s is past the rescan, yet neither reading nor the capture session restarts while manual
    // entry is on top.
    env.advance(host::Seconds(3));
    EXPECT_FALSE(scanner->isReading());
    EXPECT_FALSE(scanner->qrSession()->isRunning());
    // Back on the scanner, reading starts again, with one line timer.
    ASSERT_TRUE(t::tapText("切换为扫码"));
    testsupport::advanceBy(0.5);
    ASSERT_EQ(stack().back(), "ScanCodeViewController");
    // Reading restarts as soon as the scanner is back on top; the session runs after the loop goes
    // idle.
    EXPECT_TRUE(scanner->isReading());
    env.runUntilIdle();
    EXPECT_TRUE(scanner->qrSession()->isRunning());
}

TEST_F(ScanCodeTest, TheScanLineSweepsTheWindowAndStartsOverAtTheTop)
{
    auto scanner = showScanner(false);
    // The scan window is 200 high and centred vertically, so its top is (screen height − 200) / 2;
    // an 812-point screen gives 306.
    const double top = (host::ui::Screen::main().height() - 200) / 2;
    std::vector<double> ys;
    // 100 samples every 0.05 s, 5 s in all.
    for (int i = 0; i < 100; ++i) {
        env.advance(host::Seconds(0.05));
        ys.push_back(scanner->line()->frame().origin.y);
    }
    // Down the window, never above it nor past its bottom, and back at the top more than once.
    const double lowest = *std::max_element(ys.begin(), ys.end());
    // The line goes down to between 185 and 200 below the top, so it sweeps the window without
    // leaving it.
    EXPECT_GE(lowest, top + 185);
    EXPECT_LE(lowest, top + 200);
    EXPECT_GE(*std::min_element(ys.begin(), ys.end()), top);
    // Skipping the first 10 samples (0.5 s), the line is back exactly at the top at least once, so
    // it starts over.
    EXPECT_GE(std::count(ys.begin() + 10, ys.end(), top), 1);
    EXPECT_EQ(scanner->line()->frame().size.width, 300);
}

TEST_F(ScanCodeTest, ManualEntryTrimsTheFieldRefusesBlanksAndStaysOpenAfterARefusal)
{
    struct Case {
        const char* name;
        bool station;
        std::string typed;
        std::optional<std::string> stored;
        std::string message;
    };
    // Typed text is trimmed before checking. Only blanks are refused as empty, and a station
    // number goes through the lookup.
    const std::vector<Case> cases = {
        {"empty", false, "", std::nullopt, "工号不能为空"},
        // Blanks are no number: refused as an empty entry, nothing stored.
        {"spaces", false, "   ", std::nullopt, "工号不能为空"},
        {"full-width spaces and a tab", false, "\xE3\x80\x80\t\xE3\x80\x80", std::nullopt, "工号不能为空"},
        // Blanks around a number are no part of it.
        {"blanks around", false, " 2012345\t ", std::string("2012345"), ""},
        {"station accepted", true, "\xE3\x80\x80" "E1001 ", std::string("E1001"), ""},
        {"station refused", true, "E4242", std::nullopt, "code:10010\nreason:工号不存在或已停用"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Util::enSaveForKeyWithStringValue("EmployeeNo", std::string_view(""));
        announced.clear();
        host::ui::HUD::dismiss();
        auto scanner = showScanner(c.station);
        scanner->manualInputClick();
        testsupport::advanceBy(0.5);
        auto* manual = dynamic_cast<ManualCodeViewController*>(t::topViewController());
        ASSERT_NE(manual, nullptr);
        // (Pasted: the number pad has no space key.)
        manual->textfield()->setText(c.typed);
        if (std::string(c.name) == "station refused")
            t::saveScreenshot(testsupport::shotsDirectory("shell") / "manual_entry.png");
        const auto before = lookups();
        ASSERT_TRUE(t::tapText("确认"));
        // Only the station flow makes a request; the plain flow stores the number straight away.
        if (c.station) {
            ASSERT_TRUE(waitForLookup(before + 1));
        }
        env.runUntilIdle();
        EXPECT_EQ(stored(), c.stored);
        // One announcement for a stored number and none otherwise; its value equals the station
        // flag.
        EXPECT_EQ(announced.size(), c.stored ? 1u : 0u);
        if (c.stored) {
            EXPECT_EQ(announced[0], c.station);
        }
        if (!c.message.empty()) {
            EXPECT_EQ(t::hudState().status, c.message);
        }
        // The manual screen is still on top in every case, accepted ones included.
        EXPECT_EQ(stack().back(), "ManualCodeViewController");
        window.reset();
        nav.reset();
        env.runUntilIdle();
    }
}

TEST_F(ScanCodeTest, MobileNumbersAreElevenDigitsStartingWithOne)
{
    for (const auto& [text, valid] : std::vector<std::pair<std::string, bool>>{
             {"13800138000", true}, {"23800138000", false}, {"1380013800", false}, {"138001380001", false}, {"1380013800a", false}}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(ScanCodeViewController::isValidPhone(text), valid);
    }
}

} // namespace
