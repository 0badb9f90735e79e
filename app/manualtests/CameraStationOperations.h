#pragma once
// What a camera screen does for the station's camera operations, for one capture output (its session,
// still output and movie output): the station photo (saved where the station's file server serves
// it, and answered with its address), the recording and its one-second timer, the busy mark of a
// photo under way, the user information of the operation being answered, and the error replies.
// Which operation leads to what stays with the screen that owns it.
//
// Main thread only: capture callbacks hop to the main queue before they reach it or its owner. It
// calls back only while it lives, so an owner's callbacks may capture the owner plainly.
#include "app/manualtests/CameraCapture.h"
#include "host/foundation/ErrorOr.h"
#include "host/foundation/Timer.h"
#include "host/media/CaptureMovieFileOutput.h"
#include "host/media/CaptureSession.h"
#include "host/media/CaptureStillImageOutput.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

class AppBaseViewController;

class CameraStationOperations : public std::enable_shared_from_this<CameraStationOperations> {
public:
    // The station's camera operations both cameras answer.
    static constexpr int kOpStopRecording = 1007;
    static constexpr int kOpTakePhoto = 1009;
    static constexpr int kOpRecordVideo = 1011;

    struct Style {
        // Names the camera in the saved-file log line ("前置", "后置").
        std::string side;
        // The caches folder recordings are written to before they are saved for the station.
        std::string videoFolder;
        // Error replies say "[system]<error>" or "[user]<reason>" rather than the bare text.
        bool taggedReasons = false;
        // Logged, and replied, when a station photo finds no connection on the still output.
        std::string noConnectionLog;
        std::string noConnectionReason;
        // Saved files and recordings are named "<prefix>_..." when it gives one.
        std::function<std::string()> fileNamePrefix;
    };

    // The owner answers the station and outlives this object.
    static std::shared_ptr<CameraStationOperations> create(AppBaseViewController& owner, Style style);

    void setOutputs(host::media::CaptureSessionPtr session,
                    std::shared_ptr<host::media::CaptureStillImageOutput> still,
                    std::shared_ptr<host::media::CaptureMovieFileOutput> movie);
    const host::media::CaptureSessionPtr& session() const { return m_session; }
    const std::shared_ptr<host::media::CaptureStillImageOutput>& stillOutput() const { return m_still; }
    const std::shared_ptr<host::media::CaptureMovieFileOutput>& movieOutput() const { return m_movie; }

    // The user information of the operation being answered.
    const nlohmann::json& operation() const { return m_operation; }
    void setOperation(const nlohmann::json& info) { m_operation = info; }
    // A station photo is under way: another is refused until it is answered.
    bool busy() const { return m_busy; }
    void setBusy(bool busy) { m_busy = busy; }

    // Answers the operation of info (the current one without) with 2 and the error's or the reason's text.
    void reportError(const host::Error* error, const std::string& reason,
                     const std::optional<nlohmann::json>& info = std::nullopt);

    // The file-server URL of the saved file; nothing when it could not be written.
    std::optional<std::string> saveFile(const std::vector<std::uint8_t>& data, const std::string& suffix);
    std::filesystem::path createVideoFilePath();
    // Fetches a saved file from the file server, as the station will (nothing for an empty URL).
    static void download(const std::string& url);

    // Takes a portrait still; done hears its JPEG, or the failure, on the main queue. False, with
    // nothing taken, when the still output has no connection.
    using StillDone = std::function<void(std::optional<std::vector<std::uint8_t>> jpeg, std::optional<host::Error>)>;
    bool captureStill(StillDone done);
    // The station photo: taken, saved and answered with its "filePath", or answered with the error;
    // either way the busy mark is cleared.
    void takePhoto(const nlohmann::json& info);

    bool isRecording() const { return m_movie && m_movie->isRecording(); }
    // Starts recording to a new file; started and finished are told on the main queue. False without
    // a movie output.
    bool startRecording(std::function<void()> started, std::function<void(const std::filesystem::path&)> finished);
    // Tells second each second of the recording from now (it counts the second with countSecond).
    void startTimer(std::function<void()> second);
    void countSecond() { m_videoDuration += 1; }
    // Stops the recording and its timer; the count goes back to 0.
    void stopRecording();
    // Stops the recording under way (started and not yet finished), if any, and drops it: neither its
    // start nor its end is told, and its file is deleted once the movie output has finished it. Answers
    // whether there was one.
    bool abandonRecording();
    std::int64_t videoDuration() const { return m_videoDuration; }

private:
    CameraStationOperations(AppBaseViewController& owner, Style style);

    AppBaseViewController& m_owner;
    Style m_style;
    host::media::CaptureSessionPtr m_session;
    std::shared_ptr<host::media::CaptureStillImageOutput> m_still;
    std::shared_ptr<host::media::CaptureMovieFileOutput> m_movie;
    std::shared_ptr<CameraCapture::Recorder> m_recorder;
    std::function<void()> m_started;
    std::function<void(const std::filesystem::path&)> m_finished;
    // The file of the recording started last, until its end is told.
    std::optional<std::filesystem::path> m_recordingPath;
    // Recordings dropped before their end was told.
    std::set<std::filesystem::path> m_abandoned;
    nlohmann::json m_operation;
    bool m_busy = false;
    std::unique_ptr<host::Timer> m_timer;
    std::int64_t m_videoDuration = 0;
};
