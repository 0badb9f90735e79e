// Engineering mode and the floating debug badge against the stub: the channel list in its outcomes,
// the checked rows, a confirmed switch that restarts the chain against the chosen environment's
// server with the chosen app id, closing without change, the access codes, and the badge's taps,
// drag, colours and survival across a restart.
#include "ShellTestSupport.h"

#include "app/core/DataManager.h"
#include "app/core/Util.h"
#include "app/request/VeltraServerConfig.h"
#include "app/shell/ZQDebugManager.h"
#include "app/shell/ZQDebugTableCell.h"
#include "app/shell/ZQDebugViewController.h"
#include "app/shell/ZQDebugWindow.h"
#include "app/sharedui/ZQButton.h"
#include "app/sharedui/ZQEngineeringAccess.h"
#include "host/ui/Application.h"
#include "host/ui/HUD.h"
#include "host/ui/Label.h"

#include <algorithm>

namespace {

using shell_test::ShellTest;
using stub::Fault;
namespace t = host::ui::testing;
namespace ui = host::ui;

const std::string kChannelList = "/opt-app-service/channel/app";

class EngineeringModeTest : public ShellTest {
protected:
    // SetUp runs the whole chain before each test and asserts it ends on the home screen alone, so
    // every engineering screen opens over ZQHomeController; DebugBadgeTest inherits this start.
    void SetUp() override
    {
        ShellTest::SetUp();
        launch();
        ASSERT_TRUE(runUntilLoaded());
        ASSERT_EQ(stack(), (std::vector<std::string>{"ZQHomeController"}));
    }
    void TearDown() override
    {
        // Hides the badge through the shared manager before the base teardown, so a badge shown in
        // one test does not reach the next through the singleton.
        ZQDebugManager::sharedManager().hidden();
        ShellTest::TearDown();
    }

