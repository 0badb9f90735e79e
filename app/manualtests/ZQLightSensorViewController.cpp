/*
 * Runs the light-sensor item through the front camera: viewDidLoad builds a capture session whose
 * video frames go to captureOutputDidOutputSampleBuffer on a serial queue, and viewDidAppear and
 * viewDidDisappear start and stop it. Each frame's metered brightness is compared with the first
 * frame's; a large enough change sets the detection flag and passes the item on main, or leaves
 * the flag for the station. Without a front camera checkWhenCameraError polls the screen
 * brightness on main every 0.3 s instead and puts the screen back when the operator leaves. The
 * detection flag is what handlePCOperation reports.
 */
#include "app/manualtests/ZQLightSensorViewController.h"

#include "app/core/StationNotifications.h"
#include "app/core/Util.h"
#include "app/sharedui/ZQBundle.h"
#include "host/device/Handset.h"
#include "host/foundation/Log.h"
#include "host/foundation/Value.h"
#include "host/media/SampleBuffer.h"

#include <nlohmann/json.hpp>

#include <cmath>

using host::media::CaptureDevice;
using host::media::CaptureDevicePosition;

ZQLightSensorViewController::ZQLightSensorViewController() = default;

ZQLightSensorViewController::~ZQLightSensorViewController()
{
    // A running session keeps delivering frames, so it is stopped here as well as in
    // viewDidDisappear.
    if (m_session)
        m_session->stopRunning();
}

void ZQLightSensorViewController::viewDidLoad()
{
    AppTestViewController::viewDidLoad();
    ViewController::setTitle(ZQLocalized("光线感应器"));
    setTitle(ZQLocalized("光线感应器"));
    setCheckingHint(ZQLocalized("请用手遮挡手机上方，\n系统会自动判断结果！\n如果操作无反应，请点击'异常'"));
    setContentImage("psensor.png");
    // Reset before the session is built, so no frame is compared against a stale reference.
    m_brightnessValue = -1.0;
    m_hasFirstFrame = false;
    initialSession();
}

std::shared_ptr<CaptureDevice> ZQLightSensorViewController::cameraWithPosition(CaptureDevicePosition position)
{
    // The first device in the list at that position wins; null entries are skipped.
    for (const auto& device : CaptureDevice::videoDevices())
        if (device && device->position() == position)
            return device;
    return nullptr;
}

std::shared_ptr<CaptureDevice> ZQLightSensorViewController::frontCamera() { return cameraWithPosition(CaptureDevicePosition::Front); }

std::shared_ptr<CaptureDevice> ZQLightSensorViewController::backCamera() { return cameraWithPosition(CaptureDevicePosition::Back); }

void ZQLightSensorViewController::initialSession()
{
    m_session = host::media::CaptureSession::create();
    m_session->setSessionPreset(Util::isIPhone() ? host::media::CaptureSessionPreset::High
                                                 : host::media::CaptureSessionPreset::Photo);
    auto device = frontCamera();
    // With no front camera no outputs are added; the session is still kept and started in
    // viewDidAppear, but delivers no frames, and the screen brightness fallback decides.
    if (!device) {
        LOG_ERROR("video input = {}\n device = {} \n error = {}", "(null)", "(null)", "(null)");
        m_isCameraError = true;
        checkWhenCameraError();
        return;
    }
    auto input = host::media::CaptureDeviceInput::create(device);
    // A failed or refused input is only logged; the outputs are still added, but without an input
    // no frames arrive.
    if (!input.ok()) {
        // The operator decides with the abnormal button then.
        LOG_ERROR("AVCaptureDeviceInput error:{}", input.error().reason);
    } else if (m_session->canAddInput(input.value())) {
        m_videoInput = input.value();
        m_session->addInput(m_videoInput);
    } else {
        LOG_ERROR("can not add input");
    }
    m_videoDataOutput = host::media::CaptureVideoDataOutput::create();
    m_videoDataOutput->setPixelFormatBGRA();
    // Late frames are dropped, so a slow queue meters only the newest frames instead of falling
    // behind.
    m_videoDataOutput->setAlwaysDiscardsLateVideoFrames(true);
    m_queue = host::DispatchQueue::createSerial("myQueue");
    // shared_from_this needs the controller to be owned by a shared_ptr already, which is why this
    // runs from viewDidLoad and not the constructor.
    m_videoDataOutput->setSampleBufferDelegate(
        std::dynamic_pointer_cast<ZQLightSensorViewController>(shared_from_this()), m_queue);
    if (m_session->canAddOutput(m_videoDataOutput))
        m_session->addOutput(m_videoDataOutput);
    m_stillImageOutput = host::media::CaptureStillImageOutput::create();
    m_stillImageOutput->setOutputSettingsCodecJpeg();
    if (m_session->canAddOutput(m_stillImageOutput))
        m_session->addOutput(m_stillImageOutput);
    // With the same minimum and maximum duration of 1/15 s, each connection is held at 15 frames a
    // second.
    for (const auto& connection : m_videoDataOutput->connections()) {
        connection->setVideoMinFrameDuration({1, kFramesPerSecond});
        connection->setVideoMaxFrameDuration({1, kFramesPerSecond});
    }
}

