#pragma once
// Records the session's camera into an MP4 file (MovieWriter.h) at the frame rate the session runs
// at. The delegate hears of the start when the file is open and of the end when it is complete, both
// on the capture thread. Stopping, or the session stopping, finishes the file.
#include "host/foundation/ErrorOr.h"
#include "host/media/CaptureOutput.h"
#include "host/media/MovieWriter.h"

#include <filesystem>
#include <memory>

namespace host::media {

class CaptureMovieFileOutput;

class CaptureFileOutputRecordingDelegate {
public:
    virtual ~CaptureFileOutputRecordingDelegate() = default;
    virtual void captureOutputDidStartRecording(CaptureMovieFileOutput& output, const std::filesystem::path& path) {}
    // error is null when the file is complete.
    virtual void captureOutputDidFinishRecording(CaptureMovieFileOutput& output, const std::filesystem::path& path,
                                                 const host::Error* error) = 0;
};

class CaptureMovieFileOutput : public CaptureOutput {
public:
    static std::shared_ptr<CaptureMovieFileOutput> create() { return std::make_shared<CaptureMovieFileOutput>(); }

    // Main thread. Fails at once (through the delegate's finish) without a connection or a running session.
    void startRecording(const std::filesystem::path& path, std::weak_ptr<CaptureFileOutputRecordingDelegate> delegate);
    void stopRecording();
    bool isRecording() const { return m_recording.load(); }
    // Seconds of movie written so far.
    double recordedDuration() const;

protected:
    bool wantsFrames() const override { return m_recording.load(); }
    void captureFrame(const SampleBufferPtr& frame, const CaptureConnectionPtr& connection) override;
    void sessionStopped() override;

private:
    void finish(); // capture thread

    std::atomic<bool> m_recording{false};
    // Capture thread only:
    MovieWriter m_writer;
    std::filesystem::path m_path;
    std::weak_ptr<CaptureFileOutputRecordingDelegate> m_delegate;
    bool m_opened = false;
    bool m_failed = false;
    host::Error m_error;
    double m_firstTime = -1;
    double m_fps = 30;
    std::atomic<long> m_frames{0};
};

} // namespace host::media
