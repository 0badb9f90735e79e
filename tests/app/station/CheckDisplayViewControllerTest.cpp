/*
 * Tests the display check page, the brightness ramp it uses, the robot notification model and
 * registration by class name. The fixture puts a HomeScreen under a navigation controller on a key
 * window and collects the userInfo of every reply notification. command() posts a station
 * operation notification the way the station would, carrying a TestHeader's bytes, the payload and
 * the command id. present() shows the page full screen and waits a second, so its entry ramp has
 * finished. Tests then tap, advance the clock or send commands, and check colours, brightness,
 * replies and log uploads.
 */
#include "StationTestSupport.h"

#include "app/core/StationNotifications.h"
#include "app/core/StationReply.h"
#include "app/core/Util.h"
#include "app/sharedui/WindowCategory.h"
#include "app/station/CheckDisplayViewController.h"
#include "app/station/StationClasses.h"
#include "app/station/TestHeader.h"
#include "app/station/ZQBrightnessRamp.h"
#include "app/station/ZQRobotNotiModel.h"
#include "app/station/ZQStationNotifications.h"
#include "host/device/Handset.h"
#include "host/foundation/AppEnvironment.h"
#include "host/foundation/ClassRegistry.h"
#include "host/foundation/Value.h"
#include "host/ui/Application.h"
#include "host/ui/Label.h"
#include "host/ui/NavigationController.h"
#include "host/ui/Window.h"
#include "host/ui/testing/Testing.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using host::Seconds;
using nlohmann::json;

namespace {

// An empty subclass, so the current view controller can be compared with the home screen after the
// page leaves.
class HomeScreen : public host::ui::ViewController {};

class CheckDisplayTest : public ::testing::Test {
protected:
    host::ScopedAppEnvironment env;
    std::shared_ptr<host::ui::Window> window = host::ui::Window::create();
    std::shared_ptr<HomeScreen> home = std::make_shared<HomeScreen>();
    std::shared_ptr<host::ui::NavigationController> nav = std::make_shared<host::ui::NavigationController>(home);
    std::vector<json> replies;
    host::ObserverToken replyObserver;

    CheckDisplayTest()
    {
        Util::createSettingsStoreIfAbsent();
        window->makeKeyAndVisible();
        window->setRootViewController(nav);
        replyObserver = host::NotificationCenter::defaultCenter().addObserver(
            std::string(kResPCForOperationNotification), [this](const host::Notification& n) { replies.push_back(n.userInfo); });
    }

    host::device::Handset& handset() { return host::device::Handset::current(); }

    // bySocket chooses between the station-opened mode and the tapped mode. The one-second wait
    // lets the presentation and the ramp to full brightness complete before the test looks.
    std::shared_ptr<CheckDisplayViewController> present(bool bySocket)
    {
        auto page = std::make_shared<CheckDisplayViewController>();
        page->setTriggerBySocket(bySocket);
        page->setModalPresentationStyle(host::ui::ModalPresentationStyle::FullScreen);
        home->presentViewController(page, true);
        env.advance(Seconds(1));
        return page;
    }

    // The header carries the command id, the serial number (9 unless given) and result 1. It
    // travels as JSON binary under "header", and the reply is expected to echo its id and serial.
    static void command(int cmd, const json& payload, std::int16_t serial = 9)
    {
        TestHeader header;
        header.mCommandId = static_cast<std::int16_t>(cmd);
        header.mSerialNo = serial;
        header.mResult = 1;
        host::NotificationCenter::defaultCenter().post(
            kHandlePZHZOperationNotification, nullptr,
            json{{"header", json::binary(header.toData())}, {"data", payload}, {"cmd", cmd}});
    }

