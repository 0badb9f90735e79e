#pragma once
// What the front and rear camera screens build alike around their capture session: the JPEG still
// output, the live picture filling its placeholder, the movie output's recording events handed to the
// main queue, the verdict buttons and the verdict photo (taken, shrunk when large, uploaded under the
// item's key).
#include "host/media/CaptureMovieFileOutput.h"
#include "host/media/CaptureSession.h"
#include "host/media/CaptureStillImageOutput.h"
#include "host/ui/Button.h"
#include "host/ui/CaptureVideoPreviewLayer.h"
#include "host/ui/View.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

class CameraCapture {
public:
    // Stills above this many bytes are re-encoded to at most 100 KB before the upload.
    static constexpr std::size_t kLargestPlainPhoto = 0x1dfff;

    // A verdict button: grey outline, the (localized) title in black on up to two lines, centred.
    static std::shared_ptr<host::ui::Button> verdictButton(const std::string& title, host::ui::EdgeInsets insets);

    // A still output that gives JPEG, not yet added to a session.
    static std::shared_ptr<host::media::CaptureStillImageOutput> jpegStillOutput();
    // The session's live picture filling holder, behind its subviews and clipped to it.
    static std::shared_ptr<host::ui::CaptureVideoPreviewLayer> attachPreview(host::ui::View& holder,
                                                                             const host::media::CaptureSessionPtr& session);

    // The verdict's still, portrait, uploaded under testKey as "<uuid>_<ms>.jpg"; uploaded gets the storage
    // client's answer on its thread. The upload outlives the screen: nothing of it is kept. Without a
    // picture from the camera (no video connection) the collection hears "hitNoCapture" and the answer
    // is false.
    static bool takeVerdictPhoto(const std::shared_ptr<host::media::CaptureStillImageOutput>& output,
                                 const std::string& testKey, std::function<void(const std::string& result)> uploaded);

    // Hears the movie output on the capture thread and hands the start and the finished file to the
    // screen on the main queue, each with the file it is about.
    class Recorder : public host::media::CaptureFileOutputRecordingDelegate {
    public:
        Recorder(std::function<void(const std::filesystem::path& path)> started,
                 std::function<void(const std::filesystem::path& path)> finished);

        void captureOutputDidStartRecording(host::media::CaptureMovieFileOutput&, const std::filesystem::path&) override;
        // The recording's error is not examined: a missing or broken file shows when it is read.
        void captureOutputDidFinishRecording(host::media::CaptureMovieFileOutput&, const std::filesystem::path& path,
                                             const host::Error*) override;

    private:
        std::function<void(const std::filesystem::path& path)> m_started;
        std::function<void(const std::filesystem::path& path)> m_finished;
    };
};
