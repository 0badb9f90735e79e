#pragma once
// The light-sensor item ("LightSensorStatus"): no light sensor value is read directly. The operator
// covers the top of the phone with a hand and the front camera's metered brightness (the frames' EXIF
// "BrightnessValue") moves away from the first frame's; more than 0.3 counts as a working sensor. A
// phone without a front camera falls back to the screen brightness, which the system's automatic
// brightness moves when a light shines on the sensor: more than 0.05 counts. In station mode the
// detection is only remembered, and the station's next operation turns it into its verdict.
//
// Frames arrive on the serial queue "myQueue"; the detection flag is set there and read on main (by
// the station operation), so it is atomic in the base. The pass itself hops to the main queue.
#include "app/manualtests/AppTestViewController.h"
#include "app/station/ZQBrightnessRamp.h"
#include "host/foundation/DispatchQueue.h"
#include "host/media/CaptureDevice.h"
#include "host/media/CaptureDeviceInput.h"
#include "host/media/CaptureSession.h"
#include "host/media/CaptureStillImageOutput.h"
#include "host/media/CaptureVideoDataOutput.h"

#include <atomic>
#include <cstdint>
#include <memory>

class ZQLightSensorViewController : public AppTestViewController,
                                    public host::media::CaptureVideoDataOutputSampleBufferDelegate {
public:
    static constexpr std::int64_t kTestItemId = 0x4;
    // How far the metered brightness (EV) must move from the first frame's.
    static constexpr double kBrightnessChange = 0.3;
    // How far the screen brightness must move in the fallback.
    static constexpr double kScreenBrightnessChange = 0.05;
    static constexpr double kScreenBrightnessPoll = 0.3;
    static constexpr std::int32_t kFramesPerSecond = 15;

    ZQLightSensorViewController();
    ~ZQLightSensorViewController() override;

    std::int64_t getTestItemId() const override { return kTestItemId; }
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void handlePCOperation(const host::Notification& notification) override;

    // The frame delegate (on "myQueue"; tests may call it with frames of their own).
    void captureOutputDidOutputSampleBuffer(host::media::CaptureVideoDataOutput& output,
                                            const host::media::SampleBufferPtr& sampleBuffer,
                                            const host::media::CaptureConnectionPtr& connection) override;

    // The first video device at the position (front 2, back 1); nil when the phone has none.
    static std::shared_ptr<host::media::CaptureDevice> cameraWithPosition(host::media::CaptureDevicePosition position);
    static std::shared_ptr<host::media::CaptureDevice> frontCamera();
    static std::shared_ptr<host::media::CaptureDevice> backCamera();
    void graduallySetBrightness(double brightness);

    // ---- What tests look at ----
    const host::media::CaptureSessionPtr& session() const { return m_session; }
    const std::shared_ptr<host::media::CaptureVideoDataOutput>& videoDataOutput() const { return m_videoDataOutput; }
    const std::shared_ptr<host::media::CaptureStillImageOutput>& stillImageOutput() const { return m_stillImageOutput; }
    // The first frame's brightness; -1 until a frame was read (the capture queue writes it).
    double brightnessValue() const { return m_brightnessValue.load(); }
    double lastScreenBrightness() const { return m_lastScreenBrightness; }
    bool isCameraError() const { return m_isCameraError; }

private:
    void initialSession();
    void checkWhenCameraError();
    void calculateBrightnessRecursively();
    void detected();

    host::media::CaptureSessionPtr m_session;
    std::shared_ptr<host::media::CaptureDeviceInput> m_videoInput;
    std::shared_ptr<host::media::CaptureVideoDataOutput> m_videoDataOutput;
    std::shared_ptr<host::media::CaptureStillImageOutput> m_stillImageOutput;
    std::shared_ptr<host::DispatchQueue> m_queue;
    std::shared_ptr<ZQBrightnessRamp> m_ramp;
    std::atomic<double> m_brightnessValue{-1.0};
    std::atomic<bool> m_hasFirstFrame{false};
    double m_lastScreenBrightness = 0;
    bool m_isCameraError = false;
};
