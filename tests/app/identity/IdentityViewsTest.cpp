// The small identity views no flow shows yet: the missing-property picker, the erasure record, the
// IMEI overlay and the regulatory model number entry, with pictures of each.
#include "tests/support/StubTest.h"
#include "tests/support/Screenshots.h"

#include "app/core/Util.h"
#include "app/identity/IMEIView.h"
#include "app/identity/PrivacyClear.h"
#include "app/identity/ZQAModelFillView.h"
#include "app/identity/ZQLackPropertyCell.h"
#include "app/identity/ZQLackPropertyView.h"
#include "app/sharedui/SharedUIClasses.h"
#include "app/sharedui/ZQButton.h"
#include "app/sharedui/ZQBundle.h"
#include "app/sharedui/ZQLanguageConfig.h"
#include "host/device/Handset.h"
#include "host/foundation/DateFormat.h"
#include "host/ui/Button.h"
#include "host/ui/HandsetScreenProvider.h"
#include "host/ui/ImageView.h"
#include "host/ui/Label.h"
#include "host/ui/NavigationController.h"
#include "host/ui/Window.h"
#include "host/ui/testing/Testing.h"
#include "host/graphics/ImageCodec.h"
#include "tests/support/ScreenBench.h"

#include <filesystem>

namespace {

namespace ui = host::ui;
namespace uit = host::ui::testing;
using nlohmann::json;


// Unlike the device-info fixture, there is no navigation controller: the views under test are
// added straight onto a bare root controller's view. TearDown also removes the random source that
// ErasureRecord installs in PrivacyClear.
class IdentityViewsTest : public testsupport::StubTest {
protected:
    void SetUp() override
    {
        StubTest::SetUp();
        registerSharedUIClasses();
        ZQBundle::installLanguageBundle();
        ZQLanguageConfig::setUserLanguage("zh-Hans");
        ui::HandsetScreenProvider::install();
        makeWindow();
    }
    void TearDown() override
    {
        window->setHidden(true);
        // An empty function replaces the scripted source that ErasureRecord installed.
        PrivacyClear::setRandomSource({});
        StubTest::TearDown();
    }
    void makeWindow()
    {
        if (window)
            window->setHidden(true);
        root = std::make_shared<ui::ViewController>();
        window = testsupport::showInWindow(root);
        // A white background gives the saved pictures a fixed backdrop behind the added views.
        root->view()->setBackgroundColor(ui::Color::white());
        window->layoutIfNeeded();
    }
    void apply(const json& patch)
    {
        // Patches the current handset profile in place with a JSON fragment, such as
        // {"identity":{"deviceName":...}} in ErasureRecord. A rejected patch stops the test with
        // its reason.
        auto applied = host::device::Handset::current().apply(patch);
        ASSERT_TRUE(applied.ok()) << applied.error().reason;
    }
    void shot(const char* name)
    {
            EXPECT_TRUE(uit::saveScreenshot(testsupport::shotsDirectory("identity") / name));
    }
    // Full-screen frame at the origin in the current screen's points, used for the picker and the
    // overlay.
    ui::Rect screenFrame() const { return {0, 0, ui::Screen::main().width(), ui::Screen::main().height()}; }

