/*
 * Drives the station handler ZQQCRobotViewModel end to end. A StationClient connected to the
 * phone's socket server sends command frames, and the test waits for replies matched by command
 * and serial. The fixture builds a window whose navigation stack holds the home screen and the
 * check screen. It adds a FakeRun with four items and SeamFakes for the permission and report
 * seams. The handler is bound, given the check screen as both target and temporary target, and
 * given the run, all before the station connects. Replies carry appSentDt and appReceivedDt
 * stamps, which the helpers strip or test for. Replies that wait on the clock need env.advance
 * before they appear.
 */
#include "StationTestSupport.h"

#include "app/core/AppBaseViewController.h"
#include "app/core/DataManager.h"
#include "app/core/StationNotifications.h"
#include "app/core/StationReply.h"
#include "app/core/TestManager.h"
#include "app/core/Util.h"
#include "app/sharedui/WindowCategory.h"
#include "app/station/AdjustCoordinateViewController.h"
#include "app/station/CheckDisplayViewController.h"
#include "app/station/ZQQCRobotViewModel.h"
#include "app/station/ZQRoboticServer.h"
#include "app/station/ZQStationNotifications.h"
#include "host/device/Handset.h"
#include "host/foundation/Value.h"
#include "host/ui/Application.h"
#include "host/ui/HUD.h"
#include "host/ui/NavigationController.h"
#include "host/ui/Window.h"
#include "host/ui/testing/Testing.h"
#include "tests/app/SeamFakes.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

using namespace stationtest;
using host::Seconds;
using nlohmann::json;

namespace {

// Stand-ins named like the application's screens: the handler tells them apart by class name.
class ZQQualityCheckController : public host::ui::ViewController {};
class ZQHomeController : public host::ui::ViewController {};
class DeviceIpQrViewController : public host::ui::ViewController {};

// A recorder screen as the station drives it: it announces itself and answers operations.
class RecorderViewController : public AppBaseViewController {
public:
    // This id matches the Recorder item placed in the run, so the handler can find the row.
    std::int64_t getTestItemId() const override { return 0x20000000; }
    void viewDidAppear(bool animated) override
    {
        AppBaseViewController::viewDidAppear(animated);
        // The screen announces itself only when robotCheck() holds. For a screen made by hand that
        // depends on the robot data it was given.
        if (robotCheck())
            sendResToPC(json{{"type", 5}, {"data", {{"result", 3}, {"itemId", getTestItemId()}}}});
    }
    void handlePCOperation(const host::Notification& n) override
    {
        operations.push_back(n.userInfo);
        // The header bytes travel in the notification's userInfo, so the answer goes out under the
        // 10005 request's serial.
        auto header = TestHeader::fromData(station_reply::headerOf(n.userInfo));
        // A screen may put its failure into the header: the frame still says 1.
        header.mResult = 2;
        int id = host::value::int32Of(n.userInfo, kOperationIdKey);
        // The header passed here carries result 2. The test below checks that the station still
        // sees 1.
        sendResToPC(header.toData(), json{{"type", 6}, {"data", {{"result", 2}, {"operationId", id}, {"msg", "录音失败"}}}});
    }
    std::vector<json> operations;
};

class FakeRun : public ZQStationCheckRun {
public:
    // The run's rows in index order. 10004 finds a row by item id, and the test asserts on its
    // index.
    std::vector<BaseTestItemPtr> items;
    bool stationFlow = true;
    std::vector<std::pair<std::size_t, json>> started;
    int sorts = 0;
    // Lets a test react when a row starts, for example by pushing the screen for that row.
    std::function<void(std::size_t, const json&)> onStart;
    host::Subject<std::optional<ZQCheckCallBack>> signal;

    std::vector<BaseTestItemPtr> checkItemData() const override { return items; }
    void checkSingleItemAt(std::size_t index, const json& robotData) override
    {
        started.emplace_back(index, robotData);
        if (onStart)
            onStart(index, robotData);
    }
    void sortCheckItems() override { ++sorts; }
    // Switching stationFlow off turns the go-check and finish paths away from station handling.
    bool isTarvoNewFlow() const override { return stationFlow; }
    host::Subject<std::optional<ZQCheckCallBack>>& callBackSignal() override { return signal; }
};

BaseTestItemPtr item(std::int64_t id, const char* key, const char* clazz)
{
    // The key serves as the JSON key, storage key and title alike. clazz names the screen class
    // for the row.
    auto i = std::make_shared<BaseTestItem>();
    i->setAppTestId(id);
    i->setJsonKey(key);
    i->setStorageKey(key);
    i->setTestControllerClazz(clazz);
    i->setTitle(key);
    return i;
}

class StationHandlerTest : public ::testing::Test {
protected:
    host::ScopedAppEnvironment env;
    testsupport::SeamFakes fakes;
    std::shared_ptr<host::ui::Window> window;
    std::shared_ptr<ZQHomeController> home = std::make_shared<ZQHomeController>();
    std::shared_ptr<ZQQualityCheckController> checkScreen = std::make_shared<ZQQualityCheckController>();
    std::shared_ptr<host::ui::NavigationController> nav;
    std::shared_ptr<FakeRun> run = std::make_shared<FakeRun>();
    std::shared_ptr<ZQQCRobotViewModel> handler;
    std::unique_ptr<StationClient> station;
    std::vector<json> posted;
    host::ObserverToken operationObserver;