    // Opens the engineering screen over the top-most screen and waits for the channel list.
    std::shared_ptr<ZQDebugViewController> open()
    {
        // The cast yields null when the opener returns nothing or another kind of screen;
        // EXPECT_TRUE records that, and waitForList returns early on null.
        auto debug = std::dynamic_pointer_cast<ZQDebugViewController>(ZQEngineeringAccess::openEngineeringMode());
        EXPECT_TRUE(debug);
        waitForList(debug.get());
        return debug;
    }
    void waitForList(ZQDebugViewController* debug)
    {
        if (!debug)
            return;
        // The confirm button is waited on as the sign that the channel request has finished,
        // whatever its outcome; the wait is capped at 30 s.
        EXPECT_TRUE(env.runUntil([&] { return debug->confirmButton() != nullptr; }, host::Seconds(30)));
        // One more second lets pending layout and overlays move on before rows are read.
        testsupport::advanceBy(1);
    }
    // Reads a section as (title, checked) pairs. Each row is scrolled to the middle and laid out
    // first so cellForRow has a cell to return; rows whose cell is not a ZQDebugTableCell are
    // skipped, so the result can be shorter than numberOfRows.
    std::vector<std::pair<std::string, bool>> rows(ZQDebugViewController& debug, int section)
    {
        std::vector<std::pair<std::string, bool>> out;
        auto& table = *debug.tb();
        for (int r = 0; r < table.numberOfRows(section); ++r) {
            table.scrollToRow({section, r}, ui::TableViewScrollPosition::Middle, false);
            table.layoutIfNeeded();
            auto cell = std::dynamic_pointer_cast<ZQDebugTableCell>(table.cellForRow({section, r}));
            if (cell)
                out.emplace_back(cell->title(), cell->isChecked());
        }
        return out;
    }
    // True only while the top view controller is an engineering screen.
    bool engineeringOnTop() { return dynamic_cast<ZQDebugViewController*>(t::topViewController()) != nullptr; }
};

// Each case arranges the channel-list reply, opens the screen and checks the error display, the
// channel rows and the environment rows, then closes it.
TEST_F(EngineeringModeTest, ChannelListOutcomes)
{
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::vector<std::pair<std::string, bool>> channels;
        std::string overlay; // the text left on the overlay; "" when it is gone
        bool byRequest = false; // the request's own error display (a recording fake here) shows it
    };
    // The accepted case uses the stub's own list, with its first channel checked. The rejected
    // case drops the entry's appId; the transport case drops the connection, and its HUD status
    // begins with code 0.
    const std::vector<Case> cases = {
        {"accepted", [] {}, {{"演示渠道", true}, {"门店渠道", false}}, ""},
        {"rejected: an entry without its app id",
         [this] {
             addFault("GET", kChannelList, Fault::Kind::Json, 200,
                           {{"code", 200}, {"data", {{{"channelNameZh", "无编号"}}}}});
         },
         {},
         "返回内容不全（或缺少渠道中文名称）",
         true},
        {"transport failure",
         [this] { addFault("GET", kChannelList, Fault::Kind::Drop); },
         {},
         "错误码：0, "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Faults left by the previous case are cleared so each case meets only its own.
        server->faults().clear();
        // An old list must not survive a failed request.
        Util::enSaveForKeyWithArray("ZQ_Channel_List", nlohmann::json::array({{{"appId", "1"}, {"channelNameZh", "旧"}}}));
        c.arrange();
        auto debug = std::dynamic_pointer_cast<ZQDebugViewController>(ZQEngineeringAccess::openEngineeringMode());
        ASSERT_TRUE(debug);
        // Not asserted itself: the ASSERT on the next line reports a missing button directly.
        env.runUntil([&] { return debug->confirmButton() != nullptr; }, host::Seconds(30));
        ASSERT_TRUE(debug->confirmButton());
        auto hud = t::hudState();
        // Three places the outcome can show: the recording fake of request errors, no HUD at all
        // when accepted, or a visible HUD whose status begins with the expected text.
        if (c.byRequest) {
            ASSERT_FALSE(fakes->overlays->errors.empty());
            EXPECT_EQ(fakes->overlays->errors.back().first, c.overlay);
        } else if (c.overlay.empty()) {
            EXPECT_FALSE(hud.visible);
        } else {
            EXPECT_TRUE(hud.visible && hud.status.starts_with(c.overlay)) << hud.status;
        }
        // Three seconds let a failure HUD run its course before the rows are read.
        testsupport::advanceBy(3);
        // In both failure cases the stored "旧" entry must not reappear: the channel section is
        // empty.
        EXPECT_EQ(rows(*debug, 0), c.channels);
        // The environment section works in every outcome: production is checked.
        EXPECT_EQ(rows(*debug, 1), (std::vector<std::pair<std::string, bool>>{
                                       {"RELEASE", true}, {"UAT", false}, {"DEV", false}}));
        EXPECT_EQ(t::textOf(*debug->navTitleLabel()), "工程模式");
        if (c.overlay.empty())
            shoot("engineering_mode");
        // Closing and settling must take the screen off the top, or the next case would open over
        // it.
        debug->closePage();
        testsupport::advanceBy(1);
        ASSERT_FALSE(engineeringOnTop());
    }
}

// Each case sets an app id and a state, then expects the checked channel and environment indices,
// -1 meaning none. Here 201001 with state 2 checks channel 1 and environment 1, the unknown id
// 999999 checks no channel, and state 7 checks no environment.
TEST_F(EngineeringModeTest, CheckedRowsFollowTheConfiguration)
{
    struct Case {
        std::string appId;
        std::int64_t state;
        int channel;
        int env;
    };
    for (const auto& c : std::vector<Case>{{"201001", 2, 1, 1}, {"999999", 3, -1, 2}, {"201000", 7, 0, -1}}) {
        SCOPED_TRACE(c.appId + " " + std::to_string(c.state));
        VeltraServerConfig::sharedInstance().setAppID(c.appId, static_cast<VeltraServerState>(c.state));
        // Every host on the one stub, whatever the state.
        auto debug = open();
        ASSERT_TRUE(debug);
        EXPECT_EQ(debug->selectedChannelIndex(), c.channel);
        EXPECT_EQ(debug->selectedEnvIndex(), c.env);
        auto envRows = rows(*debug, 1);
        // Exactly one environment row is checked when an index is expected, and none when it is
        // -1.
        EXPECT_EQ(std::count_if(envRows.begin(), envRows.end(), [](auto& r) { return r.second; }), c.env >= 0 ? 1 : 0);
        debug->closePage();
        testsupport::advanceBy(1);
    }
}

TEST_F(EngineeringModeTest, ConfirmWithoutChoiceKeepsTheAppIdAndStoresProduction)
{
    // An unknown current id and state: nothing checked; confirming keeps the id and stores state 1.
    VeltraServerConfig::sharedInstance().setAppID("777", static_cast<VeltraServerState>(9));
    auto debug = open();
    ASSERT_TRUE(debug);
    // confirmChange is called directly, with no row tapped.
    debug->confirmChange();
    EXPECT_EQ(Util::deStringValueForKey("ZQ_AppId").value_or(""), "777");
    // State 9 was set, yet 1 is what gets stored.
    EXPECT_EQ(Util::deIntValueForKey("ZQ_Loacl_Server_Index"), 1);
}

TEST_F(EngineeringModeTest, ConfirmSwitchesTheChainToTheChosenEnvironment)
{
    // One stub per environment: production is the fixture's stub, acceptance test a second one.
    stub::StubServer uat;
    stub::installBusinessRoutes(uat);
    ASSERT_TRUE(uat.start().ok());
    auto& config = VeltraServerConfig::sharedInstance();
    // The overrides point production at the fixture's stub and UAT at the second stub, so the test
    // can tell which server the restarted chain talks to.
    ASSERT_TRUE(config.setServerURLOverride(VeltraServerState::Production, server->url()));
    ASSERT_TRUE(config.setServerURLOverride(VeltraServerState::Uat, uat.url()));
    {
        // The UAT stub gets a copy of the production version information, so the chain launched
        // against it can load.
        auto info = server->fixtures().load("gateway/version_info");
        ASSERT_TRUE(info.ok());
        ASSERT_TRUE(uat.fixtures().set("gateway/version_info", info.value()).ok());
    }
    // An IMEI and a recorded WIFI verdict are planted so the test can see the confirm clear them.
    Util::enSaveForKeyWithStringValue("IMEI", "356789104512345");
    DataManager::sharedInstance().recordVerdict("WIFI", 1, TestResultType::Test);

    auto debug = open();
    ASSERT_TRUE(debug);
    int signals = 0;
    // Counts emissions of debugSignal; one confirm must emit exactly once.
    auto subscription = debug->debugSignal().subscribe([&](const std::monostate&) { ++signals; });
    // Row (0, 1) picks the second channel and row (1, 1) the UAT environment.
    ASSERT_TRUE(t::tapRow(*debug->tb(), {0, 1}));
    ASSERT_TRUE(t::tapRow(*debug->tb(), {1, 1}));
    testsupport::advanceBy(0.5);
    EXPECT_EQ(rows(*debug, 0), (std::vector<std::pair<std::string, bool>>{{"演示渠道", false}, {"门店渠道", true}}));
    // Nothing reaches the UAT stub before confirming: choosing rows alone switches no server.
    EXPECT_EQ(uat.requestLog().entries().size(), 0u);
    ASSERT_TRUE(t::tap(*debug->confirmButton()));
    // After the tap: one signal, the second channel's app id, index 2 stored, IMEI emptied, the
    // init flag cleared and the WIFI verdict reset to 0.
    EXPECT_EQ(signals, 1);
    EXPECT_EQ(Util::deStringValueForKey("ZQ_AppId").value_or(""), "201001");
    EXPECT_EQ(Util::deIntValueForKey("ZQ_Loacl_Server_Index"), 2);
    EXPECT_EQ(Util::deStringValueForKey("IMEI").value_or("-"), "");
    EXPECT_FALSE(Util::boolValueForKey("is_init_data_loaded"));
    EXPECT_EQ(DataManager::sharedInstance().getAppcodeResultForKey("WIFI"), 0);
    // The stack is replaced once the engineering screen has gone.
    ASSERT_TRUE(runUntilLoaded());
    EXPECT_FALSE(engineeringOnTop());
    EXPECT_EQ(stack(), (std::vector<std::string>{"ZQHomeController"}));
    // Each request the restarted chain sent to the UAT stub carries the chosen app id in its
    // app-id header.
    auto entries = uat.requestLog().entries();
    ASSERT_FALSE(entries.empty()) << "the restarted chain went to the acceptance-test stub";
    for (const auto& entry : entries) {
        SCOPED_TRACE(entry.path);
        EXPECT_EQ(entry.headers.get("app-id").value_or(""), "201001");
    }
    // The local stub is stopped before it goes out of scope.
    uat.stop();
}

// Rows are chosen and the screen is then closed with the right button: app id, the stored index
// (0, never written), IMEI and stack all stay as they were.
TEST_F(EngineeringModeTest, CloseStoresNothing)
{
    Util::enSaveForKeyWithStringValue("IMEI", "356789104512345");
    const auto appId = VeltraServerConfig::sharedInstance().appID();
    auto debug = open();
    ASSERT_TRUE(debug);
    ASSERT_TRUE(t::tapRow(*debug->tb(), {0, 1}));
    ASSERT_TRUE(t::tapRow(*debug->tb(), {1, 2}));
    ASSERT_TRUE(t::tap(*debug->rightBtn()));
    testsupport::advanceBy(1);
    EXPECT_FALSE(engineeringOnTop());
    EXPECT_EQ(VeltraServerConfig::sharedInstance().appID(), appId);
    EXPECT_EQ(Util::deIntValueForKey("ZQ_Loacl_Server_Index"), 0);
    EXPECT_EQ(Util::deStringValueForKey("IMEI").value_or(""), "356789104512345");
    EXPECT_EQ(stack(), (std::vector<std::string>{"ZQHomeController"}));
}

TEST_F(EngineeringModeTest, OpenerOverAnEngineeringScreenDoesNothing)
{
    auto debug = open();
    ASSERT_TRUE(debug);
    // The number of logged request paths before the second open shows that it sends no channel
    // request.
    const auto before = paths().size();
    // Returns null while an engineering screen is on top, and the top screen stays the same one.
    EXPECT_FALSE(ZQEngineeringAccess::openEngineeringMode());
    testsupport::advanceBy(1);
    EXPECT_EQ(t::topViewController(), debug.get());
    EXPECT_EQ(paths().size(), before) << "no second channel request";
}

// Only an exact match counts: one digit changed, one missing, one extra, or the empty string,
// fails both checks, and neither code passes the other's check.
TEST_F(EngineeringModeTest, AccessCodes)
{
    struct Case {
        const char* typed;
        bool engineering;
        bool log;
    };
    for (const auto& c : std::vector<Case>{{"46183061", true, false},
                                           {"60317482", false, true},
                                           {"46183062", false, false},
                                           {"4618306", false, false},
                                           {"461830610", false, false},
                                           {"", false, false}}) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(ZQEngineeringAccess::isEngineeringAccessCode(c.typed), c.engineering);
        EXPECT_EQ(ZQEngineeringAccess::isLogAccessCode(c.typed), c.log);
    }
}