    std::shared_ptr<ui::Window> window;
    std::shared_ptr<ui::ViewController> root;
};

// ---- missing-property picker ----

std::vector<ZQLackPropertyModelPtr> properties(const json& list)
{
    // Each JSON item becomes a ZQLackPropertyModel through JsonModel, in list order, so section i
    // of the picker shows item i.
    std::vector<ZQLackPropertyModelPtr> out;
    for (const auto& item : list) {
        auto model = JsonModel::fromJson<ZQLackPropertyModel>(item);
        EXPECT_TRUE(model.ok());
        out.push_back(*model);
    }
    return out;
}

// Two properties with three values each. The first property's third value has a long name, which
// makes its row grow.
const json kTwoProperties = json::array({
    {{"id", 11}, {"name", "屏幕外观"}, {"pricePropertyValues", {{{"id", 111}, {"name", "完美无划痕"}},
                                                                {{"id", 112}, {"name", "轻微划痕"}},
                                                                {{"id", 113}, {"name", "明显划痕或磕碰，边角有较深的掉漆与凹陷，需要仔细查看后再选择"}}}}},
    {{"id", 22}, {"name", "边框背板"}, {"pricePropertyValues", {{{"id", 221}, {"name", "完好"}},
                                                                {{"id", 222}, {"name", "磨损"}},
                                                                {{"id", 223}, {"name", "破损"}}}}},
});

TEST_F(IdentityViewsTest, PickerEnablesTheReportOnceEveryPropertyHasAValue)
{
    // The report button stays disabled until every property has one selected value. Tapping it
    // then saves the chosen value ids in property order and removes the picker.
    auto picker = ZQLackPropertyView::initWithFrame(screenFrame());
    int completed = 0;
    picker->setComplete([&] { ++completed; });
    picker->loadData(properties(kTwoProperties));
    root->view()->addSubview(picker);
    testsupport::advanceBy(0.1);
    auto& table = *picker->tableView();
    auto& button = *picker->reportButton();
    EXPECT_FALSE(button.isUserInteractionEnabled());
    // Disabled also means drawn at half opacity.
    EXPECT_DOUBLE_EQ(button.alpha(), 0.5);

    // Tapping a row selects that value in the model. With the second property still unchosen, the
    // button stays off.
    table.tapRow({0, 0});
    testsupport::advanceBy(0.1);
    EXPECT_FALSE(button.isUserInteractionEnabled()) << "the second property has no value yet";
    // The mark moves: only the last choice of a property stays.
    table.tapRow({0, 2});
    testsupport::advanceBy(0.1);
    // Selection lives in the models held by dataSource. Choosing the third value clears the first.
    auto values = picker->dataSource()[0]->pricePropertyValues();
    EXPECT_FALSE(values[0]->isSelected());
    EXPECT_TRUE(values[2]->isSelected());
    auto cell = std::dynamic_pointer_cast<ZQLackPropertyCell>(table.cellForRow({0, 2}));
    ASSERT_TRUE(cell);
    // duoxuan_sel marks the chosen row and duoxuan every other row.
    EXPECT_EQ(cell->markView()->image(), ui::imageNamed("duoxuan_sel"));
    auto other = std::dynamic_pointer_cast<ZQLackPropertyCell>(table.cellForRow({0, 0}));
    EXPECT_EQ(other->markView()->image(), ui::imageNamed("duoxuan"));
    // A long value name grows its row beyond 45 points.
    EXPECT_GT(table.rectForRow({0, 2}).size.height, 45);
    // A value that fits on one line gets exactly 55 points.
    EXPECT_DOUBLE_EQ(table.rectForRow({0, 0}).size.height, 55);

    // Choosing in the second property completes both, so the button turns on at full opacity.
    table.tapRow({1, 1});
    testsupport::advanceBy(0.1);
    EXPECT_TRUE(button.isUserInteractionEnabled());
    EXPECT_DOUBLE_EQ(button.alpha(), 1.0);
    shot("lack-property.png");

    ASSERT_TRUE(uit::tap(button));
    testsupport::advanceBy(0.1);
    // The stored array holds the selected ids in property order: 113 from the first property, 222
    // from the second. The picker leaves its superview and the completion runs once.
    EXPECT_EQ(Util::arrayForKey(kLackPropertyKey), json::array({113, 222}));
    EXPECT_EQ(picker->superview(), nullptr);
    EXPECT_EQ(completed, 1);
}

TEST_F(IdentityViewsTest, PickerEdges)
{
    auto picker = ZQLackPropertyView::initWithFrame(screenFrame());
    // A property without values (its JSON lacks the list) can never be completed.
    picker->loadData(properties(json::array({{{"id", 1}, {"name", "颜色"}}})));
    EXPECT_TRUE(picker->dataSource()[0]->pricePropertyValues().empty());
    // updateBtn re-evaluates the button without any tap, so it is called directly after loadData.
    picker->updateBtn();
    EXPECT_FALSE(picker->reportButton()->isUserInteractionEnabled());
    // An empty list passes.
    picker->loadData({});
    picker->updateBtn();
    // With no properties nothing is left to choose, so the button turns on.
    EXPECT_TRUE(picker->reportButton()->isUserInteractionEnabled());

    // Loaded with choices already made, the button stays disabled until a new choice; tapping the
    // value already chosen is no new choice.
    auto list = properties(kTwoProperties);
    // Preselected: the second value of the first property (id 112) and the first value of the
    // second (id 221).
    list[0]->pricePropertyValues()[1]->setIsSelected(true);
    list[1]->pricePropertyValues()[0]->setIsSelected(true);
    picker = ZQLackPropertyView::initWithFrame(screenFrame());
    picker->loadData(list);
    root->view()->addSubview(picker);
    testsupport::advanceBy(0.1);
    // Row 1 of the first section is the value already marked.
    picker->tableView()->tapRow({0, 1});
    testsupport::advanceBy(0.1);
    EXPECT_FALSE(picker->reportButton()->isUserInteractionEnabled());
    // Without a completion the button still stores and closes.
    picker->tapReport();
    EXPECT_EQ(Util::arrayForKey(kLackPropertyKey), json::array({112, 221}));
    EXPECT_EQ(picker->superview(), nullptr);
}

// ---- erasure record ----

TEST_F(IdentityViewsTest, ErasureRecord)
{
    std::uint32_t next = 0;
    std::vector<std::uint32_t> randoms{0, 0};
    // Each call returns the next entry of randoms, cycling. Resetting next per row gives every
    // record exactly that row's pair a, b.
    PrivacyClear::setRandomSource([&] { return randoms.at(next++ % randoms.size()); });
    // With no IMEI stored, no record is produced at all.
    EXPECT_EQ(PrivacyClear::clearReport(), std::nullopt) << "no IMEI stored";

    Util::enSaveForKeyWithStringValue("IMEI", "356789104512345");
    Util::enSaveForKeyWithIntValue("product_id", 10086);
    struct Row {
        const char* deviceName;
        std::int64_t status;
        std::uint32_t a, b; // the two random values
        int span;            // seconds between start and end
    };
    const Row rows[] = {
        {"已清除的kelvo-zj设备", 2, 0, 0, 1200},
        {"3号 已清除的kelvo-zj设备17", 2, 40, 59, 1200 + 2400 + 59},
        {"未清除的kelvo-zj设备", 3, 41, 60, 1200},
        {"张三的 iPhone", 1, 4294967295u, 4294967295u, 1200 + 60 * (4294967295u % 41) + 4294967295u % 60},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.deviceName);
        apply({{"identity", {{"deviceName", row.deviceName}}}});
        randoms = {row.a, row.b};
        next = 0;
        auto record = PrivacyClear::clearReport();
        ASSERT_TRUE(record);
        EXPECT_EQ((*record)["productStatus"], row.status);
        // Both times are strings in yyyy-MM-dd HH:mm:ss, so only their difference in whole seconds
        // is checked.
        auto start = host::DateFormat::parseTime((*record)["eraseStartTime"].get<std::string>(), "yyyy-MM-dd HH:mm:ss");
        auto end = host::DateFormat::parseTime((*record)["eraseEndTime"].get<std::string>(), "yyyy-MM-dd HH:mm:ss");
        ASSERT_TRUE(start && end);
        EXPECT_EQ(std::chrono::duration_cast<std::chrono::seconds>(*end - *start).count(), row.span);
    }
    // The remaining fields come from stored data, the default profile or fixed values. sid and
    // color are absent when nothing supplies them, and mac follows the profile's Wi-Fi BSSID, read
    // as empty when there is none.
    auto record = *PrivacyClear::clearReport();
    EXPECT_EQ(record["productId"], 10086);
    EXPECT_EQ(record["model"], "iPhone12,1");
    EXPECT_EQ(record["storeCapacity"], "128G");
    EXPECT_EQ(record["imei"], "356789104512345");
    EXPECT_EQ(record["systemVersion"], "iOS 16.5");
    EXPECT_EQ(record["brand"], "iPhone");
    EXPECT_EQ(record["eraseType"], "3");
    EXPECT_EQ(record["isChannleApp"], 1);
    EXPECT_EQ(record["caseType"], "手持设备");
    EXPECT_EQ(record["hardDisk"], "128G");
    EXPECT_EQ(record["osName"], "iOS");
    EXPECT_EQ(record["isEscape"], false);
    EXPECT_FALSE(record.contains("sid"));
    EXPECT_FALSE(record.contains("color"));
    EXPECT_EQ(record.value("mac", ""), host::device::Handset::current().wifiBSSID().value_or(""));

