// The camera capture layer on the simulated handset: discovery from the profiles, frames and their
// brightness on the environment clock, stills, movies that decode, focus, zoom and the lens faults.
#include "host/device/Handset.h"
#include "host/foundation/AppEnvironment.h"
#include "host/foundation/DispatchQueue.h"
#include "host/graphics/Barcode.h"
#include "host/graphics/ImageCodec.h"
#include "host/graphics/QRCode.h"
#include "host/media/CaptureDevice.h"
#include "host/media/CaptureDeviceInput.h"
#include "host/media/CaptureMetadataOutput.h"
#include "host/media/CaptureMovieFileOutput.h"
#include "host/media/CaptureSession.h"
#include "host/media/CaptureStillImageOutput.h"
#include "host/media/CaptureVideoDataOutput.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <atomic>
#include <cmath>
#include <mutex>

namespace {

using namespace host::media;
using host::device::CameraPosition;
using host::device::Handset;
using nlohmann::json;

// Mean luminance (0..255) and a sharpness measure (mean absolute difference of horizontal neighbours).
struct PictureStats {
    // Mean luma over all width*height pixels.
    double luminance = 0;
    // Mean absolute luma change between each pixel and its left neighbour. Blur lowers it.
    double sharpness = 0;
};
// Reads 4 bytes per pixel in B, G, R, A order, with rows stride bytes apart, so any padding past
// width*4 is skipped. Luma uses the weights 0.299 R + 0.587 G + 0.114 B. For example, a white
// pixel gives 255 and a pure red one gives 76.245. Alpha is ignored.
PictureStats stats(const std::uint8_t* bgra, int width, int height, int stride)
{
    PictureStats s;
    double lum = 0, diff = 0;
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = bgra + static_cast<std::size_t>(y) * stride;
        for (int x = 0; x < width; ++x) {
            // Byte offsets +2, +1 and +0 are red, green and blue.
            double l = 0.299 * row[x * 4 + 2] + 0.587 * row[x * 4 + 1] + 0.114 * row[x * 4];
            lum += l;
            if (x > 0) {
                // The left neighbour's R, G and B sit 2, 3 and 4 bytes back. Its luma is
                // recomputed rather than carried over from the previous step.
                double prev = 0.299 * row[x * 4 - 2] + 0.587 * row[x * 4 - 3] + 0.114 * row[x * 4 - 4];
                diff += std::abs(l - prev);
            }
        }
    }
    // The luminance divides by every pixel. Sharpness divides by the neighbour pairs only, for
    // example 639 * 480 = 306,720 pairs in a 640x480 frame.
    s.luminance = lum / (static_cast<double>(width) * height);
    s.sharpness = diff / (static_cast<double>(width - 1) * height);
    return s;
}

// Frame delegate that keeps every buffer and whether it arrived off the main queue. Delivery runs
// on the rig's serial queue while the test reads on the main thread, so both vectors are filled
// under the mutex.
class FrameCollector : public CaptureVideoDataOutputSampleBufferDelegate {
public:
    void captureOutputDidOutputSampleBuffer(CaptureVideoDataOutput&, const SampleBufferPtr& buffer,
                                            const CaptureConnectionPtr&) override
    {
        std::lock_guard lock(mutex);
        frames.push_back(buffer);
        // True when the callback did not run on the main queue.
        onCaptureThread.push_back(!host::DispatchQueue::main().isCurrent());
    }
    // Returns a copy taken under the lock, so the test can inspect the frames while delivery goes
    // on.
    std::vector<SampleBufferPtr> taken()
    {
        std::lock_guard lock(mutex);
        return frames;
    }
    std::mutex mutex;
    std::vector<SampleBufferPtr> frames;
    std::vector<bool> onCaptureThread;
};

class CaptureTest : public ::testing::Test {
protected:
    // Patches the current handset and fails with the handset's reason if the patch is refused.
    void apply(const json& patch)
    {
        auto applied = Handset::current().apply(patch);
        ASSERT_TRUE(applied.ok()) << applied.error().reason;
    }
    // Installs the named profile file from the directory given by INSPECTION_PROFILES_DIR,
    // replacing the handset's cameras and other facts.
    void useProfile(const char* name)
    {
        auto installed = Handset::installProfile(std::filesystem::path(INSPECTION_PROFILES_DIR) / name);
        ASSERT_TRUE(installed.ok()) << installed.error().reason;
    }
    // A running session on the camera with a frame output delivering to a serial queue.
    struct Rig {
        CaptureSessionPtr session;
        std::shared_ptr<CaptureVideoDataOutput> output;
        std::shared_ptr<FrameCollector> collector = std::make_shared<FrameCollector>();
        std::shared_ptr<host::DispatchQueue> queue = host::DispatchQueue::createSerial("frames");
    };
    // Wires the preset, the input, the output and the delegate before startRunning, so frames
    // start only once everything is in place. If the input cannot be created, the failure is
    // recorded and the session is still built, without a camera. The default 640x480 preset is the
    // size the frame tests measure.
    Rig frameRig(const CaptureDevicePtr& device, CaptureSessionPreset preset = CaptureSessionPreset::Preset640x480)
    {
        Rig rig;
        rig.session = CaptureSession::create();
        rig.session->setSessionPreset(preset);
        auto input = CaptureDeviceInput::create(device);
        EXPECT_TRUE(input.ok());
        if (input.ok())
            rig.session->addInput(input.value());
        rig.output = CaptureVideoDataOutput::create();
        rig.session->addOutput(rig.output);
        // Frames are delivered on rig.queue, not on the main queue.
        rig.output->setSampleBufferDelegate(rig.collector, rig.queue);
        rig.session->startRunning();
        return rig;
    }
    host::ScopedAppEnvironment env;
};

