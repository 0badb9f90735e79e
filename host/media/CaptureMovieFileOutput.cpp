/*
 * Records the session's frames into a movie file. startRecording (main thread) resets the state of
 * one recording and raises m_recording, which makes wantsFrames true. On the capture thread the
 * first frame opens the writer and reports the start, and every frame is then placed by its time.
 * stopRecording, which also runs when the session stops, clears the flag and posts finish to the
 * capture thread, which closes the file and reports any kept error.
 */
#include "host/media/CaptureMovieFileOutput.h"

#include "host/media/CaptureSession.h"
#include "host/media/CaptureThread.h"

#include <cmath>

namespace host::media {

void CaptureMovieFileOutput::startRecording(const std::filesystem::path& path,
                                            std::weak_ptr<CaptureFileOutputRecordingDelegate> delegate)
{
    auto self = std::static_pointer_cast<CaptureMovieFileOutput>(shared_from_this());
    auto session = this->session();
    // A refused start still ends through the delegate, posted from the main thread, so the refusal
    // arrives as an ordinary finish would.
    if (m_recording.load() || !session || !session->isRunning() || !videoConnection()) {
        host::Error error{m_recording.load() ? kCaptureErrorRecording : kCaptureErrorNoConnection,
                          m_recording.load() ? "A recording is in progress." : "The output has no active video connection."};
        CaptureThread::postFromMain([self, path, delegate, error] {
            if (auto d = delegate.lock())
                d->captureOutputDidFinishRecording(*self, path, &error);
        });
        return;
    }
    m_path = path;
    m_delegate = std::move(delegate);
    m_opened = false;
    m_failed = false;
    m_firstTime = -1;
    m_frames = 0;
    // A session interval of 1/30 s gives 30; a rate below 1 frame per second is raised to 1.
    m_fps = std::max(1.0, std::round(1.0 / session->frameInterval().count()));
    m_recording = true;
    framesWantedChanged();
}

void CaptureMovieFileOutput::stopRecording()
{
    // The exchange makes a second stop a no-op, and so does a stop after a failed open, so finish
    // runs once per recording.
    if (!m_recording.exchange(false))
        return;
    auto self = std::static_pointer_cast<CaptureMovieFileOutput>(shared_from_this());
    CaptureThread::postFromMain([self] { self->finish(); });
}

void CaptureMovieFileOutput::sessionStopped()
{
    stopRecording();
}

double CaptureMovieFileOutput::recordedDuration() const
{
    return static_cast<double>(m_frames.load()) / m_fps;
}

void CaptureMovieFileOutput::captureFrame(const SampleBufferPtr& frame, const CaptureConnectionPtr&)
{
    if (!m_recording.load() || m_failed)
        return;
    auto self = std::static_pointer_cast<CaptureMovieFileOutput>(shared_from_this());
    if (!m_opened) {
        std::error_code ec;
        std::filesystem::remove(m_path, ec);
        // Odd sizes are cut to even ones, so a 641 × 481 frame gives a 640 × 480 movie.
        auto opened = m_writer.open(m_path, frame->width() & ~1, frame->height() & ~1, static_cast<int>(m_fps));
        if (!opened.ok()) {
            m_failed = true;
            m_error = opened.error();
            m_recording = false;
            finish();
            return;
        }
        m_opened = true;
        m_firstTime = frame->presentationTime();
        if (auto d = m_delegate.lock())
            d->captureOutputDidStartRecording(*self, m_path);
    }
    // The index follows the time since the first frame, not the count of frames: a frame 2.1 s
    // after a first one at 2.0 s, at 30 fps, gets llround(0.1 × 30) = 3.
    const auto index = static_cast<std::int64_t>(std::llround((frame->presentationTime() - m_firstTime) * m_fps));
    auto added = m_writer.addFrame(frame->baseAddress(), frame->bytesPerRow(), index);
    if (!added.ok()) {
        m_failed = true;
        m_error = added.error();
        // Recording goes on, but later frames are skipped, and this error is reported when the
        // recording stops.
        return;
    }
    ++m_frames;
}

void CaptureMovieFileOutput::finish()
{
    auto self = std::static_pointer_cast<CaptureMovieFileOutput>(shared_from_this());
    std::optional<host::Error> error;
    if (m_failed)
        error = m_error;
    if (m_opened) {
        auto finished = m_writer.finish();
        if (!finished.ok() && !error)
            error = finished.error();
        m_opened = false;
    } else if (!error) {
        error = host::Error{kCaptureErrorRecording, "Recording stopped before any frame was recorded."};
    }
    if (auto d = m_delegate.lock())
        d->captureOutputDidFinishRecording(*self, m_path, error ? &*error : nullptr);
}

} // namespace host::media
