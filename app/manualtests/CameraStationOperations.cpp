/*
 * Carries out a screen's station camera operations: the station photo, saving bytes for the
 * station's file server, movie recording with a one-second timer, and error replies. Capture
 * callbacks hop to the main queue and reach this object through weak pointers, so nothing is told
 * after it is gone. One Recorder carries every recording's start and end; m_recordingPath and
 * m_abandoned decide whether each event is forwarded or its file deleted. Photos and recordings
 * need setOutputs first; without outputs they give false or the no-connection reply.
 */
#include "app/manualtests/CameraStationOperations.h"

#include "app/core/AppBaseViewController.h"
#include "app/core/StationNotifications.h"
#include "app/core/StationReply.h"
#include "app/request/ZQDownloader.h"
#include "app/sharedui/StringCategoryAdditions.h"
#include "app/station/ZQFileManager.h"
#include "host/foundation/AppEnvironment.h"
#include "host/foundation/DispatchQueue.h"
#include "host/foundation/Log.h"
#include "host/foundation/Value.h"

#include <fmt/format.h>

std::shared_ptr<CameraStationOperations> CameraStationOperations::create(AppBaseViewController& owner, Style style)
{
    // The constructor is private, so make_shared cannot reach it; the object still needs a
    // shared_ptr owner for weak_from_this in the capture callbacks.
    return std::shared_ptr<CameraStationOperations>(new CameraStationOperations(owner, std::move(style)));
}

CameraStationOperations::CameraStationOperations(AppBaseViewController& owner, Style style)
    : m_owner(owner), m_style(std::move(style))
{
}

void CameraStationOperations::setOutputs(host::media::CaptureSessionPtr session,
                                         std::shared_ptr<host::media::CaptureStillImageOutput> still,
                                         std::shared_ptr<host::media::CaptureMovieFileOutput> movie)
{
    m_session = std::move(session);
    m_still = std::move(still);
    m_movie = std::move(movie);
}

// ---- Replies ----

void CameraStationOperations::reportError(const host::Error* error, const std::string& reason,
                                          const std::optional<nlohmann::json>& info)
{
    // Both the operation id and the reply header come from info when it is given, else from the
    // current operation; a missing id is sent as null.
    const nlohmann::json& from = info ? *info : m_operation;
    const nlohmann::json* id = host::value::find(from, kOperationIdKey);
    std::string msg;
    // With tags, an error "busy" becomes "[system]busy", and a reason "no camera" with no error
    // becomes "[user]no camera"; the error wins when both are given.
    if (m_style.taggedReasons)
        msg = error ? "[system]" + error->reason : "[user]" + reason;
    else
        msg = error ? error->reason : reason;
    const nlohmann::json payload = station_reply::operationReply(2, id ? *id : nlohmann::json(), {{"msg", msg}});
    LOG_INFO("para:{}", payload.dump());
    m_owner.sendResToPC(station_reply::headerOf(from), payload);
}

// ---- Files ----

std::optional<std::string> CameraStationOperations::saveFile(const std::vector<std::uint8_t>& data,
                                                             const std::string& suffix)
{
    const std::string prefix = m_style.fileNamePrefix ? m_style.fileNamePrefix() : std::string();
    auto relative = ZQFileManager::saveFile(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()),
                                            suffix, prefix);
    if (!relative)
        return std::nullopt;
    // Size in MiB with two decimals: 2097152 bytes logs as 2.00MB.
    LOG_INFO("{}保存成功，文件名：{}，大小：{:.2f}MB", m_style.side, *relative,
             static_cast<double>(data.size()) / 1048576.0);
    // The answer is the file-server URL built from the relative name, not a local path.
    return ZQFileManager::stationFileURL(*relative);
}

std::filesystem::path CameraStationOperations::createVideoFilePath()
{
    const auto folder = host::AppEnvironment::current().container().caches() / m_style.videoFolder;
    std::error_code ec;
    // Failures are swallowed through ec; a folder that already exists is not an error.
    std::filesystem::create_directories(folder, ec);
    const std::string uuid = StringCategoryAdditions::generateUuidString();
    if (m_style.fileNamePrefix)
        return folder / fmt::format("{}_{}.mp4", m_style.fileNamePrefix(), uuid);
    return folder / (uuid + ".mp4");
}

void CameraStationOperations::download(const std::string& url)
{
    // Each download gets its own downloader object; an empty URL, as from a failed save, is
    // skipped.
    if (!url.empty())
        std::make_shared<ZQDownloader>()->download(url);
}

// ---- Photos ----