TEST_F(CaptureTest, DiscoveryFollowsEachProfile)
{
    // Each profile gives the video device type names in profile order, plus whether an ultra-wide,
    // a telephoto and a front camera exist. The sparse profile has no cameras at all.
    struct Case {
        const char* profile;
        std::vector<std::string> typeNames; // in profile order
        bool ultraWide, telephoto, front;
    } cases[] = {
        {"iphone.json",
         {"AVCaptureDeviceTypeBuiltInWideAngleCamera", "AVCaptureDeviceTypeBuiltInUltraWideCamera",
          "AVCaptureDeviceTypeBuiltInWideAngleCamera"},
         true, false, true},
        {"ipad.json", {"AVCaptureDeviceTypeBuiltInWideAngleCamera", "AVCaptureDeviceTypeBuiltInWideAngleCamera"}, false,
         false, true},
        {"sparse.json", {}, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.profile);
        // Installing the profile replaces the devices left by the previous case.
        useProfile(c.profile);
        auto devices = CaptureDevice::videoDevices();
        ASSERT_EQ(devices.size(), c.typeNames.size());
        for (std::size_t i = 0; i < devices.size(); ++i)
            EXPECT_EQ(devices[i]->deviceTypeName(), c.typeNames[i]);
        // The same objects on every query: screens compare devices by identity.
        EXPECT_EQ(CaptureDevice::videoDevices(), devices);
        // The default device of a type and position exists exactly when the profile lists one.
        EXPECT_EQ(CaptureDevice::defaultDevice(CaptureDeviceType::BuiltInUltraWideCamera, CaptureDevicePosition::Back) !=
                      nullptr,
                  c.ultraWide);
        EXPECT_EQ(CaptureDevice::defaultDevice(CaptureDeviceType::BuiltInTelephotoCamera, CaptureDevicePosition::Back) !=
                      nullptr,
                  c.telephoto);
        auto front = CaptureDevice::deviceWithPosition(CaptureDevicePosition::Front);
        EXPECT_EQ(front != nullptr, c.front);
        // The default video device is the first in the list. An empty list leaves nothing to
        // compare.
        if (!devices.empty()) {
            EXPECT_EQ(CaptureDevice::defaultVideoDevice(), devices.front());
        }
    }
}

TEST_F(CaptureTest, OldCameraEntriesStillLoadWithTheirPositionsKind)
{
    // Entries with a position but no kind, as older profiles wrote them. The kind is then taken
    // from the position.
    apply(json::parse(R"({"cameras": [{"position": "back", "formats": [[640, 480]], "torch": true},
                                       {"position": "front", "formats": [[640, 480]]}]})"));
    auto back = CaptureDevice::deviceWithPosition(CaptureDevicePosition::Back);
    auto front = CaptureDevice::deviceWithPosition(CaptureDevicePosition::Front);
    ASSERT_TRUE(back && front);
    EXPECT_EQ(back->deviceType(), CaptureDeviceType::BuiltInWideAngleCamera);
    EXPECT_TRUE(back->isFocusModeSupported(CaptureFocusMode::AutoFocus));
    // An old front entry is a fixed-focus front camera.
    EXPECT_FALSE(front->isFocusModeSupported(CaptureFocusMode::AutoFocus));
    EXPECT_FALSE(front->isFocusPointOfInterestSupported());
    // An unknown kind refuses the whole patch, and the reason names the offending key path.
    auto bad = Handset::current().apply(R"({"cameras": [{"position": "back", "kind": "fisheye"}]})");
    ASSERT_FALSE(bad.ok());
    EXPECT_NE(bad.error().reason.find("cameras[0].kind"), std::string::npos) << bad.error().reason;
}

TEST_F(CaptureTest, FramesComeAtTheConnectionRateOnTheClockWithTheSceneBrightness)
{
    auto front = CaptureDevice::deviceWithPosition(CaptureDevicePosition::Front);
    ASSERT_TRUE(front);
    auto rig = frameRig(front);
    // A minimum duration of 1/15 s caps delivery at 15 frames per second.
    rig.output->videoConnection()->setVideoMinFrameDuration(MediaTime{1, 15});
    // Runs queued work without moving the clock, so no frame is due yet.
    env.runUntilIdle();
    EXPECT_TRUE(rig.collector->taken().empty()) << "no frame before its time";
    env.advance(host::Seconds(1.0));
    auto frames = rig.collector->taken();
    // One second at 1/15 s a frame gives 15 frames.
    ASSERT_EQ(frames.size(), 15u);
    for (bool onCapture : rig.collector->onCaptureThread)
        EXPECT_TRUE(onCapture);
    EXPECT_EQ(frames[0]->width(), 640);
    EXPECT_EQ(frames[0]->height(), 480);
    // The first and last frames lie 14 intervals apart, 14/15 ≈ 0.933 s.
    EXPECT_NEAR(frames[14]->presentationTime() - frames[0]->presentationTime(), 14.0 / 15, 1e-6);
    // The room as the front camera meters it, with noise far below what a hand changes.
    for (const auto& f : frames) {
        EXPECT_NEAR(f->exifBrightnessValue(), 3.2, 0.025);
        // The Exif attachment carries the same value as the accessor.
        EXPECT_DOUBLE_EQ(f->attachments()["{Exif}"]["BrightnessValue"].get<double>(), f->exifBrightnessValue());
    }
    const auto lit = stats(frames.back()->baseAddress(), 640, 480, frames.back()->bytesPerRow());

    // A hand over the top of the phone: four EV darker, on the front side only.
    Handset::current().capture().setSceneLight(CameraPosition::Front, -4);
    // Another 0.2 s at 15 fps adds 3 frames, for 18 in all.
    env.advance(host::Seconds(0.2));
    frames = rig.collector->taken();
    ASSERT_EQ(frames.size(), 18u);
    // The room's 3.2 EV less 4 EV is -0.8 EV.
    EXPECT_NEAR(frames.back()->exifBrightnessValue(), 3.2 - 4, 0.025);
    const auto dark = stats(frames.back()->baseAddress(), 640, 480, frames.back()->bytesPerRow());
    // Four EV is a sixteenth of the light. The check only demands less than an eighth of the lit
    // luminance.
    EXPECT_LT(dark.luminance, lit.luminance / 8);

    // Stopped: no more frames, however long the clock runs.
    rig.session->stopRunning();
    env.advance(host::Seconds(2));
    // The count stays at the 18 frames taken before the stop.
    EXPECT_EQ(rig.collector->taken().size(), 18u);
}