    void SetUp() override
    {
        Util::createSettingsStoreIfAbsent();
        window = host::ui::Window::create();
        window->makeKeyAndVisible();
        nav = std::make_shared<host::ui::NavigationController>(home);
        window->setRootViewController(nav);
        // Pushed without animation, so the check screen is on top at once.
        nav->pushViewController(checkScreen, false);

        // The ids are 0x20, 0x40, 0x2000 and 0x20000000 at indices 0 to 3. Item id 64 therefore
        // selects index 1.
        run->items = {item(0x20, "MainCamera", "ZQCameraTestViewController"), item(0x40, "FrontCamera", "FrontCameraTestViewController"),
                      item(0x2000, "WIFI", "WifiTestService"), item(0x20000000, "Recorder", "RecorderViewController")};
        DataManager::sharedInstance().setNeedTestItems(run->items);

        // The server is started before the handler binds, and the station connects only after the
        // handler has its run.
        auto& server = startedServer();
        handler = ZQQCRobotViewModel::initWith(checkScreen);
        handler->bind();
        handler->setTempTarget(checkScreen);
        handler->loadCheckViewModel(run);
        station = connectedStation(server);
        // No test sends anything until the server socket state reads 2.
        ASSERT_TRUE(pumpUntil(env, [&] { return server.getServerSocketState() == 2; }));
    }

