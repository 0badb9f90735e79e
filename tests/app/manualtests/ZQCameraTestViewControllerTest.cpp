// The rear camera screen: discovery, the preview, tap to focus, the four verdicts with their uploads,
// and the station's photo, video, focus and serial capture operations.
#include "ManualTestSupport.h"

#include "BusinessRoutes.h"
#include "StubServer.h"
#include "app/manualtests/ZQCameraTestViewController.h"
#include "app/request/VeltraServerConfig.h"
#include "app/station/ZQFileManager.h"
#include "app/telemetry/ZQSensorManager.h"
#include "host/foundation/DispatchQueue.h"
#include "host/foundation/UserDefaults.h"
#include "tests/support/LogCapture.h"
#include "host/crypto/Base64.h"
#include "tests/support/BusinessStub.h"

#include <fstream>

using namespace manualtest;
using nlohmann::json;
namespace uit = host::ui::testing;

namespace {

// The item id passed to open() for the rear camera item.
constexpr std::int64_t kMainCameraId = 0x20;

class ZQCameraTestViewControllerTest : public ManualTestBench {
protected:
    void SetUp() override
    {
        // The business routes must be served by the stub before the screen opens, because its
        // verdicts upload through them. A failure ends the test here.
        ASSERT_TRUE(testsupport::serveBusiness(server));
        Util::enSaveForKeyWithIntValue("product_id", 10086);
    }
    std::shared_ptr<ZQCameraTestViewController> openCamera(bool station = false)
    {
        // The screen is opened under "MainCamera", the key verdicts are read back with, and one
        // turn() runs before it is returned.
        auto screen = open<ZQCameraTestViewController>("ZQCameraTestViewController", "MainCamera", kMainCameraId, station);
        turn();
        return screen;
    }
    // The object-storage puts the stub received, as body sizes per app code in the callback.
    std::vector<std::string> uploadsOf(const std::string& appCode)
    {
        // Only PUT requests with an x-oss-callback header count. The header is base64 text that
        // names the app code, and the bodies come back in the order the stub received them.
        std::vector<std::string> bodies;
        for (const auto& put : server.requestLog().entries()) {
            if (put.method != "PUT")
                continue;
            if (put.headers.value("x-oss-callback").empty())
                continue;
            const auto cb = host::crypto::base64Decode(put.headers.value("x-oss-callback"));
            if (cb && host::crypto::textOf(*cb).find("appCode=" + appCode) != std::string::npos)
                bodies.push_back(put.body);
        }
        return bodies;
    }
    bool waitForUploads(const std::string& appCode, std::size_t count)
    {
        // Returns false if fewer than count uploads arrive within 30 s. Counts are cumulative over
        // the test, so callers pass a running total.
        return env.runUntil([&] { return uploadsOf(appCode).size() >= count; }, host::Seconds(30));
    }
    // An operation from the station, not yet acted on.
    void post(int id, json data = json::object())
    {
        // Posting does not run the loop. Several posts before one turn() all arrive before any is
        // acted on, which the takeover tests rely on.
        host::NotificationCenter::defaultCenter().post(
            kHandlePCOperationNotification, nullptr,
            json{{std::string(kRobotHeaderKey), json::binary({7, 7})},
                 {std::string(kOperationIdKey), id},
                 {std::string(kOperationDataKey), std::move(data)}});
    }
    void station(int id, json data = json::object())
    {
        post(id, std::move(data));
        turn();
    }
    // The last reply's payload, for a failure message.
    static std::string lastReply(const StationReplies& replies)
    {
        return replies.replies.empty() ? "(no reply)" : replies.replies.back().payload.dump();
    }
    static std::size_t filesIn(const std::filesystem::path& folder)
    {
        std::error_code ec;
        std::size_t n = 0;
        // Counting stops at the first iteration error, and a missing folder counts 0. So a folder
        // created only by a later recording still gives a correct difference.
        for (auto it = std::filesystem::directory_iterator(folder, ec); !ec && it != std::filesystem::directory_iterator(); ++it)
            ++n;
        return n;
    }
    static std::filesystem::path fileOf(const std::string& url)
    {
        auto at = url.find("/RoboticFile/");
        // Expects a URL containing "/RoboticFile/"; the part after it is a path inside the robotic
        // folder.
        return ZQFileManager::roboticFolder() / url.substr(at + std::string("/RoboticFile/").size());
    }
    static std::string head(const std::filesystem::path& path, std::size_t n)
    {
        std::ifstream in(path, std::ios::binary);
        // Reads at most n bytes and shrinks to what was read, so a short file gives a short
        // string.
        std::string bytes(n, '\0');
        in.read(bytes.data(), static_cast<std::streamsize>(n));
        bytes.resize(static_cast<std::size_t>(in.gcount()));
        return bytes;
    }