// With the ambient light sensor stuck, the metered brightness stays at the room's 3.2 EV under a
// hand, yet the pixels still darken.
TEST_F(CaptureTest, AStuckLightSensorMetersTheRoomUnderAHandThoughThePictureDarkens)
{
    apply(json{{"sensors", {{"ambientLightStuck", true}}}});
    auto front = CaptureDevice::deviceWithPosition(CaptureDevicePosition::Front);
    ASSERT_TRUE(front);
    auto rig = frameRig(front);
    env.advance(host::Seconds(0.2));
    auto frames = rig.collector->taken();
    ASSERT_FALSE(frames.empty());
    EXPECT_NEAR(frames.back()->exifBrightnessValue(), 3.2, 0.025);
    const auto lit = stats(frames.back()->baseAddress(), 640, 480, frames.back()->bytesPerRow());

    // The hand covers the top of the phone, which is the front camera's side.
    Handset::current().setHandOverTop(true);
    env.advance(host::Seconds(0.2));
    frames = rig.collector->taken();
    EXPECT_NEAR(frames.back()->exifBrightnessValue(), 3.2, 0.025);
    const auto dark = stats(frames.back()->baseAddress(), 640, 480, frames.back()->bytesPerRow());
    EXPECT_LT(dark.luminance, lit.luminance / 8);
    rig.session->stopRunning();
}

// A still output alone does not pull frames, so the running session makes none in 3 s.
TEST_F(CaptureTest, NoFramesAreMadeWithoutAnOutputThatTakesThem)
{
    auto session = CaptureSession::create();
    session->addInput(CaptureDeviceInput::create(CaptureDevice::defaultVideoDevice()).value());
    auto still = CaptureStillImageOutput::create();
    session->addOutput(still);
    session->startRunning();
    env.advance(host::Seconds(3));
    EXPECT_EQ(session->framesMade(), 0);
}

TEST_F(CaptureTest, TheTorchBrightensTheBackSceneUnlessItIsDead)
{
    struct Case {
        bool dead;
        double expected;
    } cases[] = {{false, 4.0 + 2.5}, {true, 4.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dead);
        // Each case replaces the camera list with a single back camera that has a torch.
        apply(json{{"cameras", json::array({json{{"position", "back"}, {"torch", true}, {"torchDead", c.dead}}})}});
        auto back = CaptureDevice::defaultVideoDevice();
        auto rig = frameRig(back);
        // The torch is changed only between lockForConfiguration and unlockForConfiguration.
        ASSERT_TRUE(back->lockForConfiguration().ok());
        ASSERT_TRUE(back->setTorchMode(CaptureTorchMode::On).ok());
        back->unlockForConfiguration();
        EXPECT_EQ(back->torchMode(), CaptureTorchMode::On);
        env.advance(host::Seconds(0.1));
        auto frames = rig.collector->taken();
        ASSERT_FALSE(frames.empty());
        EXPECT_NEAR(frames.back()->exifBrightnessValue(), c.expected, 0.025);
        // Stops the session and switches the torch off, so the next case starts dark.
        rig.session->stopRunning();
        ASSERT_TRUE(back->lockForConfiguration().ok());
        ASSERT_TRUE(back->setTorchMode(CaptureTorchMode::Off).ok());
        back->unlockForConfiguration();
    }
}