    StationFrame ask(std::int16_t command, const std::string& body = {})
    {
        // send returns the serial it used. That serial is what awaitReply matches the reply
        // against.
        auto serial = station->send(command, body);
        EXPECT_TRUE(serial.ok());
        auto reply = awaitReply(env, *station, command, serial.valueOr(0));
        EXPECT_TRUE(reply) << "no reply to " << command << " " << body;
        // A missing reply yields an empty frame. Later expectations then fail instead of reading
        // an empty optional.
        return reply.value_or(StationFrame{});
    }
    // A command whose answer waits on the clock (a delayed reply, an animated transition): it reaches
    // the main loop first, then time moves on.
    StationFrame askAcross(std::int16_t command, const std::string& body, Seconds time)
    {
        auto serial = station->send(command, body);
        EXPECT_TRUE(serial.ok());
        auto heartbeat = station->send(10000);
        // The heartbeat is sent after the command, so its reply shows the command was read too.
        // runUntilIdle then lets the handler's work reach the main loop before the clock moves.
        EXPECT_TRUE(heartbeat.ok() && awaitReply(env, *station, 10000, *heartbeat));
        env.runUntilIdle();
        env.advance(time);
        auto reply = awaitReply(env, *station, command, serial.valueOr(0));
        EXPECT_TRUE(reply) << "no reply to " << command << " " << body;
        return reply.value_or(StationFrame{});
    }
    bool unanswered(std::int16_t command, const std::string& body = {})
    {
        auto serial = station->send(command, body);
        // True only when the send worked and no frame answered this command and serial.
        return serial.ok() && noReplyTo(env, *station, command, *serial);
    }
    // Only the time stamps: a reply without a payload of its own.
    static bool headerOnly(const StationFrame& f)
    {
        auto body = bodyOf(f);
        // Exactly the two stamp keys and nothing else.
        return body.is_object() && body.size() == 2 && body.contains("appSentDt") && body.contains("appReceivedDt");
    }
    static json withoutStamps(const StationFrame& f)
    {
        auto body = bodyOf(f);
        body.erase("appSentDt");
        body.erase("appReceivedDt");
        return body;
    }
    // One second covers the animated pushes and presentations used here.
    void settle() { env.advance(Seconds(1)); }
};

// ---- 10002 -------------------------------------------------------------------------------------------

TEST_F(StationHandlerTest, GetDataAnswersEachTypeWithItsEnvelope)
{
    Util::enSaveForKeyWithIntValue("product_id", 321);
    Util::enSaveForKeyWithIntValue("ScreenBrokenValue", 1);
    Util::enSaveForKeyWithBoolValue("isBackShellNormal", true);
    Util::enSaveForKeyWithIntValue("MainCamera", 1);
    Util::enSaveForKeyWithStringValue("IMEI", std::string_view("356789012345678"));
    // The port is read from the running server to build the expected type 1 reply.
    auto port = ServerSocketManager::sharedInstance().port();
    struct Case {
        int type;
        json expected;
    };
    // With ScreenBrokenValue saved as 1, type 15 reports "1". With isBackShellNormal true, type 16
    // reports "0", and it flips to "1" once that value is saved as false.
    const Case cases[] = {
        {1, {{"type", 1}, {"data", {{"ip", "192.168.1.23"}, {"port", port}}}}},
        {3, {{"type", 3}, {"data", {{"model", Util::platformIdentifierString()}, {"brand", "iPhone"}, {"productId", 321}, {"os", 1}}}}},
        {4, {{"type", 4}, {"data", {{"items", TestManager::sharedInstance().reqGetSupportedTestItems()}}}}},
        {10, {{"type", 10}, {"data", {{"imei", "356789012345678"}}}}},
        {15, {{"type", 15}, {"data", {{"damageStatus", "1"}}}}},
        {16, {{"type", 16}, {"data", {{"damageStatus", "0"}}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        auto reply = ask(10002, json{{"type", c.type}}.dump());
        EXPECT_EQ(reply.header.mResult, 1);
        // Each of these replies has type 2 in its header.
        EXPECT_EQ(reply.header.mType, 2);
        EXPECT_EQ(withoutStamps(reply), c.expected);
    }
    auto items = withoutStamps(ask(10002, R"({"type":4})"))["data"]["items"];
    ASSERT_EQ(items.size(), 4u);
    // The type 4 list has four entries. The first is MainCamera's id 0x20 with result 1.
    EXPECT_EQ(items[0], (json{{"itemId", 0x20}, {"result", 1}}));

    Util::enSaveForKeyWithBoolValue("isBackShellNormal", false);
    EXPECT_EQ(withoutStamps(ask(10002, R"({"type":16})"))["data"]["damageStatus"], "1");
}

TEST_F(StationHandlerTest, GetDataRefusesMissingFactsAndIgnoresTheRest)
{
    // No IMEI stored.
    auto imei = ask(10002, R"({"type":10})");
    // A fact that is not there is answered 2 with the stamps alone, not with an empty envelope.
    EXPECT_EQ(imei.header.mResult, 2);
    EXPECT_TRUE(headerOnly(imei));
    // No usable address.
    host::device::Handset::current().setNetworkInterfaces({});
    auto ip = ask(10002, R"({"type":1})");
    EXPECT_EQ(ip.header.mResult, 2);
    EXPECT_TRUE(headerOnly(ip));
    // An unknown type, a body that is not JSON and an empty body get no reply at all.
    EXPECT_TRUE(unanswered(10002, R"({"type":7})"));
    EXPECT_TRUE(unanswered(10002, "not json"));
    EXPECT_TRUE(unanswered(10002, ""));
}

// ---- 10003 -------------------------------------------------------------------------------------------

TEST_F(StationHandlerTest, SendDataStoresWhatTheStationSaysAndAnswersHalfASecondLater)
{
    std::vector<std::string> imeiPosts;
    // The observer counts IMEI notifications across all cases. The cases run in order and share
    // stored values, so later cases check that refusals left the earlier IMEI and order number
    // alone.
    auto imeiObserver = host::NotificationCenter::defaultCenter().addObserver(
        std::string(kPCSendIMEINotification), [&](const host::Notification& n) { imeiPosts.push_back(n.name); });
    testsupport::LogCapture log;
    struct Case {
        const char* name;
        json payload;
        int result;
        std::function<void()> check;
    };
    // An order number that is missing or null is refused, and the stored "ON-778" stays.
    // accountStatus true stores "OFF" under activationLock, false stores "ON". An unknown type 99
    // is still answered 1.
    const Case cases[] = {
        {"order number", {{"type", 8}, {"data", {{"itemId", 6}, {"orderNo", "ON-778"}}}}, 1,
         [] { EXPECT_EQ(Util::deStringValueForKey("order_item_trade_no"), "ON-778"); }},
        {"order number missing", {{"type", 8}, {"data", {{"itemId", 6}}}}, 2, [] {}},
        {"order number null", {{"type", 8}, {"data", {{"itemId", 6}, {"orderNo", nullptr}}}}, 2,
         [] { EXPECT_EQ(Util::deStringValueForKey("order_item_trade_no"), "ON-778"); }},
        {"activation off", {{"type", 8}, {"data", {{"itemId", 5}, {"accountStatus", true}}}}, 1,
         [] { EXPECT_EQ(Util::stringValueForKey("activationLock"), "OFF"); }},
        {"activation on", {{"type", 8}, {"data", {{"itemId", 5}, {"accountStatus", false}}}}, 1,
         [] { EXPECT_EQ(Util::stringValueForKey("activationLock"), "ON"); }},
        {"imei", {{"type", 8}, {"data", {{"itemId", 4}, {"imei", "351234567890123"}}}}, 1,
         [&] {
             EXPECT_EQ(Util::deStringValueForKey("IMEI"), "351234567890123");
             EXPECT_TRUE(Util::hasKeyInUserDefaults("manualGetImei"));
             EXPECT_FALSE(Util::boolValueForKey("manualGetImei"));
             EXPECT_EQ(imeiPosts.size(), 1u);
         }},
        {"empty imei", {{"type", 8}, {"data", {{"itemId", 4}, {"imei", ""}}}}, 2, [&] { EXPECT_EQ(imeiPosts.size(), 1u); }},
        // What no taker of the phone's identity accepts is not stored either.
        {"imei too short", {{"type", 8}, {"data", {{"itemId", 4}, {"imei", "12345"}}}}, 2,
         [&] {
             EXPECT_EQ(Util::deStringValueForKey("IMEI"), "351234567890123");
             EXPECT_EQ(imeiPosts.size(), 1u);
             EXPECT_TRUE(log.contains("Tarvo发送的IMEI不合格，已忽略：****")) << log.text();
         }},
        {"imei with other characters", {{"type", 8}, {"data", {{"itemId", 4}, {"imei", "35123456789012\n3"}}}}, 2,
         [&] {
             EXPECT_EQ(Util::deStringValueForKey("IMEI"), "351234567890123");
             EXPECT_EQ(imeiPosts.size(), 1u);
         }},
        {"unknown kind of data", {{"type", 8}, {"data", {{"itemId", 9}}}}, 2, [] {}},
        {"unknown item result", {{"type", 5}, {"data", {{"itemId", 0x8000}, {"result", 1}}}}, 2, [] {}},
        {"other type", {{"type", 99}}, 1, [] {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto serial = station->send(10003, c.payload.dump());
        ASSERT_TRUE(serial.ok());
        // Nothing before the half second is up.
        ASSERT_TRUE(noReplyTo(env, *station, 10003, *serial));
        env.advance(Seconds(0.5));
        auto reply = awaitReply(env, *station, 10003, *serial);
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->header.mResult, c.result);
        EXPECT_TRUE(headerOnly(*reply));
        c.check();
    }
}

TEST_F(StationHandlerTest, SendDataRefusesEmptyAndMalformedPayloadsAtOnce)
{
    // "(null)" is refused like an empty body. ask does not move the clock, so these refusals come
    // without the half-second wait.
    for (const char* payload : {"", "(null)", "{not json"}) {
        SCOPED_TRACE(payload);
        auto reply = ask(10003, payload);
        EXPECT_EQ(reply.header.mResult, 2);
    }
}

TEST_F(StationHandlerTest, StationCameraResultIsStoredAsTheAppKnowsItWithItsPictures)
{
    std::vector<json> results;
    auto observer = host::NotificationCenter::defaultCenter().addObserver(
        std::string(kPCSendTestResultNotification), [&](const host::Notification& n) { results.push_back(n.userInfo); });
    int refreshes = 0;
    // A single camera result produces two refresh signals; the test asserts exactly 2.
    auto refresh = handler->refreshSignal().subscribe([&](std::nullptr_t) { ++refreshes; });
    json payload = {{"type", 5},
                    {"data",
                     {{"itemId", 0x20},
                      {"result", 12},
                      {"originalBlurPictureUrl", "https://oss/blur.jpg"},
                      {"originalSpotPictureUrl", ""},
                      {"algorithmSpotPictureUrl", "https://oss/spot.jpg"}}}};
    auto serial = station->send(10003, payload.dump());
    ASSERT_TRUE(serial.ok());
    ASSERT_TRUE(noReplyTo(env, *station, 10003, *serial));
    // A 12 sent for MainCamera is stored as 11. The store happens before the delayed reply, which
    // is why noReplyTo still holds here.
    EXPECT_EQ(Util::deIntValueForKey("MainCamera"), 11);
    auto& data = DataManager::sharedInstance();
    EXPECT_EQ(data.getAppcodeResultForKey("MainCamera"), 11);
    EXPECT_TRUE(data.isRobotDetect("MainCamera"));
    auto model = data.getAppcodeResultModelForKey("MainCamera");
    ASSERT_TRUE(model);
    // Three picture URL fields give two resources, because the empty original spot URL yields
    // none. The second resource has resourceType 1.
    ASSERT_EQ(model->resources().size(), 2u);
    EXPECT_EQ(model->resources()[0]->aDescription(), "BlurPicture");
    EXPECT_EQ(model->resources()[1]->aDescription(), "SpotPicture");
    EXPECT_EQ(model->resources()[1]->resourceType(), 1);
    EXPECT_EQ(data.aiRobotNotiResults()["MainCamera"], 11);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0], (json{{"TestItemId", 0x20}, {"TestResult", 11}}));
    // A station result re-sorts the run once.
    EXPECT_EQ(run->sorts, 1);
    EXPECT_EQ(refreshes, 2);
    env.advance(Seconds(0.5));
    auto reply = awaitReply(env, *station, 10003, *serial);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->header.mResult, 1);

    // 13 on the front camera is kept as 17; other items keep their code as sent.
    askAcross(10003, json{{"type", 5}, {"data", {{"itemId", 0x40}, {"result", 13}}}}.dump(), Seconds(0.5));
    EXPECT_EQ(Util::deIntValueForKey("FrontCamera"), 17);
    askAcross(10003, json{{"type", 5}, {"data", {{"itemId", 0x2000}, {"result", 12}}}}.dump(), Seconds(0.5));
    EXPECT_EQ(Util::deIntValueForKey("WIFI"), 12);
}

// ---- 10004 and 10005 ------------------------------------------------------------------------------------

TEST_F(StationHandlerTest, StartTestStartsTheRowInStationModeWithoutAReply)
{
    // Item id 64 is 0x40, the FrontCamera row at index 1. No reply is expected, because the
    // started test answers for itself later.
    auto serial = station->send(10004, R"({"data":{"itemId":64,"cameraType":2}})");
    ASSERT_TRUE(serial.ok());
    ASSERT_TRUE(noReplyTo(env, *station, 10004, *serial));
    ASSERT_EQ(run->started.size(), 1u);
    EXPECT_EQ(run->started[0].first, 1u);
    const json& robotData = run->started[0].second;
    // The robot data holds the robot-check flag and the payload as sent. It also holds a 10004
    // header with result 1, type 2 and the request's serial.
    EXPECT_TRUE(host::value::boolOf(robotData, kRobotCheckKey));
    EXPECT_EQ(robotData[std::string(kRobotPayloadKey)], (json{{"data", {{"itemId", 64}, {"cameraType", 2}}}}));
    TestHeader header = TestHeader::fromData(station_reply::headerOf(robotData));
    EXPECT_EQ(header.mCommandId, 10004);
    EXPECT_EQ(header.serialNumber(), *serial);
    EXPECT_EQ(header.mResult, 1);
    EXPECT_EQ(header.mType, 2);
    // cameraType 2 from the payload is saved under robot_camera_type.
    EXPECT_EQ(Util::intValueForKey("robot_camera_type"), 2);
    EXPECT_TRUE(DataManager::sharedInstance().robotics());
}

TEST_F(StationHandlerTest, StartTestRefusalsCarryTheirCodes)
{
    // 4096 is 0x1000, which no row in the run has, so the answer is 101.
    auto notInRun = ask(10004, R"({"data":{"itemId":4096}})");
    EXPECT_EQ(notInRun.header.mResult, 101);
    EXPECT_EQ(ask(10004, "{broken").header.mResult, 2);
    EXPECT_TRUE(unanswered(10004, ""));

    // The pairing screen in front.
    nav->pushViewController(std::make_shared<DeviceIpQrViewController>(), false);
    // With DeviceIpQrViewController on top, the answer is 102 even though item 32 is in the run.
    EXPECT_EQ(ask(10004, R"({"data":{"itemId":32}})").header.mResult, 102);
    nav->popViewController(false);

    // The display page in front.
    auto page = std::make_shared<CheckDisplayViewController>();
    checkScreen->presentViewController(page, false);
    // Presenting the display page needs the clock before it counts as shown.
    settle();
    EXPECT_EQ(ask(10004, R"({"data":{"itemId":32}})").header.mResult, 103);
    // None of the refused requests started a row.
    EXPECT_TRUE(run->started.empty());

    // Without a run nothing is found.
    page->dismissViewController(false);
    handler->clearCheckViewModel();
    // Once the run is cleared, item 32 is not found either, so the answer is again 101.
    EXPECT_EQ(ask(10004, R"({"data":{"itemId":32}})").header.mResult, 101);
}

TEST_F(StationHandlerTest, OperationsOutsideTheTableAreRefused)
{
    for (int id : {1000, 1008, 1018, -1}) {
        SCOPED_TRACE(id);
        // Each of these operation ids is answered 2.
        EXPECT_EQ(ask(10005, json{{"data", {{"operationId", id}}}}.dump()).header.mResult, 2);
    }
    // A body that is not JSON gets no answer at all.
    EXPECT_TRUE(unanswered(10005, "nope"));
}

TEST_F(StationHandlerTest, AStationRunTestAnnouncesItselfAndAnswersOperationsThroughTheHandler)
{
    std::shared_ptr<RecorderViewController> screen;
    // The push is animated, so the screen's announcement waits on the clock.
    run->onStart = [&](std::size_t index, const json& robotData) {
        screen = std::make_shared<RecorderViewController>();
        screen->setTestItem(run->items[index]);
        screen->setRobotData(robotData);
        nav->pushViewController(screen, true);
    };
    int sortsBefore = run->sorts;
    // 536870912 is 0x20000000, the Recorder row.
    auto start = station->send(10004, R"({"data":{"itemId":536870912}})");
    ASSERT_TRUE(start.ok());
    // The screen appears (its push animates on the clock) and announces itself under the 10004 header.
    ASSERT_TRUE(noReplyTo(env, *station, 10004, *start));
    settle();
    auto announced = awaitReply(env, *station, 10004, *start);
    ASSERT_TRUE(announced);
    EXPECT_EQ(announced->header.mResult, 1);
    EXPECT_EQ(withoutStamps(*announced), (json{{"type", 5}, {"data", {{"result", 3}, {"itemId", 0x20000000}}}}));

    auto op = station->send(10005, R"({"data":{"operationId":1017,"cameraTypes":["main_camera"]}})");
    ASSERT_TRUE(op.ok());
    auto answered = awaitReply(env, *station, 10005, *op);
    ASSERT_TRUE(answered);
    ASSERT_EQ(screen->operations.size(), 1u);
    // The operation reaches the screen as userInfo, with its id under kOperationIdKey and the rest
    // of the data under kOperationDataKey.
    EXPECT_EQ(screen->operations[0][std::string(kOperationIdKey)], 1017);
    EXPECT_EQ(screen->operations[0][std::string(kOperationDataKey)]["cameraTypes"], json::array({"main_camera"}));
    // The screen's 2 in the header does not reach the station: the result travels in "data".
    EXPECT_EQ(answered->header.mResult, 1);
    EXPECT_EQ(withoutStamps(*answered)["data"]["result"], 2);
    EXPECT_EQ(withoutStamps(*answered)["data"]["msg"], "录音失败");
    // Exactly one answer: the handler itself sends nothing for an operation.
    EXPECT_TRUE(noReplyTo(env, *station, 10005, *op));

    // The screen's verdict in station mode re-sorts the run.
    run->signal.sendNext(ZQCheckCallBack{screen, 1});
    EXPECT_EQ(run->sorts, sortsBefore + 1);
    // An empty verdict and a verdict from a screen without station robot data leave the sort count
    // unchanged.
    run->signal.sendNext(std::nullopt);
    auto plain = std::make_shared<RecorderViewController>();
    run->signal.sendNext(ZQCheckCallBack{plain, 1});
    EXPECT_EQ(run->sorts, sortsBefore + 1);
}

TEST_F(StationHandlerTest, ARelayedReplyWithoutHeaderBytesGoesOutUnderAZeroHeader)
{
    // Empty header bytes give a zero header, so the frame goes out with command 0. The result byte
    // still reads 1.
    station_reply::post({}, json{{"type", 6}});
    auto frame = awaitFrame(env, *station, [](const StationFrame& f) { return f.header.mCommandId == 0; });
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->header.mResult, 1);
    EXPECT_EQ(withoutStamps(*frame), (json{{"type", 6}}));
}

// ---- 10007 -----------------------------------------------------------------------------------------------

TEST_F(StationHandlerTest, ClearResetsTheNamedItems)
{
    Util::enSaveForKeyWithIntValue("MainCamera", 2);
    int refreshes = 0;
    auto refresh = handler->refreshSignal().subscribe([&](std::nullptr_t) { ++refreshes; });
    EXPECT_EQ(ask(10007, R"({"data":{"itemIds":[32]}})").header.mResult, 1);
    // Clearing item 32 sets MainCamera back to 0 and leaves it marked as a robot detection.
    EXPECT_EQ(Util::deIntValueForKey("MainCamera"), 0);
    EXPECT_TRUE(DataManager::sharedInstance().isRobotDetect("MainCamera"));
    EXPECT_EQ(refreshes, 1);
    // One unknown id in the list makes the answer 2.
    EXPECT_EQ(ask(10007, R"({"data":{"itemIds":[32, 123456]}})").header.mResult, 2);
    // An empty list, a missing list and a body that is not JSON are each answered 2.
    for (const char* payload : {R"({"data":{"itemIds":[]}})", R"({"data":{}})", "garbage"}) {
        SCOPED_TRACE(payload);
        EXPECT_EQ(ask(10007, payload).header.mResult, 2);
    }
}

// ---- 10006 and 10009 ---------------------------------------------------------------------------------------

TEST_F(StationHandlerTest, PermissionStepCountsWhatIsMissingAndAsksOnlyThen)
{
    fakes.auth->missing = 0;
    // With nothing missing the count is 0 and no permission request is made.
    EXPECT_EQ(withoutStamps(ask(10006, R"({"type":4,"data":{"itemId":2}})")),
              (json{{"type", 4}, {"data", {{"result", 3}, {"itemId", 2}, {"count", 0}}}}));
    EXPECT_EQ(fakes.auth->requests, 0);
    fakes.auth->missing = 2;
    EXPECT_EQ(withoutStamps(ask(10006, R"({"type":4,"data":{"itemId":2}})"))["data"]["count"], 2);
    // With two missing, the count is 2 and exactly one request is made.
    EXPECT_EQ(fakes.auth->requests, 1);
}

TEST_F(StationHandlerTest, BackAndStartCheckingSteps)
{
    nav->pushViewController(std::make_shared<DeviceIpQrViewController>(), false);
    // Step 3 answers with its item id and pops back to the check screen, once the pop has had its
    // second.
    EXPECT_EQ(withoutStamps(ask(10006, R"({"type":4,"data":{"itemId":3}})")),
              (json{{"type", 4}, {"data", {{"result", 1}, {"itemId", 3}}}}));
    settle();
    EXPECT_EQ(nav->topViewController(), checkScreen.get());

    std::vector<std::optional<bool>> goCheck;
    auto sub = handler->goCheckSignal().subscribe([&](const std::optional<bool>& v) { goCheck.push_back(v); });
    // Step 8 is answered with the stamps alone. It signals true on goCheck only while the run uses
    // the station flow, and nullopt when it does not or when there is no run.
    auto reply = ask(10006, R"({"type":4,"data":{"itemId":8}})");
    EXPECT_EQ(reply.header.mResult, 1);
    EXPECT_TRUE(headerOnly(reply));
    run->stationFlow = false;
    ask(10006, R"({"type":4,"data":{"itemId":8}})");
    handler->clearCheckViewModel();
    ask(10006, R"({"type":4,"data":{"itemId":8}})");
    EXPECT_EQ(goCheck, (std::vector<std::optional<bool>>{true, std::nullopt, std::nullopt}));
    // An unknown step item and a broken body get no reply.
    EXPECT_TRUE(unanswered(10006, R"({"type":4,"data":{"itemId":5}})"));
    EXPECT_TRUE(unanswered(10006, "{"));
}

TEST_F(StationHandlerTest, CalibrationPageAnswersWhenReadyAndReportsEveryTap)
{
    auto serial = station->send(10006, R"({"type":7,"data":{"itemId":1}})");
    ASSERT_TRUE(serial.ok());
    auto ready = awaitReply(env, *station, 10006, *serial);
    ASSERT_TRUE(ready);
    // The ready reply comes before settle, so the answer does not wait for the page's push.
    EXPECT_EQ(ready->header.mResult, 1);
    settle();
    auto* page = dynamic_cast<AdjustCoordinateViewController*>(nav->topViewController());
    ASSERT_NE(page, nullptr);

    // getSerialNo advances a counter shared by every event. Each tap takes the next value, so the
    // two taps get first and first + 1.
    auto firstSerial = ZQQCRobotViewModel::getSerialNo() + 1;
    host::ui::testing::tapAt({10.9, 200.2});
    host::ui::testing::tapAt({100, 300});
    std::vector<StationFrame> events;
    for (int i = 0; i < 2; ++i) {
        auto event = awaitFrame(env, *station, [](const StationFrame& f) { return f.header.mCommandId == 10009; });
        ASSERT_TRUE(event);
        events.push_back(*event);
    }
    EXPECT_EQ(events[0].header.serialNumber(), static_cast<std::uint16_t>(firstSerial));
    EXPECT_EQ(events[1].header.serialNumber(), static_cast<std::uint16_t>(firstSerial + 1));
    EXPECT_EQ(events[0].header.mResult, 1);
    // The tap at (10.9, 200.2) is reported as (10, 200), with the fractions dropped.
    EXPECT_EQ(withoutStamps(events[0]), (json{{"type", 7}, {"data", {{"eventId", 1}, {"value", {{{"x", 10}, {"y", 200}}}}}}}));
    EXPECT_EQ(withoutStamps(events[1])["data"]["value"][0], (json{{"x", 100}, {"y", 300}}));

    // Two fingers close it.
    host::ui::testing::tapWithFingers(*page->view(), 2);
    settle();
    EXPECT_EQ(nav->topViewController(), checkScreen.get());
}

TEST_F(StationHandlerTest, TheEventCounterWrapsAfter65535)
{
    std::uint16_t first = ZQQCRobotViewModel::getSerialNo();
    std::uint16_t previous = first;
    // 70000 calls are more than 65536, so the 16-bit counter passes 65535 and goes on from 0.
    for (int i = 0; i < 70000; ++i) {
        std::uint16_t next = ZQQCRobotViewModel::getSerialNo();
        ASSERT_EQ(next, static_cast<std::uint16_t>(previous + 1));
        previous = next;
    }
}

// ---- 10008 -------------------------------------------------------------------------------------------------

class FinishTest : public StationHandlerTest {
protected:
    std::unique_ptr<BusinessStub> business;
    // reports holds each report body sent, and inFlight holds each report's completion. A test
    // ends a request by calling its completion.
    std::vector<json>& reports = fakes.stationReports->sent;
    std::vector<ZQStationReports::Done>& inFlight = fakes.stationReports->inFlight;
    std::vector<ZQRobotNotiModelPtr> notices;
    host::Disposable noticeSub;

