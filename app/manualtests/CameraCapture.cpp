/*
 * Builds the pieces the camera screens share: a JPEG still output, a preview layer set into a
 * holder view, outlined verdict buttons and the verdict photo. takeVerdictPhoto asks the output's
 * video connection for one still and copies its JPEG. On the main queue it then shrinks large
 * stills, names the file and passes it to a new upload manager along with the caller's callback.
 * Recorder passes the movie output's start and finish events to two callbacks, each posted to the
 * main queue with the file path.
 */
#include "app/manualtests/CameraCapture.h"

#include "app/core/DataManager.h"
#include "app/core/ImageCategory.h"
#include "app/core/Util.h"
#include "app/request/OSSUploadManager.h"
#include "app/sharedui/OutlineButton.h"
#include "app/sharedui/StringCategoryAdditions.h"
#include "app/telemetry/ZQSensorManager.h"
#include "host/foundation/AppEnvironment.h"
#include "host/foundation/DispatchQueue.h"
#include "host/graphics/ImageCodec.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

std::shared_ptr<host::ui::Button> CameraCapture::verdictButton(const std::string& title, host::ui::EdgeInsets insets)
{
    using namespace host::ui;
    auto button = OutlineButton::initOutlineButton(Color::fromRgb255(174, 174, 174), Color::black());
    button->setTitle(title, ControlStates::Normal);
    button->setTitleColor(Color::black(), ControlStates::Normal);
    // The title may wrap to two lines and also shrink to fit the width, so long localized titles
    // stay inside the insets.
    button->titleLabel()->setNumberOfLines(2);
    button->titleLabel()->setAdjustsFontSizeToFitWidth(true);
    button->titleLabel()->setTextAlignment(TextAlignment::Center);
    button->setContentEdgeInsets(insets);
    return button;
}

std::shared_ptr<host::media::CaptureStillImageOutput> CameraCapture::jpegStillOutput()
{
    auto still = host::media::CaptureStillImageOutput::create();
    still->setOutputSettingsCodecJpeg();
    return still;
}

std::shared_ptr<host::ui::CaptureVideoPreviewLayer> CameraCapture::attachPreview(host::ui::View& holder,
                                                                                 const host::media::CaptureSessionPtr& session)
{
    auto preview = host::ui::CaptureVideoPreviewLayer::create(session);
    preview->setVideoGravity(host::media::VideoGravity::ResizeAspectFill);
    preview->setFrame(holder.bounds());
    // Index 0 puts the preview beneath every existing sublayer, so the holder's subviews stay
    // visible over the picture.
    holder.layer()->insertSublayer(preview, 0);
    // Aspect fill overflows the holder on one axis; clipping keeps that overflow from covering
    // neighbouring views.
    holder.layer()->setMasksToBounds(true);
    return preview;
}

bool CameraCapture::takeVerdictPhoto(const std::shared_ptr<host::media::CaptureStillImageOutput>& output,
                                     const std::string& testKey, std::function<void(const std::string& result)> uploaded)
{
    // A missing output is handled like a missing connection: the event is reported and false is
    // returned.
    auto connection = output ? output->videoConnection() : nullptr;
    if (!connection) {
        // The collection learns of phones whose camera gives nothing.
        const auto channel = DataManager::sharedInstance().getChannelName();
        // The IMEI falls back to "unknown" when Util::isEmpty judges it empty; channel and serial
        // fall back only when absent.
        const auto imei = Util::deStringValueForKey("IMEI");
        const auto sn = Util::deStringValueForKey("SERIAL");
        ZQSensorManager::shareManager().trackEventWithName(
            "hitNoCapture", nlohmann::json{{"channel", channel.value_or("unknown")},
                                          {"imei", Util::isEmpty(imei) ? std::string("unknown") : *imei},
                                          {"sn", sn.value_or("unknown")}});
        return false;
    }
    connection->setVideoOrientation(host::media::CaptureVideoOrientation::Portrait);
    output->captureStillImageAsynchronously(
        connection, [testKey, uploaded = std::move(uploaded)](host::media::SampleBufferPtr still, const host::Error*) {
            // Without a still or its JPEG nothing is uploaded and uploaded is not called.
            if (!still || !still->jpegData())
                return;
            auto data = *still->jpegData();
            // The bytes are moved into the main-queue task, so decoding, compression and the
            // upload start on the main thread.
            host::DispatchQueue::main().async([data = std::move(data), testKey, uploaded]() mutable {
                if (data.size() > kLargestPlainPhoto) {
                    if (auto image = host::ui::imageFromData(data))
                        data = ImageCategory::compressImage(*image, 100);
                }
                const double millis = host::AppEnvironment::current().clock().secondsSince1970() * 1000.0;
                // The timestamp is formatted with no decimals, so 1500.4 ms gives
                // "<uuid>_1500.jpg".
                const std::string name = StringCategoryAdditions::generateUuidString() + fmt::format("_{:.0f}.jpg", millis);
                OSSUploadManager::create()->uploadToALiData(std::move(data), name, testKey, uploaded, nullptr);
            });
        });
    // True only means the capture was requested; only uploaded learns how the upload went.
    return true;
}

CameraCapture::Recorder::Recorder(std::function<void(const std::filesystem::path& path)> started,
                                  std::function<void(const std::filesystem::path& path)> finished)
    : m_started(std::move(started)), m_finished(std::move(finished))
{
}

void CameraCapture::Recorder::captureOutputDidStartRecording(host::media::CaptureMovieFileOutput&,
                                                             const std::filesystem::path& path)
{
    // The callback and the path are copied into the task, so the task does not depend on this
    // Recorder after the hop.
    host::DispatchQueue::main().async([started = m_started, path] { started(path); });
}

void CameraCapture::Recorder::captureOutputDidFinishRecording(host::media::CaptureMovieFileOutput&,
                                                              const std::filesystem::path& path, const host::Error*)
{
    host::DispatchQueue::main().async([finished = m_finished, path] { finished(path); });
}