    stub::StubServer server;
};

TEST_F(ZQCameraTestViewControllerTest, DiscoveryLogsWhatIsMissingAndThePreviewShowsTheWideCamera)
{
    testsupport::LogCapture logs;
    auto screen = openCamera();
    ASSERT_TRUE(screen->wideAngelCamera());
    ASSERT_TRUE(screen->ultraWideAngelCamera()); // the default phone has one
    EXPECT_FALSE(screen->telephotoCamera());
    ASSERT_TRUE(screen->frontCamera());
    EXPECT_EQ(screen->currentCamera(), screen->wideAngelCamera());
    EXPECT_EQ(screen->getFileNamePrefix(), "main_camera");
    // The default phone has no telephoto camera, and its absence is logged exactly once. The
    // ultra-wide is present and not logged.
    EXPECT_EQ(logs.count("无法找到后置长焦相机"), 1);
    EXPECT_EQ(logs.count("无法找到后置超广角相机"), 0);
    EXPECT_TRUE(screen->session()->isRunning());
    EXPECT_TRUE(screen->stillImageOutput()->videoConnection());
    EXPECT_EQ(screen->topBar()->navTitleLabel()->text(), "主摄像头");
    // The active camera is set to a minimum frame duration of 1/15 s.
    EXPECT_EQ(screen->currentCamera()->activeVideoMinFrameDuration(), (host::media::MediaTime{1, 15}));
    auto shot = uit::screenshot();
    ASSERT_TRUE(host::ui::writePng(shot, renderDir() / "ZQCameraTestViewController.png").ok());
    // The preview shows the scene: the colour patches of the test chart are in the picture.
    auto holder = screen->mPlaceholderView.lock();
    ASSERT_TRUE(holder);
    int coloured = 0;
    const auto frame = holder->convertRect(holder->bounds(), nullptr);
    // The screenshot is sampled every 7 pixels across the preview's rows. Those rows are the
    // preview's points times 2, the screenshot's scale.
    for (int y = static_cast<int>(frame.minY() * 2); y < static_cast<int>(frame.maxY() * 2); y += 7)
        for (int x = 0; x < shot.width(); x += 7) {
            auto p = shot.pixel(x, y);
            // A pixel counts as coloured when its strongest and weakest channels differ by more
            // than 120, which grey or dark preview pixels do not.
            if (std::max({p.r, p.g, p.b}) - std::min({p.r, p.g, p.b}) > 120)
                ++coloured;
        }
    EXPECT_GT(coloured, 200);

    // A profile with only a plain back and a front camera, so both missing rear cameras are
    // logged.
    applyHandset(json::parse(R"({"cameras": [{"position": "back"}, {"position": "front"}]})"));
    testsupport::LogCapture again;
    auto plain = openCamera();
    EXPECT_FALSE(plain->ultraWideAngelCamera());
    EXPECT_EQ(again.count("无法找到后置超广角相机"), 1);
    EXPECT_EQ(again.count("无法找到后置长焦相机"), 1);
}

TEST_F(ZQCameraTestViewControllerTest, EachVerdictStoresItsCodeAndUploadsAPhoto)
{
    struct Case {
        const char* title;
        std::int32_t code;
    } cases[] = {{"无法拍照", 2}, {"有斑", 17}, {"模糊或抖动", 11}, {"正常", 1}};
    // Uploads accumulate over the cases, so each case waits for one more than the last.
    std::size_t uploads = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        auto screen = openCamera();
        ASSERT_TRUE(uit::tapText(c.title));
        EXPECT_EQ(stored("MainCamera"), (std::pair<std::int32_t, std::int64_t>{c.code, 2}));
        ASSERT_TRUE(waitForUploads("MainCamera", ++uploads));
        const auto body = uploadsOf("MainCamera").back();
        EXPECT_TRUE(host::ui::imageFromData(std::vector<std::uint8_t>(body.begin(), body.end())));
        // The verdict is done only once the uploaded image's URL has been saved, so the case waits
        // for it before leaving.
        ASSERT_TRUE(env.runUntil([] { return host::UserDefaults::standard().stringForKey("OSSMainCameraImageUrl").has_value(); }));
        advance(1);
        EXPECT_EQ(top(), check.get());
    }
}