// ---- the floating badge ----

class DebugBadgeTest : public EngineeringModeTest {
protected:
    // Null when the manager holds no badge window, as after a triple tap.
    ZQDebugWindow* badge() { return ZQDebugManager::sharedManager().debugWindow().get(); }
    // A tap on the badge's middle (screen points: the badge is a window of its own).
    void tapBadge(int times)
    {
        // Taps go to the centre of the window's frame because the badge is a window of its own in
        // screen points; 0.1 s between taps keeps three of them within the triple tap that hides
        // it.
        auto frame = badge()->frame();
        for (int i = 0; i < times; ++i) {
            t::tapAt({frame.midX(), frame.midY()});
            testsupport::advanceBy(0.1);
        }
    }
    // Counts presented navigation controllers whose root is an engineering screen; a second
    // opening would raise it above 1.
    int presentedEngineeringScreens()
    {
        int n = 0;
        for (auto* screen : t::presentedScreens())
            if (auto* nav = dynamic_cast<ui::NavigationController*>(screen);
                nav && !nav->viewControllers().empty() &&
                dynamic_cast<ZQDebugViewController*>(nav->viewControllers().front().get()))
                ++n;
        return n;
    }
};

// Two show calls keep one badge: the same pointer, and one ZQDebugWindow among the visible
// windows.
TEST_F(DebugBadgeTest, ShowTwiceGivesOneBadge)
{
    ZQDebugManager::sharedManager().show();
    auto* first = badge();
    ZQDebugManager::sharedManager().show();
    EXPECT_EQ(badge(), first);
    int badges = 0;
    for (const auto& w : ui::Application::shared().visibleWindowsInZOrder())
        badges += dynamic_cast<ZQDebugWindow*>(w.get()) != nullptr;
    EXPECT_EQ(badges, 1);
    // Its look: 70 × 70 at (0, 200), above the alerts, half transparent; the first line empty before
    // version information exists is not the case here (the chain has run): the channel's English name.
    EXPECT_EQ(first->frame(), (ui::Rect{0, 200, 70, 70}));
    EXPECT_GT(first->windowLevel(), ui::WindowLevel::Alert);
    EXPECT_DOUBLE_EQ(first->alpha(), 0.5);
    // The label is the channel name, a newline, then the environment name.
    EXPECT_EQ(first->label()->text(), DataManager::sharedInstance().getChannelName().value_or("") + "\nRELEASE");
    // The badge must not take the key window from the app's own window.
    EXPECT_FALSE(first->isKeyWindow());
    shoot("debug_badge_release");
}