TEST_F(CaptureTest, StillsAreJpegsOfTheSceneOrTheLensFault)
{
    // The Photo preset gives 720x960 in portrait, and landscape swaps the sides. The black fault
    // still yields a picture, while noStill yields only an error.
    struct Case {
        const char* fault;
        CaptureVideoOrientation orientation;
        bool ok;
        int width, height;
    } cases[] = {
        {"none", CaptureVideoOrientation::Portrait, true, 720, 960},
        {"none", CaptureVideoOrientation::LandscapeRight, true, 960, 720},
        {"black", CaptureVideoOrientation::Portrait, true, 720, 960},
        {"noStill", CaptureVideoOrientation::Portrait, false, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.fault) + " " + std::to_string(static_cast<int>(c.orientation)));
        apply(json{{"cameras", json::array({json{{"position", "back"}, {"lensFault", c.fault}}})}});
        auto session = CaptureSession::create();
        session->setSessionPreset(CaptureSessionPreset::Photo);
        session->addInput(CaptureDeviceInput::create(CaptureDevice::defaultVideoDevice()).value());
        auto output = CaptureStillImageOutput::create();
        session->addOutput(output);
        session->startRunning();
        auto connection = output->videoConnection();
        ASSERT_TRUE(connection);
        // The connection's orientation decides which side of the JPEG is the longer one.
        connection->setVideoOrientation(c.orientation);
        std::atomic<bool> called{false}, onCapture{false};
        SampleBufferPtr still;
        std::optional<host::Error> error;
        // The completion keeps the buffer or a copy of the error, and notes whether it ran off the
        // main queue.
        output->captureStillImageAsynchronously(connection, [&](SampleBufferPtr s, const host::Error* e) {
            still = s;
            if (e)
                error = *e;
            onCapture = !host::DispatchQueue::main().isCurrent();
            called = true;
        });
        EXPECT_FALSE(called) << "the completion never runs inside the call";
        // Lets the queued capture finish and deliver its completion.
        env.runUntilIdle();
        ASSERT_TRUE(called);
        EXPECT_TRUE(onCapture);
        EXPECT_EQ(still != nullptr, c.ok);
        EXPECT_EQ(error.has_value(), !c.ok);
        if (!c.ok)
            continue;
        ASSERT_TRUE(still->jpegData());
        auto image = host::ui::imageFromData(*still->jpegData());
        ASSERT_TRUE(image);
        EXPECT_EQ(image->width(), c.width);
        EXPECT_EQ(image->height(), c.height);
        // The centre pixel's channel sum separates the black fault (under 10) from a lit scene
        // (over 100).
        auto px = image->pixel(c.width / 2, c.height / 2);
        if (std::string(c.fault) == "black")
            EXPECT_LT(px.r + px.g + px.b, 10);
        else
            EXPECT_GT(px.r + px.g + px.b, 100);
    }
}

