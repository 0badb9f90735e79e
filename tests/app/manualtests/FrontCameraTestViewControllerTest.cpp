// The front camera screen: presets, the three verdicts with the uploaded picture attached to the
// item, tap to focus, and the station's photo and video operations with the shake meter.
#include "ManualTestSupport.h"

#include "BusinessRoutes.h"
#include "StubServer.h"
#include "app/core/DataManager.h"
#include "app/manualtests/FrontCameraTestViewController.h"
#include "app/manualtests/ZQCameraShake.h"
#include "app/request/VeltraServerConfig.h"
#include "app/station/ZQFileManager.h"
#include "app/telemetry/ZQSensorManager.h"
#include "host/crypto/Base64.h"
#include "host/foundation/UserDefaults.h"
#include "host/ui/HUD.h"
#include "tests/support/BusinessStub.h"

#include <fstream>

using namespace manualtest;
using nlohmann::json;
namespace uit = host::ui::testing;

namespace {

// The front camera item's id.
constexpr std::int64_t kFrontCameraId = 0x40;

class FrontCameraTestViewControllerTest : public ManualTestBench {
protected:
    // Every test here needs the business routes on the stub server and a stored product_id before
    // any screen opens.
    void SetUp() override
    {
        ASSERT_TRUE(testsupport::serveBusiness(server));
        Util::enSaveForKeyWithIntValue("product_id", 10086);
    }
    // One turn after opening lets the screen finish setting up its capture session.
    std::shared_ptr<FrontCameraTestViewController> openFront(bool station = false)
    {
        auto screen = open<FrontCameraTestViewController>("FrontCameraTestViewController", "FrontCamera", kFrontCameraId,
                                                          station);
        turn();
        return screen;
    }
    // Counts PUT requests whose x-oss-callback header decodes from base64 to text containing
    // appCode=FrontCamera. Requests without the header are skipped, and a header that fails to
    // decode is not counted.
    std::size_t frontUploads()
    {
        std::size_t n = 0;
        for (const auto& put : server.requestLog().entries()) {
            if (put.method != "PUT" || put.headers.value("x-oss-callback").empty())
                continue;
            const auto cb = host::crypto::base64Decode(put.headers.value("x-oss-callback"));
            if (cb && host::crypto::textOf(*cb).find("appCode=FrontCamera") != std::string::npos)
                ++n;
        }
        return n;
    }
    // Posts a station operation with the robot header {7, 7} and empty data, then turns once so
    // the screen's reply is sent before the caller checks it.
    void station(int id)
    {
        host::NotificationCenter::defaultCenter().post(
            kHandlePCOperationNotification, nullptr,
            json{{std::string(kRobotHeaderKey), json::binary({7, 7})},
                 {std::string(kOperationIdKey), id},
                 {std::string(kOperationDataKey), json::object()}});
        turn();
    }
    // Maps a returned file URL to its local file: for ".../RoboticFile/a/b.mp4" the result is
    // roboticFolder() / "a/b.mp4".
    static std::filesystem::path fileOf(const std::string& url)
    {
        auto at = url.find("/RoboticFile/");
        return ZQFileManager::roboticFolder() / url.substr(at + std::string("/RoboticFile/").size());
    }

