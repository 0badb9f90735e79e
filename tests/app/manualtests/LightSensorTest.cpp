// The light sensor judged from the front camera's metered brightness, and from the screen brightness on
// a phone without a front camera.
#include "ManualTestSupport.h"

#include "app/manualtests/ZQLightSensorViewController.h"
#include "host/media/SampleBuffer.h"

using namespace manualtest;
using nlohmann::json;

namespace {

// The item id the screen is opened with, and the id the station announcement must carry.
constexpr std::int64_t kLightId = 4;

// The payload the screen sends once when it opens in station mode: result 3 together with the item
// id.
json announcement() { return {{"type", 5}, {"data", {{"result", 3}, {"itemId", kLightId}}}}; }
// The payload that answers a station operation: the result the screen reports and the operation id
// echoed back.
json lightReply(int result, int operationId) { return {{"type", 6}, {"data", {{"result", result}, {"operationId", operationId}}}}; }

// A 4 x 4 frame that carries the given brightness value, so a test can hand the screen exactly the
// metering it wants.
host::media::SampleBufferPtr frameMetering(double brightnessValue)
{
    return std::make_shared<host::media::SampleBuffer>(4, 4, 0, brightnessValue);
}

class LightSensorTest : public ManualTestBench {
protected:
    host::device::Handset& phone() { return host::device::Handset::current(); }
    // With station set, open() gives the screen robot data, so it reports to the station rather
    // than to the delegate.
    std::shared_ptr<ZQLightSensorViewController> openScreen(bool station = false)
    {
        return open<ZQLightSensorViewController>("ZQLightSensorViewController", "LightSensorStatus", kLightId, station);
    }
    // Calls the screen's capture callback directly with a new output object and no connection, as
    // the camera session would for one frame.
    void feed(ZQLightSensorViewController& screen, double brightnessValue)
    {
        auto output = host::media::CaptureVideoDataOutput::create();
        screen.captureOutputDidOutputSampleBuffer(*output, frameMetering(brightnessValue), nullptr);
    }
    // Waits out the screen's own timers, returns to the quality-check screen without animation,
    // then clears the recorded verdicts so the next case starts with none.
    void closeScreen()
    {
        advance(2);
        nav->popToViewController(check.get(), false);
        advance(1);
        delegate->codes.clear();
    }
    // A fresh result for the next case.
    void forget()
    {
        // Both the data manager's result and the saved integer are cleared. Without this, a pass
        // from the previous case would still read as (1, 1).
        DataManager::sharedInstance().clearAppCodeResultWithKeys({"LightSensorStatus"});
        Util::enSaveForKeyWithIntValue("LightSensorStatus", 0);
    }
    // Leaves the handset with one back camera, which sends the screen to its screen-brightness
    // path and sets its camera error.
    void noFrontCamera()
    {
        applyHandset({{"cameras", json::array({json{{"position", "back"}, {"torch", true}, {"flash", true}}})}});
    }
};

// The first frame after the session stops becomes the reference, and a later frame passes only
// when it differs from it by more than 0.3, in either direction. Traced: 1.0 then 0.69 differs by
// 0.31 and passes, while 1.0 then 0.71 differs by 0.29 and fails.
TEST_F(LightSensorTest, TheFirstFrameIsTheReferenceAndAMoveOfMoreThanPointThreePasses)
{
    struct Case {
        const char* name;
        double first, later;
        bool passes;
    } cases[] = {
        {"0.29 darker", 1.0, 0.71, false},
        {"0.31 darker", 1.0, 0.69, true},
        {"0.29 brighter", 1.0, 1.29, false},
        {"0.31 brighter", 1.0, 1.31, true},
        // A first frame that meters -1 (the value the reference starts at) is still the reference.
        {"a dark room's first frame", -1.0, -1.2, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        forget();
        auto screen = openScreen();
        turn();
        screen->session()->stopRunning(); // only the test's frames from here
        feed(*screen, c.first);
        // The reference is kept as a float, so the expectation casts the same way before it
        // compares.
        EXPECT_DOUBLE_EQ(screen->brightnessValue(), static_cast<float>(c.first));
        feed(*screen, c.later);
        EXPECT_EQ(screen->hasTestPassViaRobot(), c.passes);
        turn();
        // A pass stores (1, 1). A miss leaves the (0, 0) that forget() set.
        EXPECT_EQ(stored("LightSensorStatus"), c.passes ? std::make_pair(1, std::int64_t{1}) : std::make_pair(0, std::int64_t{0}));
        closeScreen();
    }
}

TEST_F(LightSensorTest, AHandOverTheTopPassesThroughTheFrontCamera)
{
    auto screen = openScreen();
    EXPECT_EQ(screen->navTitleLabel()->text(), "光线感应器");
    EXPECT_EQ(screen->hintLabel()->text(), "请用手遮挡手机上方，\n系统会自动判断结果！\n如果操作无反应，请点击'异常'");
    EXPECT_FALSE(screen->normalButton());
    EXPECT_FALSE(screen->isCameraError());
    expectTestPagePicture(*screen, "lightsensor");
    advance(1);
    // After one second the session's own frames have replaced the -1 the reference starts at.
    EXPECT_NE(screen->brightnessValue(), -1.0) << "the front camera's frames are metered";
    EXPECT_EQ(stored("LightSensorStatus").first, 0) << "the room's light alone changes nothing";
    phone().setHandOverTop(true);
    EXPECT_TRUE(phone().handOverTop());
    EXPECT_DOUBLE_EQ(phone().capture().sceneLight(host::device::CameraPosition::Front), -4.0);
    // A fifth of a second of dark frames is enough for the result to be stored.
    advance(0.2);
    EXPECT_EQ(stored("LightSensorStatus"), std::make_pair(1, std::int64_t{1}));
    phone().setHandOverTop(true);
    EXPECT_DOUBLE_EQ(phone().capture().sceneLight(host::device::CameraPosition::Front), -4.0) << "covering twice darkens once";
    phone().setHandOverTop(false);
    EXPECT_DOUBLE_EQ(phone().capture().sceneLight(host::device::CameraPosition::Front), 0.0);
    // Two seconds let the screen send its single verdict and close, and closing stops its capture
    // session.
    advance(2);
    EXPECT_EQ(delegate->codes, (std::vector<TestResultCode>{1}));
    EXPECT_FALSE(screen->session()->isRunning()) << "the camera stops with the screen";
}

// In station mode the screen still judges the frames (hasTestPassViaRobot), but it reports only
// when operation 1015 arrives. It sends 1 if a hand covered the camera and 2 if not, and stores
// the result with 3 as its second value.
TEST_F(LightSensorTest, InStationModeTheOperationDecides)
{
    struct Case {
        const char* name;
        bool cover;
        int result;
    };
    for (const Case& c : {Case{"covered", true, 1}, Case{"never covered", false, 2}}) {
        SCOPED_TRACE(c.name);
        forget();
        StationReplies replies;
        auto screen = openScreen(true);
        turn();
        // Opening sends exactly one reply, the announcement, before any operation arrives.
        ASSERT_EQ(replies.replies.size(), 1u);
        EXPECT_EQ(replies.replies[0].payload, announcement());
        advance(0.5);
        if (c.cover)
            phone().setHandOverTop(true);
        // One second of frames, covered or not, passes before the hand is taken away.
        advance(1);
        phone().setHandOverTop(false);
        EXPECT_EQ(screen->hasTestPassViaRobot(), c.cover);
        EXPECT_TRUE(delegate->codes.empty()) << "no verdict of its own in station mode";
        operation(1015);
        ASSERT_EQ(replies.replies.size(), 2u);
        EXPECT_EQ(replies.replies[1].payload, lightReply(c.result, 1015));
        EXPECT_EQ(stored("LightSensorStatus"), std::make_pair(c.result, std::int64_t{3}));
        closeScreen();
    }
}

// Without a front camera, the change in screen brightness decides: from 0.5, a rise of 0.04 fails
// and a rise of 0.06 passes. On leaving, the screen ramps the brightness back to the 0.5 it saw
// when it opened.
TEST_F(LightSensorTest, WithoutAFrontCameraTheScreenBrightnessDecidesAndIsPutBack)
{
    noFrontCamera();
    struct Case {
        const char* name;
        double change;
        bool passes;
    } cases[] = {{"0.04", 0.04, false}, {"0.06", 0.06, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        forget();
        phone().setBrightness(0.5);
        auto screen = openScreen();
        turn();
        EXPECT_TRUE(screen->isCameraError());
        ASSERT_TRUE(screen->normalButton()) << "the person may answer";
        EXPECT_EQ(screen->hintLabel()->text(), "请用光源照射光线感应器，\n系统会自动判断结果！\n如果操作无反应，请点击'异常'");
        if (c.passes)
            expectTestPagePicture(*screen, "lightsensor-fallback");
        // The brightness seen at opening is kept both as the value to compare against and as the
        // value to restore.
        EXPECT_DOUBLE_EQ(screen->lastScreenBrightness(), 0.5);
        advance(1);
        // A light on the sensor: the system's automatic brightness moves the screen.
        phone().setBrightness(0.5 + c.change);
        // 0.35 s after the change is enough for the screen to store a pass.
        advance(0.35);
        EXPECT_EQ(stored("LightSensorStatus"), c.passes ? std::make_pair(1, std::int64_t{1}) : std::make_pair(0, std::int64_t{0}));
        if (!c.passes) {
            // The operator answers; leaving ramps the brightness back.
            ASSERT_TRUE(host::ui::testing::tap(*screen->button()));
            turn();
            EXPECT_EQ(stored("LightSensorStatus"), std::make_pair(2, std::int64_t{2}));
        }
        advance(2);
        EXPECT_EQ(top(), check.get()) << "the screen has ended";
        // The ramp moves in steps, so the final value only has to come within about 0.01 of 0.5.
        EXPECT_NEAR(phone().brightness(), 0.5, 0.0101) << "ramped back to where it was";
        delegate->codes.clear();
    }
}

// A station gets the same brightness judgement. 0.3 to 0.4 is a change of 0.1, above the 0.06 that
// passes, so operation 1015 is answered with 1.
TEST_F(LightSensorTest, AStationWithoutAFrontCameraGetsTheScreenBrightness)
{
    noFrontCamera();
    phone().setBrightness(0.3);
    StationReplies replies;
    auto screen = openScreen(true);
    turn();
    phone().setBrightness(0.4);
    advance(0.5);
    EXPECT_TRUE(screen->hasTestPassViaRobot());
    EXPECT_TRUE(delegate->codes.empty());
    operation(1015);
    ASSERT_EQ(replies.replies.size(), 2u);
    EXPECT_EQ(replies.replies[1].payload, lightReply(1, 1015));
    EXPECT_EQ(stored("LightSensorStatus"), std::make_pair(1, std::int64_t{3}));
}

} // namespace