TEST_F(DebugBadgeTest, FirstLineEmptyBeforeVersionInformation)
{
    // With no version information the channel part is empty, leaving only the newline and the
    // environment.
    DataManager::sharedInstance().setVersionInfo(std::nullopt);
    ZQDebugManager::sharedManager().show();
    EXPECT_EQ(badge()->label()->text(), "\nRELEASE");
}

TEST_F(DebugBadgeTest, TripleTapHidesWithoutOpening)
{
    ZQDebugManager::sharedManager().show();
    // Three taps 0.1 s apart remove the badge, and nothing opens even after a further second.
    tapBadge(3);
    testsupport::advanceBy(1);
    EXPECT_EQ(badge(), nullptr);
    EXPECT_EQ(presentedEngineeringScreens(), 0);
    EXPECT_FALSE(engineeringOnTop());
}

TEST_F(DebugBadgeTest, SingleTapOpensOnce)
{
    ZQDebugManager::sharedManager().show();
    tapBadge(1);
    // Held back while a triple tap could still follow.
    EXPECT_FALSE(engineeringOnTop());
    // Once the hold-back has passed, exactly one engineering screen is presented and the badge
    // remains.
    testsupport::advanceBy(1);
    EXPECT_TRUE(engineeringOnTop());
    EXPECT_EQ(presentedEngineeringScreens(), 1);
    ASSERT_NE(badge(), nullptr);
    // Over an engineering screen a tap does nothing.
    tapBadge(1);
    testsupport::advanceBy(1);
    EXPECT_EQ(presentedEngineeringScreens(), 1);
}