    // Each upload the screen makes is recorded in the request log that frontUploads reads.
    stub::StubServer server;
};

TEST_F(FrontCameraTestViewControllerTest, ThePresetFollowsTheIdiomTheStationAndTheStoredType)
{
    struct Case {
        const char* name;
        const char* idiom;
        bool station;
        int type;
        // The phone uses 640x480 for the operator; in station mode it uses High with stored type 1
        // and Photo with type 2; the pad uses Photo.
        host::media::CaptureSessionPreset preset;
    } cases[] = {
        {"phone", "phone", false, 1, host::media::CaptureSessionPreset::Preset640x480},
        {"phone, station, type 1", "phone", true, 1, host::media::CaptureSessionPreset::High},
        {"phone, station, type 2", "phone", true, 2, host::media::CaptureSessionPreset::Photo},
        {"pad", "pad", false, 1, host::media::CaptureSessionPreset::Photo},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        applyHandset(json{{"identity", {{"idiom", c.idiom}}}});
        Util::saveForKeyWithIntValue("robot_camera_type", c.type);
        auto screen = openFront(c.station);
        EXPECT_EQ(screen->session()->sessionPreset(), c.preset);
        // Only a station screen has a movie file output.
        EXPECT_EQ(screen->movieFileOutput() != nullptr, c.station);
        // Popped and turned so the next case's screen starts a fresh session.
        nav->popToViewController(check.get(), false);
        turn();
    }
}

TEST_F(FrontCameraTestViewControllerTest, EachVerdictUploadsAPictureThatTheResultCarries)
{
    struct Case {
        const char* title;
        std::int32_t code;
    } cases[] = {{"无法打开/报错", 2}, {"模糊/抖动", 11}, {"拍照正常", 1}};
    std::size_t uploads = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        auto screen = openFront();
        // The screenshot is written only once, on the first case.
        if (uploads == 0) {
            auto shot = uit::screenshot();
            EXPECT_TRUE(host::ui::writePng(shot, renderDir() / "FrontCameraTestViewController.png").ok());
        }
        ASSERT_TRUE(uit::tapText(c.title));
        EXPECT_EQ(stored("FrontCamera"), (std::pair<std::int32_t, std::int64_t>{c.code, 2}));
        ++uploads;
        // `uploads` counts across cases, so each wait is for one more FrontCamera upload than
        // before.
        ASSERT_TRUE(env.runUntil([&] { return frontUploads() >= uploads; }, host::Seconds(30)));
        ASSERT_TRUE(env.runUntil(
            [] { return host::UserDefaults::standard().stringForKey("OSSFrontCameraImageUrl").has_value(); },
            host::Seconds(30)));
        ASSERT_TRUE(env.runUntil([&] {
            auto entry = DataManager::sharedInstance().getAppcodeResultModelForKey("FrontCamera");
            return entry && !entry->resources().empty() && entry->resources()[0]->resourceUrl().rfind("http", 0) == 0;
        }, host::Seconds(5))) << "the picture's address is attached to the item's result";
        // Removed so the next case waits for its own URL and not the previous one.
        host::UserDefaults::standard().removeObjectForKey("OSSFrontCameraImageUrl");
        advance(1);
    }
}

TEST_F(FrontCameraTestViewControllerTest, TapsBelowTheBarDrawAFocusSquare)
{
    auto screen = openFront();
    const double bar = screen->topBar()->height();
    // Four points above the bottom of the top bar: no focus square.
    uit::tapAt({100, bar - 4});
    EXPECT_EQ(screen->focusSquares(), 0u);
    uit::tapAt({100, bar + 80});
    EXPECT_EQ(screen->focusSquares(), 1u);
    // A fixed-focus front camera gets no point.
    auto front = host::media::CaptureDevice::deviceWithPosition(host::media::CaptureDevicePosition::Front);
    // The front camera's focus point stays at the centre, 0.5 by 0.5.
    EXPECT_EQ(front->focusPointOfInterest(), (std::pair<double, double>{0.5, 0.5}));
    advance(1.8);
    EXPECT_EQ(screen->focusSquares(), 0u) << "gone after 0.7 s and 1.0 s";
}

TEST_F(FrontCameraTestViewControllerTest, AStationClipStopsItselfAtThe31stSecond)
{
    StationReplies replies;
    auto screen = openFront(true);
    // The announcement sent on opening is cleared so only the operation's replies are counted.
    advance(1);
    replies.replies.clear();
    station(1011);
    advance(0.2);
    ASSERT_EQ(replies.replies.size(), 1u);
    EXPECT_EQ(replies.replies[0].payload["data"], (json{{"result", 1}, {"operationId", 1011}}));
    // At 30.7 s after the start only the start reply exists; the next second brings the stop reply
    // with the file and the shake value.
    advance(30.5);
    EXPECT_EQ(replies.replies.size(), 1u) << "still recording at 30 s";
    advance(1);
    ASSERT_EQ(replies.replies.size(), 2u);
    const auto& data = replies.replies[1].payload["data"];
    EXPECT_EQ(data["result"], 1);
    EXPECT_EQ(data["operationId"], 1011);
    EXPECT_NEAR(data["gravityVariationSpeed"].get<double>(), 0, 1e-6) << "the phone lay still";
    EXPECT_TRUE(std::filesystem::exists(fileOf(data["filePath"])));
    // Operation 1007 with nothing recording gets an error message instead of a clip.
    station(1007);
    ASSERT_EQ(replies.replies.size(), 3u);
    EXPECT_EQ(replies.replies[2].payload["data"]["msg"], "error: is not recording");
}