TEST_F(ZQCameraTestViewControllerTest, AOnePixelLargerPhotoIsReEncodedBeforeTheUpload)
{
    // A real JPEG padded to exact sizes (decoders stop at its end marker).
    host::ui::Image picture(640, 480);
    auto jpeg = host::ui::jpegData(picture, 0.9);
    struct Case {
        std::size_t size;
        bool asTaken;
    } cases[] = {{122'879, true}, {122'880, false}};
    std::size_t uploads = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        auto bytes = jpeg;
        // Zero padding after the JPEG keeps it decodable at any chosen size.
        bytes.resize(c.size, 0);
        host::device::Handset::current().capture().injectStill(host::device::CameraPosition::Back, bytes);
        openCamera();
        ASSERT_TRUE(uit::tapText("正常"));
        ASSERT_TRUE(waitForUploads("MainCamera", ++uploads));
        const auto body = uploadsOf("MainCamera").back();
        if (c.asTaken) {
            EXPECT_EQ(body, std::string(bytes.begin(), bytes.end()));
        } else {
            EXPECT_LE(body.size(), 100u * 1024);
            EXPECT_TRUE(host::ui::imageFromData(std::vector<std::uint8_t>(body.begin(), body.end())));
        }
        advance(1);
    }
}

TEST_F(ZQCameraTestViewControllerTest, WithoutAStillConnectionTheVerdictSendsTheAnalyticsEvent)
{
    // noInput leaves the camera without a still connection, so the screen has no still image
    // output.
    applyHandset(json::parse(R"({"cameras": [{"position": "back", "lensFault": "noInput"}]})"));
    std::vector<std::pair<std::string, json>> events;
    ZQSensorManager::shareManager().setTracker(
        [&](const std::string& name, const json& properties) { events.emplace_back(name, properties); });
    auto screen = openCamera();
    EXPECT_FALSE(screen->stillImageOutput());
    ASSERT_TRUE(uit::tapText("正常"));
    // The verdict sends one hitNoCapture event. Its properties_ext is a JSON string whose imei and
    // sn are "unknown" in this environment.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].first, "hitNoCapture");
    auto ext = json::parse(events[0].second["properties_ext"].get<std::string>());
    EXPECT_EQ(ext["imei"], "unknown");
    EXPECT_EQ(ext["sn"], "unknown");
    // The verdict is still stored as 1, but no photo is uploaded within the next 0.3 s.
    EXPECT_EQ(stored("MainCamera"), (std::pair<std::int32_t, std::int64_t>{1, 2}));
    env.runUntil([] { return false; }, host::Seconds(0.3));
    EXPECT_TRUE(uploadsOf("MainCamera").empty());
    // The tracker is removed so later tests don't write into this test's vector.
    ZQSensorManager::shareManager().setTracker(nullptr);
}

