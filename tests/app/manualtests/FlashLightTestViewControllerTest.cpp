// The torch judged from the rear camera's frames: the reference of ten frames, the torch switched on,
// a gain of more than 10 passes, no gain by the sixth torch frame fails.
#include "ManualTestSupport.h"

#include "app/manualtests/FlashLightTestViewController.h"
#include "host/media/SampleBuffer.h"

using namespace manualtest;
using nlohmann::json;

namespace {

constexpr std::int64_t kFlashBrightnessId = 0x200000;

// A 640 x 480 frame of one grey, with `brighter` pixels one step lighter.
host::media::SampleBufferPtr greyFrame(int grey, int brighter = 0)
{
    auto frame = std::make_shared<host::media::SampleBuffer>(640, 480, 0, 0);
    std::uint8_t* p = frame->mutableBaseAddress();
    for (int i = 0; i < 640 * 480; ++i) {
        const std::uint8_t v = static_cast<std::uint8_t>(i < brighter ? grey + 1 : grey);
        p[i * 4] = p[i * 4 + 1] = p[i * 4 + 2] = v;
        p[i * 4 + 3] = 255;
    }
    return frame;
}

class FlashLightTestViewControllerTest : public ManualTestBench {
protected:
    std::shared_ptr<FlashLightTestViewController> openScreen()
    {
        auto screen = open<FlashLightTestViewController>("FlashLightTestViewController", "FlashLightManual",
                                                         kFlashBrightnessId);
        turn();
        // Frames of the test's own from here: the session's camera stays out of it.
        screen->session()->stopRunning();
        return screen;
    }
    void feed(FlashLightTestViewController& screen, const host::media::SampleBufferPtr& frame, int times = 1)
    {
        auto output = host::media::CaptureVideoDataOutput::create();
        for (int i = 0; i < times; ++i)
            screen.captureOutputDidOutputSampleBuffer(*output, frame, nullptr);
    }
};

TEST_F(FlashLightTestViewControllerTest, AGainOfMoreThan10WithinSixTorchFramesPasses)
{
    struct Case {
        const char* name;
        int brighterPixels;  // in the frames after the torch went on, one step above 109
        std::pair<std::int32_t, std::int64_t> stored;
    } cases[] = {
        // Reference 99 (ten frames of grey 99); 109 is a gain of exactly 10.
        {"gain 10", 0, {2, 2}},
        // 3,072 of 307,200 pixels one step lighter: 109.01.
        {"gain 10.01", 3072, {1, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto screen = openScreen();
        feed(*screen, greyFrame(200), 9); // the first nine frames after loading are not measured
        feed(*screen, greyFrame(99), 9);
        EXPECT_FALSE(screen->isTorchOn());
        feed(*screen, greyFrame(99)); // the tenth: the reference, the torch on, torch frame 0
        EXPECT_EQ(screen->maskBright(), 99);
        EXPECT_TRUE(screen->isTorchOn());
        EXPECT_TRUE(host::device::Handset::current().isTorchOn());
        turn();
        EXPECT_EQ(screen->hintLabel()->text(), "闪光灯已打开，正在检测");
        feed(*screen, greyFrame(109, c.brighterPixels), 5); // torch frames 1 to 5
        EXPECT_EQ(screen->isDetected(), c.brighterPixels > 0);
        feed(*screen, greyFrame(109)); // torch frame 6
        EXPECT_TRUE(screen->isDetected());
        turn();
        EXPECT_EQ(stored("FlashLightManual"), c.stored);
        advance(2);
        EXPECT_FALSE(host::device::Handset::current().isTorchOn()) << "off when the screen has gone";
    }
}

TEST_F(FlashLightTestViewControllerTest, TheCameraSeesTheTorchUnlessItIsDead)
{
    struct Case {
        bool dead;
        std::pair<std::int32_t, std::int64_t> stored;
    } cases[] = {{false, {1, 1}}, {true, {2, 2}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dead ? "dead torch" : "torch");
        applyHandset(json{{"cameras", json::array({json{{"position", "back"}, {"torch", true}, {"flash", true},
                                                        {"torchDead", c.dead}}})}});
        auto screen = open<FlashLightTestViewController>("FlashLightTestViewController", "FlashLightManual",
                                                         kFlashBrightnessId);
        // 15 frames a second: 19 frames to the reference, then up to six torch frames.
        advance(2);
        EXPECT_TRUE(screen->isDetected());
        turn();
        EXPECT_EQ(stored("FlashLightManual"), c.stored);
        advance(2);
    }
}

} // namespace

namespace {

TEST_F(FlashLightTestViewControllerTest, ThePageAsksForASurfaceCloseBy)
{
    auto screen = openScreen();
    EXPECT_EQ(screen->navTitleLabel()->text(), "闪光灯");
    EXPECT_EQ(screen->hintLabel()->text(), "请将手机摄像头靠近桌面或墙面");
    expectTestPagePicture(*screen, "FlashLightTestViewController");
}

} // namespace