TEST_F(FrontCameraTestViewControllerTest, AShakenClipReportsItsLargestChangeRate)
{
    StationReplies replies;
    auto screen = openFront(true);
    advance(1);
    replies.replies.clear();
    station(1011);
    advance(0.5);
    auto& phone = host::device::Handset::current();
    // A 0.5 g step in x for half a second, then back, gives the largest change rate.
    phone.setMotionValue(host::device::MotionSensor::Accelerometer, {0.5, 0, -1});
    advance(0.5);
    phone.setMotionValue(host::device::MotionSensor::Accelerometer, {0, 0, -1});
    advance(0.5);
    station(1007);
    ASSERT_EQ(replies.replies.size(), 2u);
    const auto& data = replies.replies[1].payload["data"];
    EXPECT_EQ(data["operationId"], 1007);
    // A 0.5 g step seen by samples at least 33 ms apart: at most 0.5 / 33 x 10,000.
    const double speed = data["gravityVariationSpeed"].get<double>();
    // The upper bound is 0.5 / 33 x 10,000, about 151.5, the rate for the step seen over the
    // shortest accepted gap.
    EXPECT_GT(speed, 50);
    EXPECT_LE(speed, 0.5 / 33 * 10000 + 1e-6);
    // Stopping the clip resets the meter to 0.
    EXPECT_DOUBLE_EQ(screen->shaker().maxSpeed(), 0) << "stopped and reset after the video";
}

TEST_F(FrontCameraTestViewControllerTest, TheShakeMeterDropsSamplesCloserThan33Milliseconds)
{
    ZQCameraShake shake;
    // stop then start begins a fresh measurement.
    shake.stop();
    shake.start();
    shake.sample(0, 0, 1); // the reference: its change over the time since 1970 is next to nothing
    EXPECT_LT(shake.maxSpeed(), 1e-6);
    const double reference = shake.maxSpeed();
    // 32 ms after the reference the sample is dropped; at 33 ms it is counted: 1 / 33 x 10,000,
    // about 303.03.
    advance(0.032);
    shake.sample(1, 0, 1);
    EXPECT_DOUBLE_EQ(shake.maxSpeed(), reference) << "32 ms after the reference: dropped";
    advance(0.001);
    shake.sample(1, 0, 1);
    EXPECT_NEAR(shake.maxSpeed(), 1.0 / 33 * 10000, 1e-6);
}

TEST_F(FrontCameraTestViewControllerTest, StationPhotosAndTheBusyMark)
{
    StationReplies replies;
    auto screen = openFront(true);
    advance(1);
    replies.replies.clear();
    // Two 1009 operations are posted before a turn. The second is refused as busy while the first
    // is in progress, so the busy reply comes first and the photo reply second.
    host::NotificationCenter::defaultCenter().post(
        kHandlePCOperationNotification, nullptr,
        json{{std::string(kRobotHeaderKey), json::binary({7, 7})}, {std::string(kOperationIdKey), 1009},
             {std::string(kOperationDataKey), json::object()}});
    host::NotificationCenter::defaultCenter().post(
        kHandlePCOperationNotification, nullptr,
        json{{std::string(kRobotHeaderKey), json::binary({7, 7})}, {std::string(kOperationIdKey), 1009},
             {std::string(kOperationDataKey), json::object()}});
    turn();
    ASSERT_EQ(replies.replies.size(), 2u);
    EXPECT_EQ(replies.replies[0].payload["data"]["msg"], "handleRoboticTaskBusy");
    EXPECT_EQ(replies.replies[0].payload["data"]["result"], 2);
    EXPECT_EQ(replies.replies[1].payload["data"]["result"], 1);
    EXPECT_TRUE(host::ui::imageFromFile(fileOf(replies.replies[1].payload["data"]["filePath"])));
    // A lens that gives no still: answered, and the next photo is not refused as busy.
    host::device::Handset::current().capture().setLensFault(2, host::device::LensFault::NoStill);
    station(1009);
    ASSERT_EQ(replies.replies.size(), 3u);
    EXPECT_EQ(replies.replies[2].payload["data"]["result"], 2);
    EXPECT_FALSE(screen->handleRoboticTaskBusy());
}

} // namespace