    void SetUp() override
    {
        StationHandlerTest::SetUp();
        business = std::make_unique<BusinessStub>();
        // Whatever this body holds is merged into each filed report. Here it supplies the
        // productName.
        fakes.stationReports->body = json{{"productName", "iPhone 11"}};
        noticeSub = handler->completeSignal().subscribe([this](const ZQRobotNotiModelPtr& m) { notices.push_back(m); });
        // An employee number must be stored for a finish to be accepted.
        Util::enSaveForKeyWithStringValue("EmployeeNo", std::string_view("E1001"));
    }
};

TEST_F(FinishTest, RefusalsAnswerTwoAtOnceWithoutAReport)
{
    const char* refused[] = {"garbage", R"({"type":12,"data":{}})", R"({"type":11})", R"({"type":11,"data":[]})",
                             R"({"type":11,"data":{"color":["not", "a", "text"]}})"};
    for (const char* payload : refused) {
        SCOPED_TRACE(payload);
        EXPECT_EQ(ask(10008, payload).header.mResult, 2);
    }
    Util::enSaveForKeyWithStringValue("EmployeeNo", std::string_view(""));
    // An empty employee number refuses the finish.
    EXPECT_EQ(ask(10008, R"({"type":11,"data":{}})").header.mResult, 2);
    Util::enSaveForKeyWithStringValue("EmployeeNo", std::string_view("E1001"));
    run->stationFlow = false;
    // Outside the station flow the finish is refused.
    EXPECT_EQ(ask(10008, R"({"type":11,"data":{}})").header.mResult, 2);
    EXPECT_TRUE(reports.empty());
    // None of these refusals filed a report or raised a completion notice.
    EXPECT_TRUE(notices.empty());
}

TEST_F(FinishTest, FilesTheReportAndAnswersWhenTheRequestEnds)
{
    json data = {{"color", "#FF0000"}, {"stayBright", true}, {"autoUploadLog", true},
                 {"inspectionReportId", "R-2024/../x"}, {"machineId", "M7"}, {"orderNo", "ON1"}};
    auto serial = station->send(10008, json{{"type", 11}, {"data", data}}.dump());
    ASSERT_TRUE(serial.ok());
    // The reply waits for the report request to end. The report and the completion notice go out
    // at once.
    ASSERT_TRUE(noReplyTo(env, *station, 10008, *serial));
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0]["inspectionReportId"], "R-2024/../x");
    EXPECT_EQ(reports[0]["machineId"], "M7");
    // The productName comes from the fake's body, not from the station's data.
    EXPECT_EQ(reports[0]["productName"], "iPhone 11");
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0]->colorHex(), "#FF0000");
    EXPECT_TRUE(notices[0]->isStayBright());
    EXPECT_FALSE(notices[0]->isNeedShunt());
    EXPECT_EQ(notices[0]->orderNo(), "ON1");
    // stayBright true disables the idle timer.
    EXPECT_TRUE(host::ui::Application::shared().isIdleTimerDisabled());

    // The station repeats the finish while the report is on its way: no second report.
    auto again = station->send(10008, json{{"type", 11}, {"data", data}}.dump());
    ASSERT_TRUE(again.ok());
    ASSERT_TRUE(noReplyTo(env, *station, 10008, *again));
    EXPECT_EQ(reports.size(), 1u);
    EXPECT_EQ(notices.size(), 1u);

    // Ending the one report answers both the first finish and the repeat, each with 1.
    inFlight[0](true, true);
    auto first = awaitReply(env, *station, 10008, *serial);
    auto second = awaitReply(env, *station, 10008, *again);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->header.mResult, 1);
    EXPECT_EQ(second->header.mResult, 1);
    // The log goes up under the report id, reduced to a name.
    ASSERT_TRUE(env.runUntil([&] { return !business->logPuts().empty(); }, Seconds(30)));
    ASSERT_EQ(business->logPuts().size(), 1u);
    // The slashes and dots of "R-2024/../x" are gone from the uploaded name.
    EXPECT_NE(business->logPuts()[0].find("/R-2024x.zip"), std::string::npos) << business->logPuts()[0];

    // A refused report answers 2, and the idle timer follows "stayBright".
    data["stayBright"] = false;
    data["autoUploadLog"] = false;
    auto third = station->send(10008, json{{"type", 11}, {"data", data}}.dump());
    ASSERT_TRUE(third.ok());
    ASSERT_TRUE(noReplyTo(env, *station, 10008, *third));
    EXPECT_FALSE(host::ui::Application::shared().isIdleTimerDisabled());
    ASSERT_EQ(inFlight.size(), 2u);
    // Completing with (true, false) answers 2. With autoUploadLog false no further log is put.
    inFlight[1](true, false);
    auto refused = awaitReply(env, *station, 10008, *third);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->header.mResult, 2);
    env.advance(Seconds(1));
    EXPECT_EQ(business->logPuts().size(), 1u);
}