    // No device name: the message, and the record still follows.
    apply({{"identity", {{"deviceName", ""}}}});
    // A stored SERIAL appears as sid. An empty device name yields status 1 and the HUD message
    // 未获取到设备名称 (device name not obtained), yet the record is still returned.
    Util::enSaveForKeyWithStringValue("SERIAL", "F2LZK3MVN72J");
    record = *PrivacyClear::clearReport();
    EXPECT_EQ(record["productStatus"], 1);
    EXPECT_EQ(record["sid"], "F2LZK3MVN72J");
    EXPECT_EQ(uit::hudState().status, "未获取到设备名称");

    // With no time given, the current time is used. In milliseconds it is whole seconds times
    // 1000, so it ends in 000.
    EXPECT_EQ(std::stoll(PrivacyClear::getTimeWith(std::nullopt, std::nullopt, true)) % 1000, 0);
    const auto epochPlus = std::chrono::system_clock::time_point(std::chrono::seconds(1702540000)) +
                           std::chrono::milliseconds(999);
    // The extra 999 ms are dropped in both forms. Seconds give 1702540000, and milliseconds append
    // 000 rather than 999.
    EXPECT_EQ(PrivacyClear::getTimeWith(epochPlus, std::nullopt, false), "1702540000");
    EXPECT_EQ(PrivacyClear::getTimeWith(epochPlus, std::nullopt, true), "1702540000000");
}