void ZQLightSensorViewController::viewDidAppear(bool animated)
{
    AppTestViewController::viewDidAppear(animated);
    if (m_session)
        m_session->startRunning();
    announceToStation();
}

void ZQLightSensorViewController::viewWillDisappear(bool animated)
{
    AppTestViewController::viewWillDisappear(animated);
    // m_lastScreenBrightness is set only in the fallback, so the screen is eased back only when
    // the fallback ran.
    if (m_isCameraError)
        graduallySetBrightness(m_lastScreenBrightness);
}

void ZQLightSensorViewController::viewDidDisappear(bool animated)
{
    AppTestViewController::viewDidDisappear(animated);
    if (m_session)
        m_session->stopRunning();
}

void ZQLightSensorViewController::captureOutputDidOutputSampleBuffer(host::media::CaptureVideoDataOutput&,
                                                                     const host::media::SampleBufferPtr& sampleBuffer,
                                                                     const host::media::CaptureConnectionPtr&)
{
    // Once a detection is flagged, frames still queued are ignored; null buffers are skipped.
    if (hasTestPassViaRobot() || !sampleBuffer)
        return;
    const nlohmann::json attachments = sampleBuffer->attachments();
    const nlohmann::json exif = host::value::dictOf(attachments, "{Exif}");
    const float brightness = static_cast<float>(host::value::doubleOf(exif, "BrightnessValue"));
    LOG_DEBUG("brightnessValue {:f}", brightness);
    // A flag of its own rather than the -1 the value starts at: a dark room may well meter -1.
    if (!m_hasFirstFrame.exchange(true)) {
        m_brightnessValue = brightness;
        LOG_INFO("第一次brightnessValue = {:.4f}", brightness);
        return;
    }
    // Example: first frame 1.2 and now -0.5 give 1.7, above 0.3, so the sensor counts as working.
    const float difference = std::fabs(brightness - static_cast<float>(m_brightnessValue.load()));
    if (static_cast<double>(difference) > kBrightnessChange) {
        // Flagged before detected() so that frames already queued stop at the first check.
        setHasTestPassViaRobot(true);
        LOG_INFO("brightness机器判断正常");
        detected();
    }
}

void ZQLightSensorViewController::detected()
{
    // In station mode only the flag remains; otherwise the pass is moved to main because frames
    // arrive on "myQueue".
    if (robotCheck())
        return;
    std::weak_ptr<host::Object> weak = weak_from_this();
    host::DispatchQueue::main().async([weak] {
        if (auto self = std::dynamic_pointer_cast<ZQLightSensorViewController>(weak.lock()))
            self->testPass();
    });
}

void ZQLightSensorViewController::checkWhenCameraError()
{
    loadNormalBtn();
    setCheckingHint(ZQLocalized("请用光源照射光线感应器，\n系统会自动判断结果！\n如果操作无反应，请点击'异常'"));
    // The reference for the polling below, and the value restored when the screen is left.
    m_lastScreenBrightness = host::device::Handset::current().brightness();
    calculateBrightnessRecursively();
}

void ZQLightSensorViewController::calculateBrightnessRecursively()
{
    std::weak_ptr<host::Object> weak = weak_from_this();
    // Each run schedules the next one 0.3 s later; the chain ends on detection or once the
    // controller is gone.
    host::DispatchQueue::main().after(host::Seconds(kScreenBrightnessPoll), [weak] {
        auto self = std::dynamic_pointer_cast<ZQLightSensorViewController>(weak.lock());
        if (!self)
            return;
        const double current = host::device::Handset::current().brightness();
        const double last = self->m_lastScreenBrightness;
        // The reference stays where the fallback began: a slow drift counts once it is far enough.
        const float difference = std::fabs(static_cast<float>(current) - static_cast<float>(last));
        LOG_DEBUG("当前 = {:f}，_last = {:f}，diff = {:f}", current, last, difference);
        // Example: reference 0.40 and now 0.46 give 0.06, above 0.05, so the item is detected.
        if (static_cast<double>(difference) > kScreenBrightnessChange) {
            LOG_INFO("当前 = {:f}，_lastScreenBrightness = {:f}", current, last);
            // The poll already runs on main, so here the pass is called directly, without the hop
            // detected() makes.
            if (self->robotCheck())
                self->setHasTestPassViaRobot(true);
            else
                self->testPass();
            return;
        }
        self->calculateBrightnessRecursively();
    });
}

void ZQLightSensorViewController::graduallySetBrightness(double brightness)
{
    // The ramp is made on first use and kept for later calls.
    if (!m_ramp)
        m_ramp = ZQBrightnessRamp::create();
    m_ramp->graduallySetBrightness(brightness);
}

void ZQLightSensorViewController::handlePCOperation(const host::Notification& notification)
{
    // Any station operation answers with whether the camera or the screen fallback saw a change.
    answerWithStationVerdict(notification.userInfo, hasTestPassViaRobot());
}