TEST_F(FinishTest, ALogWithoutAReportIdGoesUpUnderANameOfItsOwn)
{
    // The station report keeps "(null)"; each upload gets its own name, so none replaces another.
    const json finishes[] = {json{{"autoUploadLog", true}}, json{{"autoUploadLog", true}, {"inspectionReportId", nullptr}}};
    for (std::size_t i = 0; i < std::size(finishes); ++i) {
        SCOPED_TRACE(finishes[i].dump());
        env.advance(Seconds(1));
        auto serial = station->send(10008, json{{"type", 11}, {"data", finishes[i]}}.dump());
        ASSERT_TRUE(serial.ok());
        ASSERT_TRUE(noReplyTo(env, *station, 10008, *serial));
        ASSERT_EQ(reports.size(), i + 1);
        // A missing id and a null id are both filed as "(null)".
        EXPECT_EQ(reports[i]["inspectionReportId"], "(null)");
        inFlight[i](true, true);
        ASSERT_TRUE(awaitReply(env, *station, 10008, *serial));
        ASSERT_TRUE(env.runUntil([&] { return business->logPuts().size() == i + 1; }, Seconds(30)));
    }
    const auto puts = business->logPuts();
    ASSERT_EQ(puts.size(), 2u);
    EXPECT_NE(puts[0], puts[1]);
    for (const auto& put : puts) {
        // Each upload is named "null_" followed by something more, never plain "null.zip".
        EXPECT_NE(put.find("/null_"), std::string::npos) << put;
        EXPECT_EQ(put.find("/null.zip"), std::string::npos) << put;
    }
}

