/*
 * Judges the torch from rear-camera frames. A session delivers BGRA frames at 15 per second to the
 * delegate on a serial queue. The delegate drops nine frames, averages the brightness of the next
 * ten as a reference, switches the torch on, and then compares each following frame against that
 * reference. The view lifecycle builds the session on load, clears the measurements before
 * appearing, starts capture on appearing, and stops capture and the torch on disappearing. All
 * frame state sits behind one mutex; the torch switch and the posting of the hint and verdict to
 * the main queue run outside it.
 */
#include "app/manualtests/FlashLightTestViewController.h"

#include "app/core/Util.h"
#include "app/sharedui/ZQBundle.h"
#include "host/device/Handset.h"
#include "host/media/CaptureDevice.h"
#include "host/media/CaptureDeviceInput.h"

#include <numeric>

using host::media::CaptureDevice;
using host::media::CaptureDevicePosition;

void FlashLightTestViewController::viewDidLoad()
{
    AppTestViewController::viewDidLoad();
    ViewController::setTitle(ZQLocalized("闪光灯"));
    setTitle(ZQLocalized("闪光灯"));
    setCheckingHint(ZQLocalized("请将手机摄像头靠近桌面或墙面"));
    setContentImage("scan_img_distance");
    {
        // The capture queue takes the same mutex; ten reserved slots cover the reference frames.
        std::lock_guard lock(m_mutex);
        mMeasuredBrightness.clear();
        mMeasuredBrightness.reserve(10);
        m_isDetected = false;
        mFrameIndex = 0;
    }
    initialSession();
}

void FlashLightTestViewController::initialSession()
{
    m_session = host::media::CaptureSession::create();
    // brightnessOf walks every pixel, so the preset chosen here sets the cost of each frame.
    m_session->setSessionPreset(Util::isIPhone() ? host::media::CaptureSessionPreset::Preset640x480
                                                 : host::media::CaptureSessionPreset::Photo);
    auto input = host::media::CaptureDeviceInput::create(CaptureDevice::deviceWithPosition(CaptureDevicePosition::Back));
    if (input.ok() && m_session->canAddInput(input.value()))
        m_session->addInput(input.value());
    m_output = host::media::CaptureVideoDataOutput::create();
    m_output->setPixelFormatBGRA();
    m_output->setAlwaysDiscardsLateVideoFrames(true);
    // Without the output, no delegate or queue is set, no frames arrive, and the item never
    // reaches a verdict.
    if (!m_session->canAddOutput(m_output))
        return;
    m_session->addOutput(m_output);
    m_queue = host::DispatchQueue::createSerial("myQueue");
    // shared_from_this requires the object to be owned by a shared_ptr already; otherwise it
    // throws std::bad_weak_ptr.
    m_output->setSampleBufferDelegate(std::dynamic_pointer_cast<FlashLightTestViewController>(shared_from_this()),
                                      m_queue);
    for (const auto& connection : m_output->connections()) {
        // Equal minimum and maximum durations of 1/15 s fix the rate at 15 frames per second. The
        // nine dropped frames therefore take 0.6 s, and the ten reference frames take about 0.67 s
        // more.
        connection->setVideoMinFrameDuration({1, 15});
        connection->setVideoMaxFrameDuration({1, 15});
    }
}

void FlashLightTestViewController::viewWillAppear(bool animated)
{
    AppTestViewController::viewWillAppear(animated);
    std::lock_guard lock(m_mutex);
    mMeasuredBrightness.clear();
    mCurrentMeasueredFrame = 0;
    mCurrentTorchOnFrameIndex = 0;
    m_isTorchOn = false;
}

void FlashLightTestViewController::viewDidAppear(bool animated)
{
    AppTestViewController::viewDidAppear(animated);
    if (m_session)
        m_session->startRunning();
}

void FlashLightTestViewController::viewDidDisappear(bool animated)
{
    AppTestViewController::viewDidDisappear(animated);
    if (m_session)
        m_session->stopRunning();
    if (isTorchOn())
        turnTorchOn(false);
}

double FlashLightTestViewController::brightnessOf(const host::media::SampleBuffer& frame)
{
    // Channel sums in integers and one division, so a gain of exactly 10 stays exactly 10.
    const std::uint8_t* base = frame.baseAddress();
    if (!base || frame.width() <= 0 || frame.height() <= 0)
        return 0;
    std::uint64_t r = 0, g = 0, b = 0;
    for (int y = 0; y < frame.height(); ++y) {
        // Rows are stepped by bytesPerRow, which can exceed width*4 when rows are padded. Bytes 0,
        // 1 and 2 of each pixel are blue, green and red; alpha is skipped.
        const std::uint8_t* row = base + static_cast<std::size_t>(y) * frame.bytesPerRow();
        for (int x = 0; x < frame.width(); ++x) {
            b += row[x * 4];
            g += row[x * 4 + 1];
            r += row[x * 4 + 2];
        }
    }
    const double pixels = static_cast<double>(frame.width()) * frame.height();
    // Weights of 299/587/114 over 1000 give the luma of the mean colour. For example, pure red 100
    // (B=0, G=0, R=100) gives 299*100*pixels/(1000*pixels) = 29.9.
    return static_cast<double>(299 * r + 587 * g + 114 * b) / (1000.0 * pixels);
}