TEST_F(DebugBadgeTest, ColourAndNameFollowAConfirmedSwitch)
{
    ZQDebugManager::sharedManager().show();
    const std::string channel = DataManager::sharedInstance().getChannelName().value_or("");
    // Before any switch the production badge is red.
    EXPECT_EQ(badge()->backgroundColor(), ui::Color::red());
    struct Case {
        int envRow;
        ui::Color colour;
        const char* name;
        const char* shot;
    };
    // The cases go to UAT, then Dev, then back to RELEASE so the test ends in production; only the
    // first two are shot.
    for (const auto& c : std::vector<Case>{{1, ui::Color::green(), "UAT", "debug_badge_uat"},
                                           {2, ui::Color::lightGray(), "Dev", "debug_badge_dev"},
                                           {0, ui::Color::red(), "RELEASE", ""}}) {
        SCOPED_TRACE(c.name);
        tapBadge(1);
        testsupport::advanceBy(1);
        auto* debug = dynamic_cast<ZQDebugViewController*>(t::topViewController());
        ASSERT_NE(debug, nullptr);
        waitForList(debug);
        // Section 1 holds the environments; confirming switches and restarts the chain.
        ASSERT_TRUE(t::tapRow(*debug->tb(), {1, c.envRow}));
        ASSERT_TRUE(t::tap(*debug->confirmButton()));
        // Recoloured at once, before the chain has run again (the channel is the one stored then: the
        // restart has dropped the version information).
        EXPECT_EQ(badge()->backgroundColor(), c.colour);
        EXPECT_TRUE(badge()->label()->text().ends_with(std::string("\n") + c.name)) << badge()->label()->text();
        // Every environment is the one stub here; the chain runs to the home screen again.
        ASSERT_TRUE(runUntilLoaded());
        EXPECT_EQ(stack(), (std::vector<std::string>{"ZQHomeController"}));
        ASSERT_NE(badge(), nullptr) << "the badge stays across the restart";
        EXPECT_TRUE(t::isVisible(*badge()));
        if (*c.shot)
            shoot(c.shot);
    }
    (void)channel;
}