TEST_F(ZQCameraTestViewControllerTest, OnlyTapsOnThePreviewFocus)
{
    auto screen = openCamera();
    auto back = screen->currentCamera();
    const double bar = screen->topBar()->height();
    auto holder = screen->mPlaceholderView.lock();
    const double previewBottom = bar + holder->bounds().height();
    struct Case {
        const char* where;
        double y;
        bool focuses;
    } cases[] = {{"top bar", bar - 5, false}, {"preview", bar + 100, true}, {"below the preview", previewBottom + 5, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        advance(2); // any earlier indicator animation has ended
        EXPECT_TRUE(screen->focusImg()->isHidden());
        const auto before = back->focusPointOfInterest();
        uit::tapAt({100, c.y});
        EXPECT_EQ(!screen->focusImg()->isHidden(), c.focuses);
        if (c.focuses) {
            EXPECT_EQ(back->focusMode(), host::media::CaptureFocusMode::AutoFocus);
            // The point of interest is (y / 667, x / 375): screen height first, then width, so the
            // axes are swapped relative to the tap.
            EXPECT_NEAR(back->focusPointOfInterest().first, c.y / 667, 1e-9);
            EXPECT_NEAR(back->focusPointOfInterest().second, 100.0 / 375, 1e-9);
        } else {
            EXPECT_EQ(back->focusPointOfInterest(), before);
        }
    }
    // A camera without auto focus still shows the indicator but gets no point.
    ASSERT_TRUE(screen->changeInputSourceCamera(4) || true);
    advance(2);
    auto ultra = screen->currentCamera();
    ASSERT_EQ(ultra, screen->ultraWideAngelCamera());
    uit::tapAt({50, bar + 50});
    EXPECT_FALSE(screen->focusImg()->isHidden());
    // The ultra-wide camera has no auto focus. The tap shows the indicator, but the point stays at
    // the centre (0.5, 0.5).
    EXPECT_EQ(ultra->focusPointOfInterest(), (std::pair<double, double>{0.5, 0.5}));
}

TEST_F(ZQCameraTestViewControllerTest, StationPhotosAnswerWithTheFileAtOnceOrAfterFocusing)
{
    struct Case {
        const char* name;
        json data;
        double focusCycle; // < 0 never ends
        double wait;
        int result;
        const char* msg;
    } cases[] = {
        {"at once", json::object(), 0.4, 0.0, 1, nullptr},
        {"after focusing", json{{"needFocusing", true}}, 0.4, 0.4, 1, nullptr},
        {"focus never ends", json{{"needFocusing", true}}, -1, 7.0, 2, "[user]focus timeout"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        json cam{{"position", "back"}};
        // A negative cycle in the table becomes "never", a focus that never completes.
        cam["focusCycle"] = c.focusCycle < 0 ? json("never") : json(c.focusCycle);
        applyHandset(json{{"cameras", json::array({cam})}});
        StationReplies replies;
        auto screen = openCamera(true);
        // One second lets opening finish; its replies are then cleared so only the photo's answer
        // is counted.
        advance(1);
        replies.replies.clear();
        station(1009, c.data);
        if (c.wait > 0) {
            EXPECT_TRUE(replies.replies.empty());
            // No reply 0.01 s before the wait ends, and one after 0.02 s more. This pins the
            // answer to the end of focusing, or to the 7 s time-out.
            advance(c.wait - 0.01);
            EXPECT_TRUE(replies.replies.empty()) << "not before focusing ends";
            advance(0.02);
        }
        ASSERT_EQ(replies.replies.size(), 1u);
        const auto& data = replies.replies[0].payload["data"];
        EXPECT_EQ(replies.replies[0].payload["type"], 6);
        EXPECT_EQ(replies.replies[0].header, (std::vector<std::uint8_t>{7, 7}));
        EXPECT_EQ(data["result"], c.result);
        EXPECT_EQ(data["operationId"], 1009);
        if (c.msg) {
            EXPECT_EQ(data["msg"], c.msg);
        } else {
            const std::string url = data["filePath"];
            // The URL must carry port 10125 and a file name starting with main_camera_, the
            // screen's file name prefix.
            EXPECT_NE(url.find(":10125/RoboticFile/main_camera_"), std::string::npos) << url;
            auto image = host::ui::imageFromFile(fileOf(url));
            ASSERT_TRUE(image);
            EXPECT_GT(image->height(), image->width()) << "portrait";
        }
        EXPECT_FALSE(screen->handleRoboticTaskBusy());
        // After answering, the screen is no longer busy and has no operation under way.
        EXPECT_EQ(screen->operationId(), 0);
        // A focus cycle later neither captures nor answers again.
        advance(10);
        EXPECT_EQ(replies.replies.size(), 1u);
        nav->popToViewController(check.get(), false);
        turn();
    }
}

TEST_F(ZQCameraTestViewControllerTest, ASecondPhotoWhileBusyIsNotAnswered)
{
    StationReplies replies;
    openCamera(true);
    advance(1);
    replies.replies.clear();
    // Both photos are posted before a single turn, so the second arrives while the first is being
    // taken.
    host::NotificationCenter::defaultCenter().post(
        kHandlePCOperationNotification, nullptr,
        json{{std::string(kRobotHeaderKey), json::binary({7, 7})}, {std::string(kOperationIdKey), 1009},
             {std::string(kOperationDataKey), json::object()}});
    host::NotificationCenter::defaultCenter().post(
        kHandlePCOperationNotification, nullptr,
        json{{std::string(kRobotHeaderKey), json::binary({7, 7})}, {std::string(kOperationIdKey), 1009},
             {std::string(kOperationDataKey), json::object()}});
    turn();
    ASSERT_EQ(replies.replies.size(), 1u);
    EXPECT_EQ(replies.replies[0].payload["data"]["result"], 1);
}

TEST_F(ZQCameraTestViewControllerTest, APhotoThatAnotherOperationTakesOverLeavesNoBusyMark)
{
    // A photo waits for its focus cycle when another operation arrives: that one is the operation
    // under way from then on, and the photo is never taken nor answered. A later photo is taken.
    struct Case {
        const char* name;
        int op;
        json data;
        double wait;
        std::vector<int> then; // once the operation has been answered
    } cases[] = {
        {"a serial video", 1016, json{{"cameraTypes", {"main_camera"}}}, 7, {}},
        {"a serial photo", 1017, json{{"cameraTypes", {"main_camera"}}}, 2, {}},
        {"a video", 1011, json::object(), 2, {1007}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StationReplies replies;
        auto screen = openCamera(true);
        advance(1);
        replies.replies.clear();
        // The photo waits for focus, and the other operation is posted before the loop runs. That
        // operation arrives while the photo still waits.
        post(1009, json{{"needFocusing", true}});
        post(c.op, c.data);
        turn();
        advance(c.wait);
        for (int op : c.then) {
            station(op);
            advance(1);
        }
        ASSERT_FALSE(replies.replies.empty());
        // The first reply belongs to the operation that took over. No reply anywhere names the
        // photo.
        EXPECT_EQ(replies.replies.front().payload["data"]["operationId"], c.op) << lastReply(replies);
        for (const auto& reply : replies.replies)
            EXPECT_NE(reply.payload["data"]["operationId"], 1009) << "the photo taken over is not answered";
        EXPECT_FALSE(screen->handleRoboticTaskBusy());
        const std::size_t before = replies.replies.size();
        station(1009);
        // Were the busy mark left set, this photo would go unanswered.
        ASSERT_EQ(replies.replies.size(), before + 1) << "a later photo is taken";
        EXPECT_EQ(replies.replies.back().payload["data"]["operationId"], 1009);
        EXPECT_EQ(replies.replies.back().payload["data"]["result"], 1);
        nav->popToViewController(check.get(), false);
        turn();
    }
}

TEST_F(ZQCameraTestViewControllerTest, AVideoStartsAfterFocusingAndStopsWith1007)
{
    StationReplies replies;
    auto screen = openCamera(true);
    advance(1);
    replies.replies.clear();
    station(1007);
    ASSERT_EQ(replies.replies.size(), 1u);
    // 1007 with no recording is answered at once, with this message.
    EXPECT_EQ(replies.replies[0].payload["data"]["msg"], "[user]is not recording");
    station(1013);
    advance(1);
    // A focus request, 1013, gets no reply.
    EXPECT_EQ(replies.replies.size(), 1u) << "1013 is not answered";

    station(1011);
    // 1011 is answered when the video file opens, after the focus cycle and the first frame. So it
    // takes 0.5 s, not a single turn.
    advance(0.5); // the focus cycle, then the first frame opens the file
    ASSERT_EQ(replies.replies.size(), 2u);
    EXPECT_EQ(replies.replies[1].payload["data"], (json{{"result", 1}, {"operationId", 1011}}));
    advance(3);
    // Three seconds of recording show 3 on the screen and "03" on the label.
    EXPECT_EQ(screen->videoDuration(), 3);
    EXPECT_EQ(screen->videoDurationLabel()->text(), "03");
    station(1011);
    ASSERT_EQ(replies.replies.size(), 3u);
    // A second 1011 while recording is refused with the "[user]recording" message.
    EXPECT_EQ(replies.replies[2].payload["data"]["msg"], "[user]recording");
    station(1007);
    ASSERT_EQ(replies.replies.size(), 4u);
    const auto& done = replies.replies[3].payload["data"];
    EXPECT_EQ(done["result"], 1);
    EXPECT_EQ(done["operationId"], 1007);
    const auto file = fileOf(done["filePath"]);
    // Bytes 4 to 7 of an MP4 or QuickTime file are its "ftyp" box type, and over 10,000 bytes
    // means frames were written.
    EXPECT_EQ(head(file, 12).substr(4, 4), "ftyp");
    EXPECT_GT(std::filesystem::file_size(file), 10'000u);
    EXPECT_TRUE(screen->videoDurationLabel()->isHidden());
}

TEST_F(ZQCameraTestViewControllerTest, SerialCapturesGoOverTheCamerasAndEndWithOneReply)
{
    struct Case {
        const char* name;
        const char* cameras; // profile
        int op;
        json types;
        std::vector<std::pair<std::string, std::string>> entries; // cameraType, message
        double wait;
    } cases[] = {
        {"video without an ultra-wide", R"([{"position": "back"}, {"position": "front"}])", 1016,
         json{"main_camera", "wide_camera"}, {{"main_camera", ""}, {"wide_camera", "not support [wide_camera]"}}, 6},
        {"photo with a fixed-focus front camera", R"([{"position": "back"}, {"position": "front"}])", 1017,
         json{"front_camera"}, {{"front_camera", ""}}, 1.5},
        {"empty list", R"([{"position": "back"}])", 1016, json::array(), {{"main_camera", "1016 cameraTypes is null"}}, 0},
        {"not a list", R"([{"position": "back"}])", 1017, json("front_camera"),
         {{"main_camera", "1017 cameraTypes is null"}}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        applyHandset(json{{"cameras", json::parse(c.cameras)}});
        StationReplies replies;
        auto screen = openCamera(true);
        advance(1);
        replies.replies.clear();
        station(c.op, json{{"cameraTypes", c.types}});
        advance(c.wait);
        // A serial run gets a single reply. It holds a results array, one entry per requested
        // camera, and no overall result field.
        ASSERT_EQ(replies.replies.size(), 1u);
        const auto& data = replies.replies[0].payload["data"];
        EXPECT_EQ(data["operationId"], c.op);
        EXPECT_FALSE(data.contains("result"));
        ASSERT_EQ(data["results"].size(), c.entries.size()) << data.dump();
        for (std::size_t i = 0; i < c.entries.size(); ++i) {
            const auto& entry = data["results"][i];
            EXPECT_EQ(entry["cameraType"], c.entries[i].first);
            EXPECT_EQ(entry["message"], c.entries[i].second);
            if (c.entries[i].second.empty()) {
                const std::string url = entry["filePath"];
                EXPECT_NE(url.find("/RoboticFile/" + c.entries[i].first + "_"), std::string::npos) << url;
                EXPECT_TRUE(std::filesystem::exists(fileOf(url)));
            } else {
                // A failed entry carries an empty filePath, not a missing one.
                EXPECT_EQ(entry["filePath"], "");
            }
        }
        if (std::string(c.name) == "video without an ultra-wide") {
            EXPECT_TRUE(data["results"][1]["systemCameraType"] == "default" ||
                        data["results"][1]["systemCameraType"] == "AVCaptureDeviceTypeBuiltInUltraWideCamera");
        }
        // After the run the wide-angle camera is current again, so later photos use the main
        // camera.
        EXPECT_EQ(screen->currentCamera(), screen->wideAngelCamera()) << "the wide-angle camera is current again";
        EXPECT_EQ(screen->operationId(), 0);
        advance(10);
        EXPECT_EQ(replies.replies.size(), 1u);
        nav->popToViewController(check.get(), false);
        turn();
    }
}

TEST_F(ZQCameraTestViewControllerTest, ATelephotoThatNeverFocusesEndsItsRunInTimeAndLeavesNothingToTheNext)
{
    // A wide-angle camera without continuous auto focus (so leaving the screen cannot set it) and a
    // telephoto camera whose focus keeps searching.
    applyHandset(json{{"cameras", json::parse(R"([{"position": "back", "focusModes": [0, 1]},
                                                  {"position": "back", "kind": "telephoto", "focusCycle": "never"},
                                                  {"position": "front"}])")}});
    StationReplies replies;
    auto screen = openCamera(true);
    ASSERT_TRUE(screen->telephotoCamera());
    advance(1);
    replies.replies.clear();
    // The main camera records its clip, then the telephoto camera searches for focus until the
    // time-out.
    station(1016, json{{"cameraTypes", {"main_camera", "tele_camera"}}});
    // The main camera's focus cycle and clip, then at most the time-out for the telephoto camera.
    double waited = 0;
    // Polls in 0.1 s steps for up to 20 s, so a missing answer fails on the count below rather
    // than hanging.
    while (replies.replies.empty() && waited < 20) {
        advance(0.1);
        waited += 0.1;
    }
    ASSERT_EQ(replies.replies.size(), 1u) << "the run is answered";
    // The bound is 0.4 s of main-camera focus, the 5 s clip, the 7 s focus time-out for the
    // telephoto camera, and 0.5 s of slack.
    EXPECT_LE(waited, 0.4 + 5 + 7 + 0.5);
    auto data = replies.replies[0].payload["data"];
    EXPECT_EQ(data["operationId"], 1016);
    ASSERT_EQ(data["results"].size(), 2u) << data.dump();
    EXPECT_EQ(data["results"][0]["cameraType"], "main_camera");
    EXPECT_EQ(data["results"][0]["message"], "");
    EXPECT_EQ(data["results"][1]["cameraType"], "tele_camera");
    EXPECT_EQ(data["results"][1]["message"], "focus timeout");
    EXPECT_EQ(data["results"][1]["filePath"], "");
    EXPECT_EQ(screen->currentCamera(), screen->wideAngelCamera());
    EXPECT_EQ(screen->operationId(), 0);

    // The station asks for one clip at once: one clip it gets.
    station(1016, json{{"cameraTypes", {"main_camera"}}});
    // Seven seconds are enough for the main camera's focus and 5 s clip, if nothing of the
    // previous run is still under way.
    advance(7);
    ASSERT_EQ(replies.replies.size(), 2u);
    data = replies.replies[1].payload["data"];
    ASSERT_EQ(data["results"].size(), 1u) << data.dump();
    EXPECT_EQ(data["results"][0]["cameraType"], "main_camera");
    ASSERT_EQ(data["results"][0]["message"], "") << "the camera left behind must not hold the capture back";
    EXPECT_TRUE(std::filesystem::exists(fileOf(data["results"][0]["filePath"])));
}

TEST_F(ZQCameraTestViewControllerTest, ASerialRunStartsAfreshWhenTheStationAsksAgainMidRun)
{
    applyHandset(json{{"cameras", json::parse(R"([{"position": "back"},
                                                  {"position": "back", "kind": "telephoto", "focusCycle": "never"}])")}});
    StationReplies replies;
    auto screen = openCamera(true);
    advance(1);
    replies.replies.clear();
    station(1016, json{{"cameraTypes", {"main_camera", "tele_camera"}}});
    // After 6 s the main clip is done and the telephoto camera is current, still searching, so the
    // first run is unanswered.
    advance(6); // the main camera's clip is done; the telephoto camera searches for its focus
    ASSERT_TRUE(replies.replies.empty());
    EXPECT_EQ(screen->currentCamera(), screen->telephotoCamera());
    // The station gives up on that run and asks for one clip.
    station(1016, json{{"cameraTypes", {"main_camera"}}});
    advance(7);
    ASSERT_EQ(replies.replies.size(), 1u);
    const auto& data = replies.replies[0].payload["data"];
    ASSERT_EQ(data["results"].size(), 1u) << data.dump();
    EXPECT_EQ(data["results"][0]["cameraType"], "main_camera");
    EXPECT_EQ(data["results"][0]["message"], "");
    advance(10);
    EXPECT_EQ(replies.replies.size(), 1u);
}

TEST_F(ZQCameraTestViewControllerTest, LeavingTheScreenSendsNoSecondAnswer)
{
    // Wide-angle cameras without continuous auto focus: leaving the screen cannot set it, and says so
    // to an operation still waiting for its answer. The front camera has a fixed focus: leaving cannot
    // set it either, and a serial step takes its capture 1 s after the switch to it.
    const char* noContinuous = R"([{"position": "back", "focusModes": [0, 1]}])";
    const char* fixedFocus = R"([{"position": "back", "focusModes": [0]}])";
    const char* neverFocuses = R"([{"position": "back", "focusModes": [0, 1], "focusCycle": "never"}])";
    const char* withFront = R"([{"position": "back"}, {"position": "front"}])";
    const json front{{"cameraTypes", {"front_camera"}}};
    const auto videos = host::AppEnvironment::current().container().caches() / "videoFolder";
    struct Case {
        const char* name;
        const char* cameras;
        std::vector<std::pair<int, json>> ops; // sent together
        // The fields: the delay before leaving, the replies expected by then, the one answer
        // expected from leaving, the clips left in the video folder, and a log line that proves
        // the case hit its intended timing.
        double leaveAfter;     // the screen leaves this long after the operations
        std::size_t answered;  // before it leaves
        const char* onLeaving; // the one answer leaving gives, if any: its "msg", or a serial run's last message
        std::size_t clips;     // recordings kept
        const char* logged = nullptr;
    } cases[] = {
        {"a photo taken at once", noContinuous, {{1009, json::object()}}, 0.5, 1, nullptr, 0},
        {"a serial run", noContinuous, {{1016, json{{"cameraTypes", {"main_camera"}}}}}, 6, 1, nullptr, 1},
        {"a stop without a recording", noContinuous, {{1007, json::object()}}, 0, 1, nullptr, 0},
        {"a focus", noContinuous, {{1013, json::object()}}, 1, 0, nullptr, 0},
        {"a focus on a camera without auto focus", fixedFocus, {{1013, json::object()}}, 1, 0, nullptr, 0},
        {"an operation the screen does not know", noContinuous, {{1099, json::object()}}, 0.5, 0, nullptr, 0},
        {"a second photo while the first is taken", noContinuous, {{1009, json::object()}, {1009, json::object()}}, 0.5, 1, nullptr, 0},
        {"a video refused on a camera without auto focus", fixedFocus, {{1011, json::object()}}, 0.5, 1, nullptr, 0},
        {"a video waiting for its focus", neverFocuses, {{1011, json::object()}}, 1, 0, "[user]not support focus", 0},
        {"a serial photo just before its capture", withFront, {{1017, front}}, 0.9, 0, "not support focus", 0},
        // The capture and the leaving fall due at the same instant, the capture first: the still is
        // asked for, and comes back after the run has been answered.
        {"a serial photo whose still is being taken", withFront, {{1017, front}}, 1, 0, "not support focus", 0,
         "a still of an earlier serial run is dropped"},
        {"a serial clip just before it starts", withFront, {{1016, front}}, 0.9, 0, "not support focus", 0},
        {"a serial clip while it records", withFront, {{1016, front}}, 3, 0, "not support focus", 0,
         "a serial run that has ended drops the recording under way"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        applyHandset(json{{"cameras", json::parse(c.cameras)}});
        testsupport::LogCapture logs;
        StationReplies replies;
        auto screen = openCamera(true);
        advance(1);
        replies.replies.clear();
        // Clips already in the video folder are counted first, so only this case's recordings are
        // compared.
        const std::size_t clips = filesIn(videos);
        for (const auto& [op, data] : c.ops)
            post(op, data);
        turn();
        // The leaving is a task of the main queue, due after what the operations scheduled for the
        // same instant; the screen goes as the quality check takes it away, animated, so the camera
        // runs on until the animation is over.
        std::size_t answered = 0;
        // The pop is queued on the main queue at leaveAfter, behind what the operations queued for
        // the same instant. The reply count taken just before it is what the case calls answered.
        host::DispatchQueue::main().after(host::Seconds(c.leaveAfter), [&] {
            answered = replies.replies.size();
            nav->popToViewController(check.get(), true);
        });
        advance(c.leaveAfter);
        turn();
        EXPECT_EQ(answered, c.answered) << lastReply(replies);
        // Ten seconds cover any focus time-out or capture still pending, so a second, late answer
        // would show up here.
        advance(10);
        EXPECT_EQ(replies.replies.size(), answered + (c.onLeaving ? 1 : 0)) << lastReply(replies);
        // The contents are checked only when exactly one answer came on leaving; a wrong count is
        // already reported above.
        if (c.onLeaving && replies.replies.size() == answered + 1) {
            const auto& data = replies.replies.back().payload["data"];
            EXPECT_EQ(data["operationId"], c.ops.back().first);
            // A serial run reports on leaving through its last results entry, and every entry is
            // for the front camera. A plain operation reports through result 2 and msg.
            if (data.contains("results")) {
                ASSERT_FALSE(data["results"].empty()) << data.dump();
                EXPECT_EQ(data["results"].back()["message"], c.onLeaving) << data.dump();
                for (const auto& entry : data["results"])
                    EXPECT_EQ(entry["cameraType"], "front_camera") << data.dump();
            } else {
                EXPECT_EQ(data["result"], 2);
                EXPECT_EQ(data["msg"], c.onLeaving);
            }
        }
        if (c.logged) {
            EXPECT_TRUE(logs.contains(c.logged)) << "the case is not the one it names";
        }
        EXPECT_FALSE(screen->videoOutput()->isRecording()) << "no clip is left recording";
        // Only the serial clip that finished before leaving is kept. A clip under way when the
        // screen leaves is dropped.
        EXPECT_EQ(filesIn(videos), clips + c.clips);
        // Leaving makes the wide-angle camera current again, whichever camera the operation had
        // switched to.
        EXPECT_EQ(screen->currentCamera(), screen->wideAngelCamera());
    }
}

TEST_F(ZQCameraTestViewControllerTest, ASerialRunGetsNothingOfWhatTheOperationBeforeItLeftUnderWay)
{
    const auto videos = host::AppEnvironment::current().container().caches() / "videoFolder";
    struct Case {
        const char* name;
        int firstOp; // under way when the serial run arrives
        json firstData;
        double after;
        int op;
        double earliest; // the run's clip takes its 5 s
    } cases[] = {
        {"a clip of a serial run records", 1016, json{{"cameraTypes", {"main_camera"}}}, 2, 1016, 5},
        {"a clip waits for the switch to the front camera", 1016, json{{"cameraTypes", {"front_camera"}}}, 0.5, 1016, 5},
        {"a photo waits for the switch to the front camera", 1017, json{{"cameraTypes", {"front_camera"}}}, 0.5, 1017, 0},
        {"a video of 1011 records", 1011, json::object(), 2, 1016, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        applyHandset(json{{"cameras", json::parse(R"([{"position": "back"}, {"position": "front"}])")}});
        StationReplies replies;
        auto screen = openCamera(true);
        advance(1);
        replies.replies.clear();
        const std::size_t clips = filesIn(videos);
        station(c.firstOp, c.firstData);
        advance(c.after);
        // The reply count is taken after the first operation had its time. A 1011 has already been
        // answered by then, and the serial run's reply must come next.
        const std::size_t before = replies.replies.size(); // 1011 has been answered at its start
        station(c.op, json{{"cameraTypes", {"main_camera"}}});
        if (c.earliest > 0) {
            // While the run's 5 s clip records, no reply may come, neither for the run nor from
            // the earlier operation.
            advance(c.earliest);
            EXPECT_EQ(replies.replies.size(), before) << "not before the clip has its 5 s: " << lastReply(replies);
        }
        advance(3);
        EXPECT_EQ(replies.replies.size(), before + 1);
        if (replies.replies.size() > before) {
            const auto& data = replies.replies[before].payload["data"];
            EXPECT_EQ(data["operationId"], c.op);
            EXPECT_EQ(data["results"].size(), 1u) << data.dump();
            EXPECT_EQ(data["results"][0]["cameraType"], "main_camera");
            EXPECT_EQ(data["results"][0]["message"], "") << data.dump();
            const std::string url = data["results"][0].value("filePath", "");
            EXPECT_TRUE(!url.empty() && std::filesystem::exists(fileOf(url))) << url;
        }
        // Nothing of the earlier operation acts later, and no recording of it is left behind.
        advance(10);
        EXPECT_EQ(replies.replies.size(), before + 1) << lastReply(replies);
        EXPECT_FALSE(screen->videoOutput()->isRecording());
        // Only a 1016 run leaves one new file in the video folder. A 1017 photo goes elsewhere,
        // and the interrupted first operation must leave no clip.
        EXPECT_EQ(filesIn(videos), clips + (c.op == 1016 ? 1 : 0));
        nav->popToViewController(check.get(), false);
        turn();
    }
}

} // namespace
