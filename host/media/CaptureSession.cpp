/*
 * Keeps the session's camera inputs, its outputs and the connections between them, and makes
 * frames from the main run loop. schedule posts one timer at a time on the environment clock. tick
 * draws a frame on the capture thread, hands it to each output that takes it, then calls schedule
 * again. m_scheduled and m_timer are shared by schedule, tick and stopRunning so that no more than
 * one timer is pending. Nested beginConfiguration calls hold frames until the matching outermost
 * commit. makeStill serves still outputs on the capture thread from the same device and scene
 * parameters.
 */
#include "host/media/CaptureSession.h"

#include "host/device/Handset.h"
#include "host/foundation/AppEnvironment.h"
#include "host/foundation/DispatchQueue.h"
#include "host/graphics/Image.h"
#include "host/graphics/ImageCodec.h"
#include "host/media/CaptureThread.h"

#include <algorithm>
#include <cstring>

namespace host::media {

std::shared_ptr<CaptureSession> CaptureSession::create()
{
    return std::make_shared<CaptureSession>();
}

// The timer's task holds only a weak pointer, so if no environment is left to cancel it, it finds
// no session and does nothing.
CaptureSession::~CaptureSession()
{
    if (m_timer)
        if (auto* env = AppEnvironment::currentOrNull())
            env->mainLoop().cancel(m_timer);
}

void CaptureSession::beginConfiguration()
{
    ++m_configuring;
}

void CaptureSession::commitConfiguration()
{
    // A commit without a begin leaves the count at 0 instead of going negative. After two begins,
    // the first commit leaves 1 and frames stay paused.
    if (m_configuring > 0 && --m_configuring == 0)
        schedule();
}

bool CaptureSession::canAddInput(const CaptureDeviceInputPtr& input) const
{
    // Refuses a null input and any input while one is already present.
    return input && m_inputs.empty();
}

void CaptureSession::addInput(const CaptureDeviceInputPtr& input)
{
    if (!canAddInput(input))
        return;
    m_inputs.push_back(input);
    connectInput(input, true);
    schedule();
}

void CaptureSession::addInputWithNoConnections(const CaptureDeviceInputPtr& input)
{
    if (!canAddInput(input))
        return;
    m_inputs.push_back(input);
    // No connections are made now, but addOutput walks all of m_inputs, so outputs added later
    // still connect to this input.
    connectInput(input, false);
}

void CaptureSession::connectInput(const CaptureDeviceInputPtr& input, bool toExistingOutputs)
{
    if (!toExistingOutputs)
        return;
    for (auto& output : m_outputs) {
        // Each output's connection list is changed under that output's own mutex, the same one
        // addOutput and removeOutput take.
        std::lock_guard lock(output->m_mutex);
        output->m_connections.push_back(std::make_shared<CaptureConnection>(input, output.get()));
    }
}

void CaptureSession::removeInput(const CaptureDeviceInputPtr& input)
{
    auto it = std::find(m_inputs.begin(), m_inputs.end(), input);
    if (it == m_inputs.end())
        return;
    m_inputs.erase(it);
    for (auto& output : m_outputs) {
        std::lock_guard lock(output->m_mutex);
        // Drops every connection to this input from every output.
        std::erase_if(output->m_connections, [&](const CaptureConnectionPtr& c) { return c->input() == input; });
    }
}

bool CaptureSession::canAddOutput(const CaptureOutputPtr& output) const
{
    // Refuses null and an output that already belongs to a session, this one or another.
    if (!output || output->session())
        return false;
    // One output of each kind.
    const auto& kind = typeid(*output);
    // typeid of the dynamic type: a second output of the same class is refused, while outputs of
    // different classes can be added together.
    return std::none_of(m_outputs.begin(), m_outputs.end(), [&](const CaptureOutputPtr& o) { return typeid(*o) == kind; });
}

void CaptureSession::addOutput(const CaptureOutputPtr& output)
{
    if (!canAddOutput(output))
        return;
    m_outputs.push_back(output);
    {
        std::lock_guard lock(output->m_mutex);
        // The session is held weakly, so the output never keeps its session alive.
        output->m_session = weak_from_this();
        for (auto& input : m_inputs)
            output->m_connections.push_back(std::make_shared<CaptureConnection>(input, output.get()));
    }
    schedule();
}

void CaptureSession::removeOutput(const CaptureOutputPtr& output)
{
    auto it = std::find(m_outputs.begin(), m_outputs.end(), output);
    if (it == m_outputs.end())
        return;
    m_outputs.erase(it);
    {
        std::lock_guard lock(output->m_mutex);
        output->m_session.reset();
        output->m_connections.clear();
    }
    // Called after the lock is released.
    output->sessionStopped();
}

void CaptureSession::startRunning()
{
    if (m_running)
        return;
    m_running = true;
    // Frame numbers and sample times start again from zero on each run.
    m_frameNumber = 0;
    m_startTime = AppEnvironment::current().clock().secondsSince1970();
    schedule();
}

void CaptureSession::stopRunning()
{
    if (!m_running)
        return;
    m_running = false;
    if (m_timer)
        AppEnvironment::current().mainLoop().cancel(m_timer);
    m_timer = 0;
    // Clearing the flag lets a later startRunning post a timer. Left set, schedule would return
    // early for good.
    m_scheduled = false;
    // Iterates over a copy, so a sessionStopped that changes m_outputs cannot invalidate the loop.
    auto outputs = m_outputs;
    for (auto& output : outputs)
        output->sessionStopped();
}

CaptureDevicePtr CaptureSession::videoDevice() const
{
    return m_inputs.empty() ? nullptr : m_inputs.front()->device();
}

std::optional<SceneParams> CaptureSession::previewScene() const
{
    auto device = videoDevice();
    if (!m_running || !device)
        return std::nullopt;
    return device->sceneParams(m_frameNumber.load());
}

void CaptureSession::framesWantedChanged()
{
    // Can be called from any thread, but schedule touches main-thread state, so it runs on the
    // main queue. The weak pointer skips a session that is gone by then.
    std::weak_ptr<CaptureSession> weak = weak_from_this();
    auto kick = [weak] {
        if (auto self = weak.lock())
            self->schedule();
    };
    if (DispatchQueue::main().isCurrent())
        kick();
    else
        DispatchQueue::main().async(kick);
}

Seconds CaptureSession::frameInterval() const
{
    auto device = videoDevice();
    // With no camera the interval is 1/30 s.
    MediaTime duration = device ? device->activeVideoMinFrameDuration() : MediaTime{1, 30};
    for (auto& output : m_outputs) {
        if (!output->wantsFrames())
            continue;
        // The first frame-taking output whose connection sets a valid duration wins, even over an
        // earlier output without one.
        if (auto c = output->videoConnection(); c && c->videoMinFrameDuration().isValid()) {
            duration = c->videoMinFrameDuration();
            break;
        }
    }
    // Floored at 1/240 s. A 1/1000 duration gives about 4.17 ms, and an invalid one (seconds() is
    // 0) gives the floor too.
    return Seconds(std::max(duration.seconds(), 1.0 / 240));
}

void CaptureSession::schedule()
{
    // One pending timer at most. No timer is posted while stopped, while configuring or without a
    // camera.
    if (m_scheduled || !m_running || m_configuring || !videoDevice())
        return;
    // No timer is posted when no output takes frames; framesWantedChanged or addOutput starts
    // frames again later.
    if (std::none_of(m_outputs.begin(), m_outputs.end(), [](const CaptureOutputPtr& o) { return o->wantsFrames(); }))
        return;
    std::weak_ptr<CaptureSession> weak = weak_from_this();
    m_scheduled = true;
    m_timer = AppEnvironment::current().mainLoop().postAfter(frameInterval(), [weak] {
        if (auto self = weak.lock())
            self->tick();
    });
}

double CaptureSession::nextBrightnessNoise()
{
    // Sensor noise on the metered value, far below what a covered lens changes.
    std::lock_guard lock(m_noiseMutex);
    // Drawn under a mutex because tick calls this on the main thread and makeStill on the capture
    // thread.
    return std::uniform_real_distribution<double>(-0.02, 0.02)(m_noise);
}

void CaptureSession::tick()
{
    m_scheduled = false;
    // Cleared first so that the schedule call at the end can post the next timer. An early return
    // leaves no timer until something calls schedule.
    m_timer = 0;
    auto device = videoDevice();
    if (!m_running || m_configuring || !device)
        return;
    std::vector<std::pair<CaptureOutputPtr, CaptureConnectionPtr>> takers;
    for (auto& output : m_outputs) {
        if (!output->wantsFrames())
            continue;
        auto c = output->videoConnection();
        if (c && c->isEnabled())
            takers.emplace_back(output, c);
    }
    if (!takers.empty()) {
        // Post-increment, so the first frame of a run is number 0. The count only advances when a
        // frame is actually made.
        const long n = m_frameNumber++;
        const SceneParams params = device->sceneParams(n);
        const double bv = device->brightnessValue() + nextBrightnessNoise();
        const FrameSize size = frameSize();
        const double t = AppEnvironment::current().clock().secondsSince1970() - m_startTime;
        // The main thread blocks here, which is why the lambda may capture locals by reference.
        CaptureThread::runAndWait([&] {
            std::shared_ptr<SampleBuffer> frame;
            // use_count() of 1 means only the pool still holds the buffer: no output or delegate
            // task keeps it. The size must match because the preset may have changed.
            for (auto& pooled : m_framePool)
                if (pooled.use_count() == 1 && pooled->width() == size.width && pooled->height() == size.height) {
                    frame = pooled;
                    frame->reuse(t, bv);
                    break;
                }
            if (!frame) {
                frame = std::make_shared<SampleBuffer>(size.width, size.height, t, bv);
                // At most 4 pooled buffers. Any extra frame is allocated fresh and freed once its
                // last holder releases it.
                if (m_framePool.size() < 4)
                    m_framePool.push_back(frame);
            }
            CaptureScene::render(frame->mutableBaseAddress(), size.width, size.height, frame->bytesPerRow(), params);
            SampleBufferPtr shared = frame;
            for (auto& [output, connection] : takers)
                output->captureFrame(shared, connection);
        });
    }
    // Reschedules even when nobody took this frame, for example with a disabled connection, so
    // frames resume once it is enabled.
    schedule();
}

ErrorOr<SampleBufferPtr> CaptureSession::makeStill(const CaptureConnectionPtr& connection)
{
    if (!m_running)
        return host::Error{kCaptureErrorSessionNotRunning, "The capture session is not running."};
    if (!connection || !connection->input() || !connection->isEnabled())
        return host::Error{kCaptureErrorNoConnection, "The output has no active video connection."};
    auto device = connection->input()->device();
    // Checked before the injected still, so this fault fails the capture even when the handset
    // holds a JPEG.
    if (device->camera().lensFault == device::LensFault::NoStill)
        return host::Error{kCaptureErrorStillFailed, "The still image could not be captured."};
    const double bv = device->brightnessValue() + nextBrightnessNoise();
    const double t = AppEnvironment::current().clock().secondsSince1970() - m_startTime;
    auto phone = device->handset();
    const auto side = device->position() == CaptureDevicePosition::Front ? device::CameraPosition::Front
                                                                         : device::CameraPosition::Back;
    if (phone)
        if (auto injected = phone->capture().takeInjectedStill(side)) {
            auto image = ui::imageFromData(*injected);
            // The size comes from the decoded JPEG, or 0x0 when it does not decode. Only the JPEG
            // bytes are kept, not pixels.
            auto still = std::make_shared<SampleBuffer>(image ? image->width() : 0, image ? image->height() : 0, t, bv);
            still->dropPixels();
            still->setJpegData(std::move(*injected));
            return SampleBufferPtr(still);
        }
    FrameSize size = frameSize();
    const auto orientation = connection->videoOrientation();
    // Portrait swaps the sides, so the High preset's 1280x720 becomes 720x1280.
    if (orientation == CaptureVideoOrientation::Portrait || orientation == CaptureVideoOrientation::PortraitUpsideDown)
        std::swap(size.width, size.height);
    auto still = std::make_shared<SampleBuffer>(size.width, size.height, t, bv);
    CaptureScene::render(still->mutableBaseAddress(), size.width, size.height, still->bytesPerRow(),
                         device->sceneParams(m_frameNumber.load()));
    ui::Image image(size.width, size.height, ui::Image::Format::ARGB32);
    // Copied row by row because each buffer has its own stride.
    for (int y = 0; y < size.height; ++y)
        std::memcpy(image.data() + static_cast<std::size_t>(y) * image.stride(),
                    still->baseAddress() + static_cast<std::size_t>(y) * still->bytesPerRow(), still->bytesPerRow());
    // JPEG quality 0.85.
    auto jpeg = ui::jpegData(image, 0.85);
    still->setJpegData(std::vector<std::uint8_t>(jpeg.begin(), jpeg.end()));
    return SampleBufferPtr(still);
}

} // namespace host::media