bool CameraStationOperations::captureStill(StillDone done)
{
    auto connection = m_still ? m_still->videoConnection() : nullptr;
    if (!connection)
        return false;
    connection->setVideoOrientation(host::media::CaptureVideoOrientation::Portrait);
    m_still->captureStillImageAsynchronously(
        connection, [done = std::move(done)](host::media::SampleBufferPtr still, const host::Error* error) {
            // The error pointer is not held past this callback; a copy travels to the main queue
            // instead.
            std::optional<host::Error> failure;
            if (error)
                failure = *error;
            host::DispatchQueue::main().async([done, still, failure] {
                if (still && still->jpegData())
                    done(*still->jpegData(), std::nullopt);
                else
                    done(std::nullopt, failure.value_or(host::Error{host::media::kCaptureErrorStillFailed, "no still"}));
            });
        });
    return true;
}

void CameraStationOperations::takePhoto(const nlohmann::json& info)
{
    // Held weakly, so a still that arrives after this object is gone is dropped without a reply.
    std::weak_ptr<CameraStationOperations> weak = weak_from_this();
    const bool taken = captureStill([weak, info](std::optional<std::vector<std::uint8_t>> jpeg,
                                                 std::optional<host::Error> failure) {
        auto self = weak.lock();
        if (!self)
            return;
        if (!jpeg) {
            LOG_ERROR("拍摄图片失败{}", failure ? failure->reason : std::string());
            // Answered, and the busy mark cleared, so later photos are not refused.
            self->reportError(failure ? &*failure : nullptr, "", info);
            self->m_busy = false;
            return;
        }
        LOG_INFO("拍照结束");
        auto url = self->saveFile(*jpeg, "jpg");
        if (!url)
            LOG_ERROR("保存图片失败");
        // A failed save leaves url empty: download skips it, and the reply still carries code 1
        // with an empty filePath.
        download(url.value_or(""));
        self->m_owner.replyToOperation(info, 1, {{"filePath", url.value_or("")}});
        self->m_busy = false;
    });
    // Without a connection no callback will run, so the error reply and the cleared busy mark
    // happen here, synchronously.
    if (!taken) {
        LOG_ERROR("{}", m_style.noConnectionLog);
        reportError(nullptr, m_style.noConnectionReason, info);
        m_busy = false;
    }
}

// ---- Recordings ----

bool CameraStationOperations::startRecording(std::function<void()> started,
                                             std::function<void(const std::filesystem::path&)> finished)
{
    if (!m_movie)
        return false;
    // The callbacks are replaced on each start, but the Recorder is made only once; its handlers
    // read the current members, so an earlier recording's events reach the latest callbacks.
    m_started = std::move(started);
    m_finished = std::move(finished);
    std::weak_ptr<CameraStationOperations> weak = weak_from_this();
    if (!m_recorder)
        m_recorder = std::make_shared<CameraCapture::Recorder>(
            [weak](const std::filesystem::path& path) {
                auto self = weak.lock();
                if (self && !self->m_abandoned.contains(path) && self->m_started)
                    self->m_started();
            },
            [weak](const std::filesystem::path& path) {
                auto self = weak.lock();
                if (!self)
                    return;
                // Cleared only for the matching file, since a newer recording may already own
                // m_recordingPath.
                if (self->m_recordingPath == path)
                    self->m_recordingPath.reset();
                // erase returns 1 only for an abandoned file, which is then deleted instead of
                // being told.
                if (self->m_abandoned.erase(path)) {
                    std::error_code ec;
                    std::filesystem::remove(path, ec);
                    LOG_INFO("dropped recording {}", path.filename().string());
                    return;
                }
                if (self->m_finished)
                    self->m_finished(path);
            });
    auto path = createVideoFilePath();
    // Set before recording starts, so abandonRecording can name this file until its end is told.
    m_recordingPath = path;
    m_movie->startRecording(path, m_recorder);
    return true;
}

void CameraStationOperations::startTimer(std::function<void()> second)
{
    std::weak_ptr<CameraStationOperations> weak = weak_from_this();
    m_timer = host::Timer::scheduled(host::Seconds(1), true, [weak, second = std::move(second)](host::Timer&) {
        // A copy: the tick may stop the recording, and with it this timer.
        if (auto tick = second; weak.lock() && tick)
            tick();
    });
}

void CameraStationOperations::stopRecording()
{
    if (m_movie)
        m_movie->stopRecording();
    if (m_timer)
        m_timer->invalidate();
    m_timer.reset();
    m_videoDuration = 0;
}

bool CameraStationOperations::abandonRecording()
{
    if (!m_recordingPath)
        return false;
    // Marked before stopping, so the finish event that the stop causes already finds the file
    // abandoned.
    m_abandoned.insert(*m_recordingPath);
    m_recordingPath.reset();
    stopRecording();
    return true;
}