// ---- IMEI overlay ----

std::shared_ptr<IMEIView> showOverlay(ui::ViewController& root, const ui::Rect& frame)
{
    // Builds the overlay on the given frame and adds it to the root's view. It is returned so
    // tests can drive its field and buttons.
    auto overlay = IMEIView::initWithFrame(frame);
    root.view()->addSubview(overlay);
    return overlay;
}

TEST_F(IdentityViewsTest, OverlayRefusesBeforeTheServer)
{
    // Invalid input is refused locally. An empty or blank field and any malformed value each get
    // their own HUD message, with no request and no owner callback.
    auto overlay = showOverlay(*root, screenFrame());
    std::vector<std::string> accepted;
    overlay->setSureButtonClick([&](const std::string& v) { accepted.push_back(v); });
    testsupport::advanceBy(0.1);
    shot("imei-overlay.png");
    const std::string empty = "必须输入IMEI号，不能为空";
    const std::string format = "IMEI格式不正确，请输入正确的IMEI";
    // Format failures include a 10-character value with a letter, 19 digits, a dash and a
    // full-width digit.
    const std::pair<const char*, std::string> rows[] = {
        {"", empty},          {"     ", empty},   {"35678910A4", format}, {"3567891045123456789", format},
        {"35678-9104512345", format}, {"3567891045123４5", format},
    };
    for (const auto& [typed, message] : rows) {
        SCOPED_TRACE(typed);
        // The log is cleared per row, so the empty check below covers only this row's attempt.
        server->requestLog().clear();
        overlay->textField()->setText(typed);
        overlay->sureButtonAction();
        EXPECT_EQ(uit::hudState().status, message);
        EXPECT_EQ(overlay->textField()->text(), typed) << "the text stays for correction";
        EXPECT_TRUE(server->requestLog().entries().empty());
        testsupport::advanceBy(3);
    }
    EXPECT_TRUE(accepted.empty());
}

TEST_F(IdentityViewsTest, OverlayAsksTheServerOnAPhone)
{
    auto overlay = showOverlay(*root, screenFrame());
    std::vector<std::string> accepted;
    overlay->setSureButtonClick([&](const std::string& v) { accepted.push_back(v); });

    // Spaces go; the server says yes: the owner hears the value, the overlay stays.
    overlay->textField()->setText(" 35678 9104512345 ");
    overlay->sureButtonAction();
    // A second confirm while the check is in flight sends nothing more.
    overlay->sureButtonAction();
    // runUntil drives the loop until isChecking drops, for at most 30 seconds. Only one GET to
    // check-imei is logged despite the two confirms.
    ASSERT_TRUE(env.runUntil([&] { return !overlay->isChecking(); }, host::Seconds(30)));
    // Spaces are removed before the check and the callback: " 35678 9104512345 " reaches the owner
    // as 356789104512345.
    EXPECT_EQ(accepted, std::vector<std::string>{"356789104512345"});
    EXPECT_EQ(paths(), std::vector<std::string>{"GET /opt-app-service/check-imei"});
    EXPECT_NE(overlay->superview(), nullptr);

    // "data" false, then a transport failure: the failure message, no owner call.
    setFixture("gateway/check_imei", {{"code", 200}, {"data", false}});
    overlay->sureButtonAction();
    ASSERT_TRUE(env.runUntil([&] { return !overlay->isChecking(); }, host::Seconds(30)));
    EXPECT_EQ(uit::hudState().status, "IMEI/SN校验失败");
    testsupport::advanceBy(3);
    addFault("GET", "/opt-app-service/check-imei", stub::Fault::Kind::Status, 500);
    overlay->sureButtonAction();
    ASSERT_TRUE(env.runUntil([&] { return !overlay->isChecking(); }, host::Seconds(30)));
    EXPECT_EQ(uit::hudState().status, "IMEI/SN校验失败");
    // Only the one value from the successful check ever reached the owner.
    EXPECT_EQ(accepted.size(), 1u);

    // The check button only calls the owner; close removes the overlay.
    int checks = 0;
    overlay->setCheckButtonClick([&] { ++checks; });
    overlay->checkButtonAction();
    EXPECT_EQ(checks, 1);
    host::device::Handset::current().setPasteboardString(std::string());
    overlay->pasteButtonAction();
    EXPECT_EQ(overlay->textField()->text(), " 35678 9104512345 ") << "an empty pasteboard changes nothing";
    // A non-empty pasteboard replaces the whole field rather than appending to it.
    host::device::Handset::current().setPasteboardString(std::string("DMPXK1ABKD6L"));
    overlay->pasteButtonAction();
    EXPECT_EQ(overlay->textField()->text(), "DMPXK1ABKD6L");
    overlay->closeAction();
    EXPECT_EQ(overlay->superview(), nullptr);
}