    // The reply's payload is a JSON string under kReplyPayloadKey. A missing key falls back to the
    // text "null", so parsing yields a null JSON value instead of failing.
    static json payloadOf(const json& reply)
    {
        return json::parse(host::value::stringOr(reply, kReplyPayloadKey, "null"));
    }
};

TEST_F(CheckDisplayTest, TapsStepThroughTheColoursAndTheFourthLeaves)
{
    handset().setBrightness(0.4);
    auto page = present(false);
    EXPECT_EQ(page->view()->backgroundColor(), host::ui::Color::black());
    EXPECT_FALSE(page->tipLabel()->isHidden());
    EXPECT_EQ(page->tipLabel()->text(), "点击屏幕切换颜色");
    // Showing the page raises the screen to 1.0 and keeps the level it found, 0.4, as
    // appBrightness for the way out.
    EXPECT_DOUBLE_EQ(handset().brightness(), 1.0);
    EXPECT_DOUBLE_EQ(page->appBrightness(), 0.4);

    struct Step {
        host::ui::Color background;
        host::ui::Color text;
    };
    // The three taps go to white with black text, then blue with white text, then mid grey (0x80)
    // with white text. A fourth tap dismisses the page.
    const Step steps[] = {{host::ui::Color::white(), host::ui::Color::black()},
                          {host::ui::Color::blue(), host::ui::Color::white()},
                          {host::ui::Color::fromRgb255(0x80, 0x80, 0x80), host::ui::Color::white()}};
    for (const auto& step : steps) {
        ASSERT_TRUE(host::ui::testing::tap(*page->view()));
        EXPECT_EQ(page->view()->backgroundColor(), step.background);
        EXPECT_EQ(page->tipLabel()->textColor(), step.text);
    }
    ASSERT_TRUE(host::ui::testing::tap(*page->view()));
    env.advance(Seconds(1));
    // One second after the fourth tap, the page is gone and home is current again.
    EXPECT_EQ(WindowCategory::currentViewController(), home.get());
    // The level it found comes back, and the station heard nothing.
    EXPECT_NEAR(handset().brightness(), 0.4, 0.011);
    EXPECT_TRUE(replies.empty());
}

TEST_F(CheckDisplayTest, OpenedByTheStationItHidesTipAndCloseButton)
{
    auto page = present(true);
    EXPECT_TRUE(page->tipLabel()->isHidden());
    EXPECT_TRUE(page->backBtn()->isHidden());
    // While the station drives the page, the idle timer stays disabled so the screen does not
    // sleep.
    EXPECT_TRUE(host::ui::Application::shared().isIdleTimerDisabled());
    auto pushed = std::make_shared<CheckDisplayViewController>();
    pushed->setHideCloseBtn(true);
    nav->pushViewController(pushed, false);
    // With hideCloseBtn, the back button is never added to the view at all, rather than only
    // hidden.
    EXPECT_EQ(pushed->backBtn()->superview(), nullptr);
}

TEST_F(CheckDisplayTest, HexColoursReadThreePairs)
{
    struct Case {
        const char* text;
        int r, g, b;
    };
    // Every '#' anywhere is dropped before reading, as "##12#3456" and "FF#0000" show. Pairs are
    // read left to right and anything past six digits is ignored ("#00ff0080" loses its alpha). A
    // missing or unreadable pair gives 0, so "#F00" reads F0, 0, 0, "12" reads 12, 0, 0 and
    // "zz1234" reads 0, 12, 34.
    const Case cases[] = {
        {"#FF0000", 255, 0, 0},   {"00BFFF", 0, 191, 255}, {"#00ff0080", 0, 255, 0}, {"##12#3456", 0x12, 0x34, 0x56},
        {"#F00", 0xF0, 0, 0},     {"", 0, 0, 0},            {"zz1234", 0, 0x12, 0x34}, {"FF#0000", 255, 0, 0},
        {"#", 0, 0, 0},           {"12", 0x12, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(CheckDisplayViewController::hexColor(c.text), host::ui::Color::fromRgb255(c.r, c.g, c.b));
    }
}

TEST_F(CheckDisplayTest, BrightnessRampsInHundredthsOnTheClock)
{
    handset().setBrightness(0.5);
    auto ramp = ZQBrightnessRamp::create();
    int done = 0;
    ramp->graduallySetBrightness(0.8, [&] { ++done; });
    EXPECT_DOUBLE_EQ(handset().brightness(), 0.5);
    // The ramp moves 0.01 per tick of 1/180 s, so 0.5 to 0.8 takes 30 steps. After 29.5 ticks, 29
    // steps have put the level at 0.79 and the completion has not yet run.
    env.advance(Seconds(29.5 / 180));
    EXPECT_NEAR(handset().brightness(), 0.79, 1e-9);
    EXPECT_EQ(done, 0);
    env.advance(Seconds(1.0 / 180));
    // The 30th tick lands on 0.8 exactly and runs the completion once.
    EXPECT_NEAR(handset().brightness(), 0.8, 1e-9);
    EXPECT_EQ(done, 1);
    auto history = handset().brightnessHistory();
    ASSERT_GE(history.size(), 30u);
    // The last 30 history entries are 0.51, 0.52 and so on up to 0.80, one per step.
    for (std::size_t i = history.size() - 30; i < history.size(); ++i)
        EXPECT_NEAR(history[i], 0.5 + 0.01 * static_cast<double>(i - (history.size() - 30) + 1), 1e-9);

    // No step needed: done at once.
    ramp->graduallySetBrightness(0.805, [&] { ++done; });
    // A gap of 0.005 is under one 0.01 step, so the completion runs synchronously without any
    // tick.
    EXPECT_EQ(done, 2);

    // A newer ramp cancels the steps and the completion of the one under way.
    int first = 0, second = 0;
    ramp->graduallySetBrightness(0.2, [&] { ++first; });
    env.advance(Seconds(10.5 / 180));
    ramp->graduallySetBrightness(1.0, [&] { ++second; });
    env.advance(Seconds(1));
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    // The tolerance of 0.011 allows one partial step of 0.01.
    EXPECT_NEAR(handset().brightness(), 1.0, 0.011);

    // The target is a level from 0 to 1.
    ramp->graduallySetBrightness(7.0);
    env.advance(Seconds(1));
    // Targets outside 0 to 1 are clamped. 7.0 never pushes the level past 1, and -3.0 ends at 0
    // within two seconds.
    EXPECT_LE(handset().brightness(), 1.0);
    ramp->graduallySetBrightness(-3.0);
    env.advance(Seconds(2));
    EXPECT_NEAR(handset().brightness(), 0.0, 0.011);
}

TEST_F(CheckDisplayTest, ColourCommandsPaintRampAndEchoThePayload)
{
    handset().setBrightness(0.5);
    auto page = present(true);
    ASSERT_DOUBLE_EQ(handset().brightness(), 1.0);

    // At the current level the answer comes at once.
    command(10101, {{"type", 12}, {"data", {{"color", "#FF0000"}, {"screenLight", 1.0}}}});
    // The page already sits at 1.0, so a target of 1.0 needs no ramp and the reply is posted
    // during the post call itself.
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(page->view()->backgroundColor(), host::ui::Color::red());
    auto answer = payloadOf(replies[0]);
    EXPECT_EQ(answer["type"], 12);
    EXPECT_EQ(answer["data"]["result"], 1);
    EXPECT_DOUBLE_EQ(answer["data"]["brightness"].get<double>(), 1.0);
    // The reply's header bytes are wrapped under "header" so that station_reply::headerOf can read
    // them. The command id and serial come back unchanged.
    auto header = TestHeader::fromData(station_reply::headerOf(json{{"header", replies[0][std::string(kReplyHeaderDataKey)]}}));
    EXPECT_EQ(header.mCommandId, 10101);
    EXPECT_EQ(header.mSerialNo, 9);

    // Without a colour: the default one; without a level: 0. A second command while the first ramps
    // cancels the first one's answer.
    command(10201, {{"type", 12}, {"data", {{"screenLight", 0.2}}}}, 10);
    env.advance(Seconds(5.0 / 180));
    command(10201, {{"type", 12}, {"data", {{"color", nullptr}}}}, 11);
    // A missing colour paints the default 00BFFF.
    EXPECT_EQ(page->view()->backgroundColor(), host::ui::Color::fromRgb255(0x00, 0xBF, 0xFF));
    env.advance(Seconds(1));
    // The third command arrives 5/180 s into the ramp toward 0.2 started by the second. That
    // ramp's reply is dropped, so only the first and third are answered.
    ASSERT_EQ(replies.size(), 2u);
    auto last = payloadOf(replies[1]);
    EXPECT_NEAR(last["data"]["brightness"].get<double>(), 0.0, 0.011);
    // With no screenLight the target is 0. The reply echoes the colour value as sent, here null.
    EXPECT_TRUE(last["data"]["color"].is_null());
    EXPECT_EQ(TestHeader::fromData(station_reply::headerOf(json{{"header", replies[1][std::string(kReplyHeaderDataKey)]}})).mSerialNo, 11);

    // No "data": nothing happens.
    host::NotificationCenter::defaultCenter().post(kHandlePZHZOperationNotification, nullptr, json{{"cmd", 10101}});
    EXPECT_EQ(replies.size(), 2u);
}

TEST_F(CheckDisplayTest, LeaveCommandsUploadTheLogUpToThreeTimesPerVisit)
{
    // Object storage refuses every archive (a refusal, not a failure it would try again): each leave
    // command tries three times.
    stationtest::BusinessStub business;
    // A 403 on every PUT is a refusal that the uploader does not treat as retryable. Each leave
    // command therefore makes its three attempts and stops.
    stub::Fault refuse;
    refuse.method = "PUT";
    refuse.kind = stub::Fault::Kind::Status;
    refuse.status = 403;
    business.server->faults().add(refuse);
    // Runs the clock until the expected number of PUTs is seen, then one more second to show that
    // no extra attempt follows.
    auto uploads = [&](std::size_t expected) {
        env.runUntil([&] { return business.logPuts().size() >= expected; }, Seconds(30));
        env.advance(Seconds(1)); // and no more
        return business.logPuts();
    };
    for (int visit = 0; visit < 2; ++visit) {
        SCOPED_TRACE(visit);
        auto page = present(true);
        replies.clear();
        // The serial number contains slashes and dots. The upload path only ever shows "SN-77x",
        // so those characters are removed before the serial becomes part of the path.
        command(10202, {{"type", 12}, {"data", {{"serialNo", "SN-77/../x"}}}});
        env.advance(Seconds(1));
        ASSERT_EQ(replies.size(), 1u);
        // A leave reply carries no payload, and the page dismisses itself.
        EXPECT_FALSE(replies[0].contains(std::string(kReplyPayloadKey)));
        EXPECT_EQ(WindowCategory::currentViewController(), home.get());
    }
    // Two visits with three attempts each make six PUTs.
    auto puts = uploads(6);
    ASSERT_EQ(puts.size(), 6u) << testing::PrintToString(puts);
    for (const auto& path : puts)
        EXPECT_NE(path.find("SN-77x"), std::string::npos) << path;

    // A pushed page pops and answers at once; without a serial number nothing is uploaded.
    auto pushed = std::make_shared<CheckDisplayViewController>();
    nav->pushViewController(pushed, false);
    env.advance(Seconds(0.1));
    replies.clear();
    command(10203, {{"type", 12}});
    // A pushed page pops itself and replies synchronously. Without a serialNo, no upload is
    // started, so the count stays at six.
    EXPECT_EQ(replies.size(), 1u);
    env.advance(Seconds(1));
    EXPECT_EQ(nav->topViewController(), home.get());
    EXPECT_EQ(uploads(6).size(), 6u);
}

TEST(ZQRobotNotiModelTest, EveryPropertyIsOptional)
{
    // Keys not given stay empty: bools read false and optionals have no value. copy() returns a
    // distinct object that isEqual reports equal.
    auto model = JsonModel::fromJson<ZQRobotNotiModel>(json{{"color", "#12AB34"}, {"stayBright", true}, {"machineId", "M1"}});
    ASSERT_TRUE(model.ok());
    EXPECT_EQ((*model)->colorHex(), "#12AB34");
    EXPECT_TRUE((*model)->isStayBright());
    EXPECT_FALSE((*model)->isNeedShunt());
    EXPECT_FALSE((*model)->orderNo().has_value());
    auto copy = (*model)->copy();
    EXPECT_NE(copy.get(), model->get());
    EXPECT_TRUE(copy->isEqual(**model));
    auto empty = JsonModel::fromJson<ZQRobotNotiModel>(json::object());
    ASSERT_TRUE(empty.ok());
    EXPECT_FALSE((*empty)->colorHex().has_value());
}

} // namespace

namespace {

TEST(StationClassesTest, PagesAreMadeByName)
{
    host::ScopedAppEnvironment env;
    // Registration lets the shared registry build the page from its type name. It also lets the
    // registry report the "screen" kind for another page name.
    registerStationClasses();
    auto page = host::ClassRegistry::shared().create<CheckDisplayViewController>("CheckDisplayViewController");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->typeName(), "CheckDisplayViewController");
    EXPECT_EQ(host::ClassRegistry::shared().kindOf("AdjustCoordinateViewController"), "screen");
}

} // namespace