TEST_F(FinishTest, AReportRequestThatFailsAnswersTwo)
{
    auto serial = station->send(10008, R"({"type":11,"data":{}})");
    ASSERT_TRUE(serial.ok());
    ASSERT_TRUE(noReplyTo(env, *station, 10008, *serial));
    ASSERT_EQ(inFlight.size(), 1u);
    // A request that fails answers 2, but the completion notice had already gone out when the
    // finish was accepted.
    inFlight[0](false, false);
    auto reply = awaitReply(env, *station, 10008, *serial);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->header.mResult, 2);
    EXPECT_EQ(notices.size(), 1u);
}

// ---- 10100 to 10203 ------------------------------------------------------------------------------------------

TEST_F(StationHandlerTest, DisplayCommandsOpenDriveAndCloseThePage)
{
    auto& handset = host::device::Handset::current();
    // The starting brightness of 0.5 is what closing the page must restore.
    handset.setBrightness(0.5);
    auto open = askAcross(10100, R"({"type":12,"note":"open"})", Seconds(1));
    EXPECT_EQ(open.header.mResult, 1);
    // Opening echoes the payload as sent.
    EXPECT_EQ(withoutStamps(open), (json{{"type", 12}, {"note", "open"}}));
    auto* page = dynamic_cast<CheckDisplayViewController*>(WindowCategory::currentViewController());
    ASSERT_NE(page, nullptr);
    // The page knows it was opened by the socket, covers the full screen, hides its tip and
    // becomes the handler's target.
    EXPECT_TRUE(page->triggerBySocket());
    EXPECT_EQ(page->modalPresentationStyle(), host::ui::ModalPresentationStyle::FullScreen);
    EXPECT_TRUE(page->tipLabel()->isHidden());
    EXPECT_EQ(handler->target().get(), page);
    settle();
    // Once it has been shown for a second, the page drives the brightness to 1.0.
    EXPECT_DOUBLE_EQ(handset.brightness(), 1.0);

    // A colour and a brightness: the station gets its payload back with the level reached.
    auto serial = station->send(10101, R"({"type":12,"data":{"color":"#FF0000","screenLight":0.3}})");
    ASSERT_TRUE(serial.ok());
    ASSERT_TRUE(noReplyTo(env, *station, 10101, *serial));
    // The colour applies at once, but the reply waits for the page to settle.
    EXPECT_EQ(page->view()->backgroundColor(), host::ui::Color::red());
    settle();
    auto colour = awaitReply(env, *station, 10101, *serial);
    ASSERT_TRUE(colour);
    EXPECT_EQ(colour->header.mResult, 1);
    auto body = withoutStamps(*colour);
    EXPECT_EQ(body["type"], 12);
    EXPECT_EQ(body["data"]["result"], 1);
    EXPECT_EQ(body["data"]["color"], "#FF0000");
    // The reply reports the brightness level reached, 0.3.
    EXPECT_NEAR(body["data"]["brightness"].get<double>(), 0.3, 1e-9);

    // Leaving without a serial number: the page goes, the reply is the header alone, no upload.
    testsupport::LogCapture log;
    auto closed = askAcross(10102, R"({"type":12,"data":{}})", Seconds(1));
    EXPECT_EQ(closed.header.mResult, 1);
    EXPECT_TRUE(headerOnly(closed));
    EXPECT_EQ(WindowCategory::currentViewController(), checkScreen.get());
    // The close had no serial number in its data, and that is logged exactly once.
    EXPECT_EQ(log.count("serialNo为空"), 1);
    // The page put the brightness back where it found it.
    EXPECT_NEAR(handset.brightness(), 0.5, 0.011);
    // Nobody shows the page now: colour commands go unanswered.
    EXPECT_TRUE(unanswered(10101, R"({"type":12,"data":{"color":"#00FF00"}})"));
}

TEST_F(StationHandlerTest, AnUnreadableCloseStillClosesAndEchoes)
{
    askAcross(10100, R"({"type":12})", Seconds(1));
    ASSERT_NE(dynamic_cast<CheckDisplayViewController*>(WindowCategory::currentViewController()), nullptr);
    // A close body that is not JSON still closes the page and is answered 1 with the stamps alone.
    auto reply = askAcross(10102, "not json", Seconds(1));
    EXPECT_EQ(reply.header.mResult, 1);
    EXPECT_TRUE(headerOnly(reply));
    EXPECT_EQ(WindowCategory::currentViewController(), checkScreen.get());
    EXPECT_TRUE(unanswered(10101, "not json"));
}

TEST_F(StationHandlerTest, OpeningFallsBackToTheTemporaryTarget)
{
    {
        auto transient = std::make_shared<host::ui::ViewController>();
        // The block releases the only shared_ptr the test holds to this target. Opening then goes
        // to the temporary target.
        handler->setTarget(transient);
    }
    EXPECT_EQ(askAcross(10200, R"({"type":12})", Seconds(1)).header.mResult, 1);
    EXPECT_NE(dynamic_cast<CheckDisplayViewController*>(WindowCategory::currentViewController()), nullptr);
}

// ---- 10103 and others ------------------------------------------------------------------------------------------

TEST_F(StationHandlerTest, RestartFileServerStartsItAndAnswers)
{
    auto& files = ZQRoboticServer::sharedServer();
    // The file server is set to an ephemeral port before the restart.
    files.setUsesEphemeralPort(true);
    auto reply = ask(10103);
    EXPECT_EQ(reply.header.mResult, 1);
    EXPECT_TRUE(headerOnly(reply));
    // The reply comes with the server already running.
    ASSERT_TRUE(files.httpServer());
    EXPECT_TRUE(files.httpServer()->isRunning());
}

TEST_F(StationHandlerTest, UnknownCommandsAndThePhonesOwnEventGetNoReply)
{
    // 10009 is the command the phone uses for its own events, so a 10009 from the station is
    // ignored, like the unknown 12345.
    EXPECT_TRUE(unanswered(10009, R"({"type":1})"));
    EXPECT_TRUE(unanswered(12345, R"({"type":1})"));
}

TEST_F(StationHandlerTest, ConnectionsShowANoticeForASecond)
{
    auto& hud = host::ui::HUD::shared();
    // The connection made in SetUp put up a success notice.
    EXPECT_EQ(hud.kind(), host::ui::HUDKind::Success);
    EXPECT_EQ(hud.status(), "客户端已连接...");
    env.advance(Seconds(1.1));
    // The notice is hidden after 1.1 seconds.
    EXPECT_EQ(hud.kind(), host::ui::HUDKind::Hidden);
    station->close();
    // Closing the station brings a success notice again, now with the disconnect text.
    ASSERT_TRUE(pumpUntil(env, [&] { return hud.kind() == host::ui::HUDKind::Success; }));
    EXPECT_EQ(hud.status(), "客户端已断开...");
}

} // namespace