TEST_F(DebugBadgeTest, DragMovesByTheTouchDelta)
{
    ZQDebugManager::sharedManager().show();
    const auto start = badge()->center();
    auto& app = ui::Application::shared();
    // The touch begins at (20, 220), inside the frame (0, 200, 70, 70); alpha goes to 1 at once.
    app.sendTouches({{1, ui::TouchPhase::Began, {20, 220}}});
    EXPECT_DOUBLE_EQ(badge()->alpha(), 1.0);
    app.sendTouches({{1, ui::TouchPhase::Moved, {60, 250}}});
    testsupport::advanceBy(0.05);
    app.sendTouches({{1, ui::TouchPhase::Moved, {120, 300}}});
    EXPECT_DOUBLE_EQ(badge()->alpha(), 1.0);
    // Each move carries the badge by the touch's distance from where it began, in the badge.
    const auto end = badge()->center();
    // From (20, 220) to (120, 300) is a delta of (100, 80), which is what the centre moves by.
    EXPECT_NEAR(end.x - start.x, 100, 1e-6);
    EXPECT_NEAR(end.y - start.y, 80, 1e-6);
    app.sendTouches({{1, ui::TouchPhase::Ended, {120, 300}}});
    // Back to 0.5 over 0.3 s.
    testsupport::advanceBy(0.15);
    const double halfway = badge()->layer()->presentationOpacity();
    EXPECT_GT(halfway, 0.5);
    EXPECT_LT(halfway, 1.0);
    testsupport::advanceBy(0.2);
    EXPECT_DOUBLE_EQ(badge()->layer()->presentationOpacity(), 0.5);
    testsupport::advanceBy(1);
    // A second later no engineering screen is up, because the moved touch did not count as a tap.
    EXPECT_EQ(presentedEngineeringScreens(), 0) << "a drag is not a tap";
}

} // namespace