TEST_F(IdentityViewsTest, OverlayOnAPadTakesTheSerialWithoutARequest)
{
    // Switches to the pad profile and rebuilds provider and window, so the overlay is laid out for
    // the pad's screen.
    auto installed = host::device::Handset::installProfile(host::device::defaultProfilePath().parent_path() / "ipad.json");
    ASSERT_TRUE(installed.ok());
    ui::HandsetScreenProvider::install();
    makeWindow();
    auto overlay = showOverlay(*root, screenFrame());
    EXPECT_EQ(overlay->mIcon(), "imei_ipad");
    std::vector<std::string> accepted;
    overlay->setSureButtonClick([&](const std::string& v) { accepted.push_back(v); });
    testsupport::advanceBy(0.1);
    shot("imei-overlay-pad.png");
    overlay->textField()->setText("DMPXK1ABKD6L");
    // On a pad this 12-character serial goes straight to the owner, while the 9-character one
    // below is refused. Neither sends a request.
    overlay->sureButtonAction();
    EXPECT_EQ(accepted, std::vector<std::string>{"DMPXK1ABKD6L"});
    // The format rule holds on a pad as well.
    overlay->textField()->setText("DMPXK1ABK");
    overlay->sureButtonAction();
    EXPECT_EQ(accepted.size(), 1u);
    EXPECT_TRUE(server->requestLog().entries().empty());
}

// ---- regulatory model number ----

TEST_F(IdentityViewsTest, ModelNumberEntry)
{
    // Accepted only: A or a followed by four or five digits and nothing else. Three or six digits,
    // a second or trailing letter, spaces, a newline, a full-width letter and an empty string all
    // fail.
    const std::pair<const char*, bool> patterns[] = {
        {"A2223", true},  {"a2223", true},  {"A22231", true}, {"A222", false},  {"A222312", false},
        {"AB2223", false}, {" A2223", false}, {"A2223 ", false}, {"2223A", false}, {"A2223\n", false},
        {"Ａ2223", false}, {"", false},
    };
    for (const auto& [text, valid] : patterns) {
        SCOPED_TRACE(text);
        EXPECT_EQ(ZQAModelFillView::validateInput(text), valid);
    }

    // The view comes from loadNib at its own size and is centered on the screen before it is
    // added.
    auto view = ZQAModelFillView::loadNib();
    ASSERT_TRUE(view);
    std::vector<std::string> accepted;
    view->setComplete([&](const std::string& v) { accepted.push_back(v); });
    view->setCenter({ui::Screen::main().width() / 2, ui::Screen::main().height() / 2});
    root->view()->addSubview(view);
    testsupport::advanceBy(0.1);
    shot("a-model-fill.png");

    // Empty: nothing, no message.
    view->confirmAction();
    // An empty field does nothing and shows no tip. A malformed value shows tipsLabel and keeps
    // the view on screen.
    EXPECT_TRUE(view->tipsLabel()->isHidden());
    view->aModelField()->setText("A222");
    view->confirmAction();
    EXPECT_FALSE(view->tipsLabel()->isHidden());
    EXPECT_TRUE(accepted.empty());
    EXPECT_NE(view->superview(), nullptr);
    // Pasted, exactly as typed.
    host::device::Handset::current().setPasteboardString(std::string("a22231"));
    // Paste and confirm go through taps on the real buttons. The lower-case value reaches complete
    // unchanged, the tip hides again and the view closes.
    ASSERT_TRUE(uit::tap(*view->pasteButton()));
    ASSERT_TRUE(uit::tap(*view->confirmButton()));
    EXPECT_EQ(accepted, std::vector<std::string>{"a22231"});
    EXPECT_TRUE(view->tipsLabel()->isHidden());
    EXPECT_EQ(view->superview(), nullptr);

    // Without complete a valid number still closes the view.
    auto bare = ZQAModelFillView::loadNib();
    root->view()->addSubview(bare);
    // A1780 is A plus four digits, which the pattern accepts.
    bare->aModelField()->setText("A1780");
    bare->confirmAction();
    EXPECT_EQ(bare->superview(), nullptr);
}

} // namespace