TEST_F(CaptureTest, AStillNeedsARunningSessionAndInjectedStillsComeBackExactly)
{
    auto session = CaptureSession::create();
    session->addInput(CaptureDeviceInput::create(CaptureDevice::defaultVideoDevice()).value());
    auto output = CaptureStillImageOutput::create();
    session->addOutput(output);
    std::optional<host::Error> error;
    // The session is not running yet, so the completion gets kCaptureErrorSessionNotRunning.
    output->captureStillImageAsynchronously(output->videoConnection(), [&](SampleBufferPtr, const host::Error* e) {
        if (e)
            error = *e;
    });
    env.runUntilIdle();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, kCaptureErrorSessionNotRunning);

    session->startRunning();
    // A buffer of 122,880 identical bytes, whose size alone identifies it when it comes back.
    std::vector<std::uint8_t> exact(122'880, 0x5a);
    Handset::current().capture().injectStill(CameraPosition::Back, exact);
    std::vector<std::size_t> sizes;
    // Two captures are queued back to back. Only the first one receives the injected bytes, and
    // the second gets a still of another size.
    for (int i = 0; i < 2; ++i)
        output->captureStillImageAsynchronously(output->videoConnection(), [&](SampleBufferPtr s, const host::Error*) {
            sizes.push_back(s && s->jpegData() ? s->jpegData()->size() : 0);
        });
    env.runUntilIdle();
    ASSERT_EQ(sizes.size(), 2u);
    EXPECT_EQ(sizes[0], 122'880u);
    EXPECT_NE(sizes[1], 122'880u) << "one injected still serves one capture";
}

TEST_F(CaptureTest, AnInputNeedsAWorkingCameraAndASessionTakesOneCamera)
{
    // The back camera's noInput fault makes input creation fail. The front camera works.
    apply(json::parse(R"({"cameras": [{"position": "back", "lensFault": "noInput"}, {"position": "front"}]})"));
    auto devices = CaptureDevice::videoDevices();
    auto broken = CaptureDeviceInput::create(devices[0]);
    ASSERT_FALSE(broken.ok());
    EXPECT_EQ(broken.error().code, kCaptureErrorDeviceNotAvailable);
    auto session = CaptureSession::create();
    auto front = CaptureDeviceInput::create(devices[1]).value();
    auto stillOutput = CaptureStillImageOutput::create();
    // Without implicit connections the input connects only to outputs added after it.
    session->addOutput(stillOutput);
    // Added without connections after the still output, so the still output stays unconnected.
    session->addInputWithNoConnections(front);
    EXPECT_FALSE(stillOutput->videoConnection());
    auto frameOutput = CaptureVideoDataOutput::create();
    // An output added after the input is connected to it.
    session->addOutput(frameOutput);
    EXPECT_TRUE(frameOutput->videoConnection());
    // A second input on the same camera is refused while the first is in the session.
    EXPECT_FALSE(session->canAddInput(CaptureDeviceInput::create(devices[1]).value()));
    EXPECT_FALSE(session->canAddOutput(CaptureVideoDataOutput::create())) << "one output of a kind";
    // Removing the input drops the connections that depended on it.
    session->removeInput(front);
    EXPECT_FALSE(frameOutput->videoConnection());
    EXPECT_TRUE(session->canAddInput(front));
    // A plain addInput connects every output already in the session, including the still output
    // that was passed over before.
    session->addInput(front);
    EXPECT_TRUE(stillOutput->videoConnection());
    EXPECT_TRUE(frameOutput->videoConnection());
}

TEST_F(CaptureTest, UnsupportedSettingsAreRefusedAndNeverApplied)
{
    auto back = CaptureDevice::defaultVideoDevice();   // ranges 1-30 and 1-60 fps, all focus modes
    auto ultra = CaptureDevice::videoDevices()[1];       // fixed focus, zoom up to 8
    // Without the configuration lock the change is refused with kCaptureErrorNotLocked.
    EXPECT_EQ(back->setFocusMode(CaptureFocusMode::AutoFocus).error().code, kCaptureErrorNotLocked);
    ASSERT_TRUE(back->lockForConfiguration().ok());
    ASSERT_TRUE(ultra->lockForConfiguration().ok());
    struct Case {
        const char* what;
        std::function<host::ErrorOr<void>()> set;
        bool ok;
    } cases[] = {
        {"1/15 s", [&] { return back->setActiveVideoMinFrameDuration(MediaTime{1, 15}); }, true},
        {"1/60 s", [&] { return back->setActiveVideoMinFrameDuration(MediaTime{1, 60}); }, true},
        {"1/120 s", [&] { return back->setActiveVideoMinFrameDuration(MediaTime{1, 120}); }, false},
        {"2 s", [&] { return back->setActiveVideoMaxFrameDuration(MediaTime{2, 1}); }, false},
        {"ultra-wide auto focus", [&] { return ultra->setFocusMode(CaptureFocusMode::AutoFocus); }, false},
        {"ultra-wide point", [&] { return ultra->setFocusPointOfInterest(0.5, 0.5); }, false},
        {"point outside", [&] { return back->setFocusPointOfInterest(1.5, 0.5); }, false},
        {"point", [&] { return back->setFocusPointOfInterest(0.25, 0.75); }, true},
        {"zoom 2.5", [&] { return ultra->setVideoZoomFactor(2.5); }, true},
        {"zoom 9", [&] { return ultra->setVideoZoomFactor(9); }, false},
        {"zoom 0.5", [&] { return ultra->setVideoZoomFactor(0.5); }, false},
        {"torch on the ultra-wide", [&] { return ultra->setTorchMode(CaptureTorchMode::On); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto result = c.set();
        EXPECT_EQ(result.ok(), c.ok) << (result.ok() ? "" : result.error().reason);
    }
    // The refused 1/120 s left the accepted 1/60 s.
    EXPECT_EQ(back->activeVideoMinFrameDuration(), (MediaTime{1, 60}));
    // The ultra-wide stays at Locked focus after the refused AutoFocus.
    EXPECT_EQ(ultra->focusMode(), CaptureFocusMode::Locked);
    // The point at 1.5 was refused and the later (0.25, 0.75) was kept.
    EXPECT_EQ(back->focusPointOfInterest(), (std::pair<double, double>{0.25, 0.75}));
    // Zoom factors 9 and 0.5 are outside 1..8 and were refused, so 2.5 remains.
    EXPECT_DOUBLE_EQ(ultra->videoZoomFactor(), 2.5);
    ultra->unlockForConfiguration();
    back->unlockForConfiguration();
}

TEST_F(CaptureTest, AFocusCycleIsObservedOnTheCaptureThreadAndSoftensTheFrames)
{
    struct Case {
        const char* cycle;
        bool ends;
    } cases[] = {{"0.4", true}, {"never", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cycle);
        json cam{{"position", "back"}};
        // focusCycle is either a number of seconds or the string "never".
        cam["focusCycle"] = std::string(c.cycle) == "never" ? json("never") : json(0.4);
        apply(json{{"cameras", json::array({cam})}});
        auto back = CaptureDevice::defaultVideoDevice();
        auto rig = frameRig(back);
        std::mutex m;
        std::vector<std::pair<bool, bool>> seen;
        std::vector<bool> onCapture;
        // Gets (now, before) pairs on the capture thread, so the vectors are filled under m.
        auto observation = back->observeAdjustingFocus([&](bool now, bool before) {
            std::lock_guard lock(m);
            seen.emplace_back(now, before);
            onCapture.push_back(!host::DispatchQueue::main().isCurrent());
        });
        env.advance(host::Seconds(0.1));
        // The last frame before autofocus, kept as the sharp reference.
        auto sharp = rig.collector->taken().back();
        ASSERT_TRUE(back->lockForConfiguration().ok());
        ASSERT_TRUE(back->setFocusMode(CaptureFocusMode::AutoFocus).ok());
        back->unlockForConfiguration();
        EXPECT_FALSE(back->isAdjustingFocus()) << "the cycle starts on a later turn";
        env.advance(host::Seconds(0.1));
        // After 0.1 s the cycle has begun.
        EXPECT_TRUE(back->isAdjustingFocus());
        auto soft = rig.collector->taken().back();
        // Frames during the cycle lose at least 30% of their sharpness.
        EXPECT_LT(stats(soft->baseAddress(), soft->width(), soft->height(), soft->bytesPerRow()).sharpness,
                  0.7 * stats(sharp->baseAddress(), sharp->width(), sharp->height(), sharp->bytesPerRow()).sharpness);
        // One second covers the whole 0.4 s cycle, so only the endless cycle is still adjusting.
        env.advance(host::Seconds(1));
        EXPECT_EQ(back->isAdjustingFocus(), !c.ends);
        // A finite cycle reports its start and its end. An endless one reports only its start.
        std::vector<std::pair<bool, bool>> expected{{true, false}};
        if (c.ends)
            expected.emplace_back(false, true);
        EXPECT_EQ(seen, expected);
        for (bool b : onCapture)
            EXPECT_TRUE(b);
        rig.session->stopRunning();
    }
}

TEST_F(CaptureTest, LensFaultsAndZoomShowInTheFrames)
{
    // Applies one camera and sets its zoom before the session starts. It then runs 0.05 s, stops,
    // and returns the stats of the last frame together with the frame.
    auto picture = [&](const json& camera, double zoom) {
        apply(json{{"cameras", json::array({camera})}});
        auto back = CaptureDevice::defaultVideoDevice();
        EXPECT_TRUE(back->lockForConfiguration().ok());
        EXPECT_TRUE(back->setVideoZoomFactor(zoom).ok());
        back->unlockForConfiguration();
        auto rig = frameRig(back);
        env.advance(host::Seconds(0.05));
        rig.session->stopRunning();
        auto f = rig.collector->taken().back();
        return std::make_pair(stats(f->baseAddress(), f->width(), f->height(), f->bytesPerRow()), f);
    };
    auto [normal, normalFrame] = picture(json{{"position", "back"}}, 1);
    auto [blurred, blurredFrame] = picture(json{{"position", "back"}, {"lensFault", "blurred"}}, 1);
    auto [black, blackFrame] = picture(json{{"position", "back"}, {"lensFault", "black"}}, 1);
    auto [spots, spotsFrame] = picture(json{{"position", "back"}, {"lensFault", "spots"}}, 1);
    auto [zoomed, zoomedFrame] = picture(json{{"position", "back"}}, 3);
    // Blur halves the sharpness. The black fault gives luminance under 1 and a metered -6 EV.
    EXPECT_LT(blurred.sharpness, 0.5 * normal.sharpness);
    EXPECT_LT(black.luminance, 1);
    EXPECT_NEAR(blackFrame->exifBrightnessValue(), -6, 0.025);
    // Spots lower the mean luma by more than 2. Zoom 3 changes the luma or sharpness enough that
    // their differences sum to over 1.
    EXPECT_LT(spots.luminance, normal.luminance - 2);
    EXPECT_GT(std::abs(zoomed.luminance - normal.luminance) + std::abs(zoomed.sharpness - normal.sharpness), 1.0);
}

// Records each object as "type:stringValue". Its delegate queue is the main queue, so no lock is
// used.
class CodeCollector : public CaptureMetadataOutputObjectsDelegate {
public:
    void captureOutputDidOutputMetadataObjects(CaptureMetadataOutput&, const std::vector<MetadataObject>& objects,
                                               const CaptureConnectionPtr&) override
    {
        for (const auto& o : objects)
            found.push_back(o.type + ":" + o.stringValue);
    }
    std::vector<std::string> found;
};

TEST_F(CaptureTest, ACodeHeldInFrontOfTheBackCameraIsReadWithItsSymbologyAndText)
{
    using S = host::device::HandsetCapture::CodeSymbology;
    // The texts read back are the encoders' symbols: EAN, UPC-E and ITF carry the check digit zint adds
    // (EAN-13 400638133393|1, EAN-8 9638507|4, UPC-E 0|123456|5), and
    // Interleaved 2 of 5 is an even number of digits. Code 39 mod 43 and ITF-14 are read as Code 39 and
    // Interleaved 2 of 5, which is how they are read.
    struct Case {
        S symbology;
        std::string text;
        std::string expected;
    } cases[] = {
        {S::QRCode, "OP-20261214", "org.iso.QRCode:OP-20261214"},
        {S::QRCode, "工号E1001", "org.iso.QRCode:工号E1001"},
        {S::Code128, "A1234567", "org.iso.Code128:A1234567"},
        {S::EAN13, "400638133393", "org.gs1.EAN-13:4006381333931"},
        {S::EAN8, "9638507", "org.gs1.EAN-8:96385074"},
        {S::UPCE, "0123456", "org.gs1.UPC-E:01234565"},
        {S::Code39, "OP-2026", "org.iso.Code39:OP-2026"},
        {S::Code93, "E1001", "com.intermec.Code93:E1001"},
        {S::Interleaved2of5, "12345678", "org.ansi.Interleaved2of5:12345678"},
        // GTIN 1234567890123 with the check digit 1 the encoder adds.
        {S::ITF14, "1234567890123", "org.ansi.Interleaved2of5:12345678901231"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        auto session = CaptureSession::create();
        session->addInput(CaptureDeviceInput::create(CaptureDevice::defaultVideoDevice()).value());
        auto output = CaptureMetadataOutput::create();
        session->addOutput(output);
        // Asks for every type the connected output offers.
        output->setMetadataObjectTypes(output->availableMetadataObjectTypes());
        auto collector = std::make_shared<CodeCollector>();
        output->setMetadataObjectsDelegate(collector, nullptr); // main queue
        session->startRunning();
        env.advance(host::Seconds(0.2));
        // Nothing is read before a code is held up.
        EXPECT_TRUE(collector->found.empty());
        // Puts the code in the back camera's scene, so the frames that follow contain it.
        Handset::current().capture().holdCode(CameraPosition::Back, c.text, c.symbology);
        env.advance(host::Seconds(0.1));
        ASSERT_FALSE(collector->found.empty());
        EXPECT_EQ(collector->found.front(), c.expected);
        // The handset's scene outlives the session, so the code is taken away before the next
        // case.
        Handset::current().capture().takeAwayCode(CameraPosition::Back);
        session->stopRunning();
    }
}

TEST_F(CaptureTest, TheMetadataOutputOffersWhatItReadsInAFixedOrderAndKeepsOnlyThoseOfTheChosenTypes)
{
    auto session = CaptureSession::create();
    session->addInput(CaptureDeviceInput::create(CaptureDevice::defaultVideoDevice()).value());
    auto output = CaptureMetadataOutput::create();
    // An output that is not connected to a camera offers no types.
    EXPECT_TRUE(output->availableMetadataObjectTypes().empty()) << "nothing before it is connected";
    session->addOutput(output);
    EXPECT_EQ(output->availableMetadataObjectTypes(),
              (std::vector<std::string>{"org.gs1.UPC-E", "org.iso.Code39", "org.gs1.EAN-13", "org.gs1.EAN-8",
                                        "com.intermec.Code93", "org.iso.Code128", "org.iso.QRCode",
                                        "org.ansi.Interleaved2of5"}));
    // Unavailable types are dropped and the rest keep the order given. EAN-8 comes before QRCode
    // in the offered list but after it here.
    output->setMetadataObjectTypes({"org.iso.Aztec", "org.iso.QRCode", "org.iso.DataMatrix", "org.iso.PDF417",
                                    "org.gs1.ITF14", "org.iso.Code39Mod43", "org.gs1.EAN-8"});
    EXPECT_EQ(output->metadataObjectTypes(), (std::vector<std::string>{"org.iso.QRCode", "org.gs1.EAN-8"}));

    // Codes the camera does not read, and one of a type not chosen, are never delivered.
    using S = host::device::HandsetCapture::CodeSymbology;
    auto collector = std::make_shared<CodeCollector>();
    output->setMetadataObjectsDelegate(collector, nullptr);
    session->startRunning();
    // Aztec, DataMatrix and PDF417 are not offered at all. Code128 is offered but was not chosen.
    for (S s : {S::Aztec, S::DataMatrix, S::PDF417, S::Code128}) {
        Handset::current().capture().holdCode(CameraPosition::Back, "E1001", s);
        env.advance(host::Seconds(0.2));
    }
    EXPECT_TRUE(collector->found.empty()) << collector->found.front();
    Handset::current().capture().holdCode(CameraPosition::Back, "E1001", S::QRCode);
    env.advance(host::Seconds(0.1));
    ASSERT_FALSE(collector->found.empty());
    EXPECT_EQ(collector->found.front(), "org.iso.QRCode:E1001");
    session->stopRunning();
}

TEST_F(CaptureTest, ScanningReportsEveryCodeWithBoundsTopToBottomAndAPayloadThatIsNotUtf8WithoutText)
{
    // Two codes on one white page: a QR code of bytes that are not UTF-8 at the top, a Code 128 below.
    constexpr int W = 640, H = 480;
    // A white page of BGRA bytes, all 255.
    std::vector<std::uint8_t> bgra(static_cast<std::size_t>(W) * H * 4, 255);
    // Nearest-neighbour scaling of a one-byte-per-pixel image into the page, with each source
    // pixel filling scaleX by scaleY page pixels in gray.
    auto paint = [&](const host::ui::Image& img, int left, int top, int scaleX, int scaleY) {
        for (int y = 0; y < img.height() * scaleY; ++y)
            for (int x = 0; x < img.width() * scaleX; ++x) {
                const std::uint8_t g = img.data()[static_cast<std::size_t>(y / scaleY) * img.stride() + x / scaleX];
                auto* p = &bgra[(static_cast<std::size_t>(top + y) * W + left + x) * 4];
                p[0] = p[1] = p[2] = g;
            }
    };
    // The 4 matches the four-module margin that the bounds checks below assume.
    auto qr = host::ui::QRCode::modules("\xff\xfe" "E1001" "\xc3", host::ui::QRCode::ErrorCorrection::M, 4);
    ASSERT_TRUE(qr.ok());
    auto bars = host::ui::Barcode::code128Modules("E1001", 1, host::ui::Barcode::kQuietZone);
    ASSERT_TRUE(bars.ok());
    // An integer scale that keeps the QR code within 180 px. For example, an image 29 wide gives
    // 180 / 29 = 6, which is 174 px.
    const int qrScale = 180 / qr.value().width();
    paint(qr.value(), 40, 20, qrScale, qrScale);
    // Bars 3 px per module and 120 rows tall, spanning y from 300 to 420.
    paint(bars.value(), 40, 300, 3, 120);

    // A static scan of one buffer, with no session. The results come top to bottom.
    auto found = CaptureMetadataOutput::scan(bgra.data(), W, H, W * 4);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].type, "org.iso.QRCode");
    EXPECT_EQ(found[0].stringValue, "") << "bytes that are not UTF-8 are no text";
    EXPECT_EQ(found[1].type, "org.iso.Code128");
    EXPECT_EQ(found[1].stringValue, "E1001");
    // Bounds, normalised to the frame: the QR code's modules start 4 modules in from where it was painted.
    const double qrLeft = (40.0 + 4 * qrScale) / W, qrTop = (20.0 + 4 * qrScale) / H;
    EXPECT_NEAR(found[0].x, qrLeft, 2.0 / W);
    EXPECT_NEAR(found[0].y, qrTop, 2.0 / H);
    // The width leaves out the margin on both sides, (width - 8) modules times the scale.
    EXPECT_NEAR(found[0].width, (qr.value().width() - 8) * qrScale / double(W), 3.0 / W);
    // The Code 128 bounds lie inside the band where the bars were painted.
    EXPECT_GT(found[1].y, 300.0 / H - 1e-9);
    EXPECT_LT(found[1].y + found[1].height, 420.0 / H + 1e-9);
}

// Records the recording callbacks. The flags are atomics because the test reads them from the main
// thread.
class ClipRecorder : public CaptureFileOutputRecordingDelegate {
public:
    void captureOutputDidStartRecording(CaptureMovieFileOutput&, const std::filesystem::path&) override
    {
        started = true;
    }
    void captureOutputDidFinishRecording(CaptureMovieFileOutput&, const std::filesystem::path& p,
                                         const host::Error* e) override
    {
        finished = true;
        path = p;
        if (e)
            error = *e;
    }
    std::atomic<bool> started{false}, finished{false};
    std::filesystem::path path;
    std::optional<host::Error> error;
};

// What a movie file holds: the codec name, the video size, the frames decoded and the container's
// duration. It stays empty and zero if the file cannot be opened.
struct DecodedMovie {
    std::string codec;
    int width = 0, height = 0;
    int frames = 0;
    double seconds = 0;
};
// Opens the file with libavformat, picks the best video stream and decodes every packet of it,
// counting the frames that come out.
DecodedMovie decodeMovie(const std::filesystem::path& path)
{
    DecodedMovie d;
    AVFormatContext* fmt = nullptr;
    // A missing or unreadable file returns the empty result, so codec "" fails the checks.
    if (avformat_open_input(&fmt, path.c_str(), nullptr, nullptr) < 0)
        return d;
    // Probes the packets so that the stream parameters and the duration are filled in.
    avformat_find_stream_info(fmt, nullptr);
    int vs = av_find_best_stream(fmt, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (vs >= 0) {
        auto* par = fmt->streams[vs]->codecpar;
        d.codec = avcodec_get_name(par->codec_id);
        d.width = par->width;
        d.height = par->height;
        const AVCodec* dec = avcodec_find_decoder(par->codec_id);
        AVCodecContext* ctx = avcodec_alloc_context3(dec);
        avcodec_parameters_to_context(ctx, par);
        avcodec_open2(ctx, dec, nullptr);
        AVPacket* pkt = av_packet_alloc();
        AVFrame* frame = av_frame_alloc();
        // Drains every frame the decoder has ready after each send.
        auto receive = [&] {
            while (avcodec_receive_frame(ctx, frame) == 0)
                ++d.frames;
        };
        while (av_read_frame(fmt, pkt) >= 0) {
            // Packets of other streams are skipped.
            if (pkt->stream_index == vs && avcodec_send_packet(ctx, pkt) == 0)
                receive();
            av_packet_unref(pkt);
        }
        // A null packet puts the decoder into drain mode, so it gives up the frames it still
        // holds. Without this, frames at the end would go uncounted.
        avcodec_send_packet(ctx, nullptr);
        receive();
        // The duration is in AV_TIME_BASE units, microseconds, so 2,000,000 gives 2.0 s.
        if (fmt->duration > 0)
            d.seconds = static_cast<double>(fmt->duration) / AV_TIME_BASE;
        av_frame_free(&frame);
        av_packet_free(&pkt);
        avcodec_free_context(&ctx);
    }
    avformat_close_input(&fmt);
    return d;
}

TEST_F(CaptureTest, AMovieIsARealMp4OfTheRecordedSeconds)
{
    auto back = CaptureDevice::defaultVideoDevice();
    ASSERT_TRUE(back->lockForConfiguration().ok());
    // Minimum and maximum durations of 1/15 s fix the rate at 15 fps, so 2 s of recording is 30
    // frames.
    ASSERT_TRUE(back->setActiveVideoMaxFrameDuration(MediaTime{1, 15}).ok());
    ASSERT_TRUE(back->setActiveVideoMinFrameDuration(MediaTime{1, 15}).ok());
    back->unlockForConfiguration();
    auto session = CaptureSession::create();
    session->setSessionPreset(CaptureSessionPreset::Preset640x480);
    session->addInput(CaptureDeviceInput::create(back).value());
    auto movie = CaptureMovieFileOutput::create();
    session->addOutput(movie);
    session->startRunning();
    auto recorder = std::make_shared<ClipRecorder>();
    auto path = env.container().caches() / "clip.mp4";
    movie->startRecording(path, recorder);
    // isRecording is true at once. The started callback comes only once the clock runs.
    EXPECT_TRUE(movie->isRecording());
    env.advance(host::Seconds(2));
    EXPECT_TRUE(recorder->started);
    EXPECT_FALSE(recorder->finished);
    movie->stopRecording();
    // Lets the file be finished and the finish callback delivered.
    env.runUntilIdle();
    ASSERT_TRUE(recorder->finished);
    EXPECT_FALSE(recorder->error) << recorder->error->reason;
    auto decoded = decodeMovie(path);
    // "mpeg4" is FFmpeg's name for MPEG-4 Part 2 video.
    EXPECT_EQ(decoded.codec, "mpeg4");
    EXPECT_EQ(decoded.width, 640);
    EXPECT_EQ(decoded.height, 480);
    EXPECT_EQ(decoded.frames, 30);
    EXPECT_NEAR(decoded.seconds, 2.0, 0.1);

    // Without a camera input there is nothing to record: the delegate hears of it, no file is made.
    auto empty = CaptureSession::create();
    auto lonely = CaptureMovieFileOutput::create();
    empty->addOutput(lonely);
    empty->startRunning();
    auto failed = std::make_shared<ClipRecorder>();
    lonely->startRecording(env.container().caches() / "none.mp4", failed);
    env.runUntilIdle();
    // The finish callback still comes, carrying an error.
    ASSERT_TRUE(failed->finished);
    EXPECT_TRUE(failed->error);
    // No file is left behind.
    EXPECT_FALSE(std::filesystem::exists(env.container().caches() / "none.mp4"));
}

} // namespace