void FlashLightTestViewController::turnTorchOn(bool on)
{
    auto device = CaptureDevice::defaultVideoDevice();
    // On a device lacking either a torch or a flash, m_isTorchOn stays false, so every later frame
    // stops before the comparison.
    if (!device || !device->hasTorch() || !device->hasFlash())
        return;
    if (!device->lockForConfiguration().ok())
        return;
    (void)device->setTorchMode(on ? host::media::CaptureTorchMode::On : host::media::CaptureTorchMode::Off);
    {
        // The flag follows the request even if setTorchMode reports an error, because its result
        // is discarded.
        std::lock_guard lock(m_mutex);
        m_isTorchOn = on;
    }
    device->unlockForConfiguration();
}

void FlashLightTestViewController::captureOutputDidOutputSampleBuffer(host::media::CaptureVideoDataOutput&,
                                                                      const host::media::SampleBufferPtr& frame,
                                                                      const host::media::CaptureConnectionPtr&)
{
    if (!frame)
        return;
    bool switchOn = false;
    int verdict = 0; // 1 pass, 2 fail
    // Computed before the mutex is taken, so the per-pixel loop never holds it.
    const double brightness = brightnessOf(*frame);
    {
        std::lock_guard lock(m_mutex);
        if (m_isDetected)
            return;
        // Frames 1 to 9 are dropped; every frame from the tenth on is appended.
        if (++mFrameIndex <= 9)
            return;
        ++mCurrentMeasueredFrame;
        mMeasuredBrightness.push_back(brightness);
        // The tenth recorded frame, which is the 19th delivered, closes the reference. A mean of
        // 40.7, for example, becomes a mask of 40 by truncation.
        if (mCurrentMeasueredFrame == 10) {
            const double mean = std::accumulate(mMeasuredBrightness.begin(), mMeasuredBrightness.end(), 0.0) /
                                static_cast<double>(mMeasuredBrightness.size());
            mMaskBright = static_cast<int>(mean);
            switchOn = true;
            mCurrentTorchOnFrameIndex = 0;
        }
    }
    // turnTorchOn takes m_mutex itself, and std::mutex is not recursive, so it must run after the
    // lock above is released.
    if (switchOn) {
        turnTorchOn(true);
        std::weak_ptr<host::Object> weak = weak_from_this();
        host::DispatchQueue::main().async([weak] {
            if (auto self = std::dynamic_pointer_cast<FlashLightTestViewController>(weak.lock()))
                self->setCheckingHint(ZQLocalized("闪光灯已打开，正在检测"));
        });
    }
    {
        std::lock_guard lock(m_mutex);
        if (!m_isTorchOn)
            return;
        // The frame that switched the torch on counts as torch frame 0. Frames 0 to 5 can pass,
        // and frame 6 fails.
        const int torchFrame = mCurrentTorchOnFrameIndex++;
        if (torchFrame == 6) {
            // Once m_isDetected is set, every later frame returns at the top, so at most one
            // verdict is posted.
            m_isDetected = true;
            verdict = 2;
        } else if (torchFrame < 6 && brightness - mMaskBright > 10) {
            m_isDetected = true;
            verdict = 1;
        }
    }
    if (verdict == 0)
        return;
    std::weak_ptr<host::Object> weak = weak_from_this();
    host::DispatchQueue::main().async([weak, verdict] {
        auto self = std::dynamic_pointer_cast<FlashLightTestViewController>(weak.lock());
        if (!self)
            return;
        if (verdict == 1)
            // Stored under the item's key with the same code and type 1: the untyped pass would look
            // its key up by a class no item names and store nothing.
            self->testPassWithType(TestResultType::Test);
        else
            self->testFailed();
    });
}

int FlashLightTestViewController::maskBright() const
{
    // Each accessor reads under the mutex because these fields are written on the capture queue.
    std::lock_guard lock(m_mutex);
    return mMaskBright;
}

bool FlashLightTestViewController::isTorchOn() const
{
    std::lock_guard lock(m_mutex);
    return m_isTorchOn;
}

bool FlashLightTestViewController::isDetected() const
{
    std::lock_guard lock(m_mutex);
    return m_isDetected;
}
