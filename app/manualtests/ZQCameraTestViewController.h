#pragma once
// The rear camera item ("MainCamera"): the operator judges a live preview of the rear wide-angle camera
// with four verdicts, each of which also takes a still and uploads it. In station mode the same screen
// answers the station's photo (1009), video (1011 then 1007), focus (1013) and serial capture (1016
// videos, 1017 photos over several cameras) operations, storing files where the station's file server
// serves them.
//
// Its view comes from the nib of its name (registered with the manual test classes), whose four
// outlets it holds weakly. Capture callbacks reach the screen on the capture thread; each hops to the
// main queue first, where all of the screen's state lives.
#include "app/core/AppBaseViewController.h"
#include "app/manualtests/CameraCapture.h"
#include "app/manualtests/CameraStationOperations.h"
#include "app/manualtests/CameraTopBar.h"
#include "host/foundation/Signal.h"
#include "host/media/CaptureDevice.h"
#include "host/media/CaptureDeviceInput.h"
#include "host/media/CaptureMovieFileOutput.h"
#include "host/media/CaptureSession.h"
#include "host/media/CaptureStillImageOutput.h"
#include "host/ui/CaptureVideoPreviewLayer.h"
#include "host/ui/ImageView.h"
#include "host/ui/Label.h"
#include "host/ui/LayoutConstraint.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class ZQCameraTestViewController : public AppBaseViewController {
public:
    static constexpr std::int32_t kTestItemId = 0x20;
    static constexpr const char* kTestKey = "MainCamera";
    // Stills above this many bytes are re-encoded to at most 100 KB before the upload.
    static constexpr std::size_t kLargestPlainPhoto = CameraCapture::kLargestPlainPhoto;

    ZQCameraTestViewController();
    ~ZQCameraTestViewController() override;

    std::int64_t getTestItemId() const override { return kTestItemId; }
    // Registers the nib "ZQCameraTestViewController" (the interface file): the root view with the
    // preview container, the description label, the button container and the top constraint.
    static void registerNib();

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void viewDidLayoutSubviews() override;
    void touchesBegan(const host::ui::TouchSet& touches, const host::ui::Event& event) override;
    void handlePCOperation(const host::Notification& notification) override;

    // Verdicts: tag 100 gives 11, 101 gives 17, any other 2; each takes and uploads a photo first.
    void testFail(host::ui::View& sender);
    void testPassSel();
    void takePhoto();

    // ---- Offered to the station operations ----
    void changeFocusMode(host::media::CaptureFocusMode mode);
    std::string getFileNamePrefix() const;
    void refreshTimeLabel();
    // Switches the session to the camera of a code (2 wide, 4 ultra-wide, 8 telephoto, 16 front);
    // answers whether that camera is now in use.
    bool changeInputSourceCamera(int cameraCode);

    // ---- Outlets (held weakly; the nib's views are owned by the view tree) ----
    std::weak_ptr<host::ui::View> mPlaceholderView;
    std::weak_ptr<host::ui::View> btnsContainer;
    std::weak_ptr<host::ui::Label> desLabel;
    std::weak_ptr<host::ui::LayoutConstraint> topBound;

    // ---- What tests look at ----
    const host::media::CaptureSessionPtr& session();
    int cameraPosition() const { return m_cameraPosition; }
    const host::media::CaptureDevicePtr& defaultCamera();
    const host::media::CaptureDevicePtr& wideAngelCamera() const { return m_wide; }
    const host::media::CaptureDevicePtr& ultraWideAngelCamera() const { return m_ultraWide; }
    const host::media::CaptureDevicePtr& telephotoCamera() const { return m_telephoto; }
    const host::media::CaptureDevicePtr& frontCamera() const { return m_front; }
    const host::media::CaptureDevicePtr& currentCamera() const { return m_current; }
    const std::shared_ptr<host::media::CaptureStillImageOutput>& stillImageOutput() const { return m_ops->stillOutput(); }
    const std::shared_ptr<host::media::CaptureMovieFileOutput>& videoOutput() const { return m_ops->movieOutput(); }
    const std::shared_ptr<host::ui::CaptureVideoPreviewLayer>& previewLayer() const { return m_previewLayer; }
    const std::shared_ptr<host::ui::ImageView>& focusImg() const { return m_focusImg; }
    const std::shared_ptr<host::ui::Label>& videoDurationLabel() const { return m_videoDurationLabel; }
    const std::vector<std::shared_ptr<host::ui::Button>>& buttons() const { return m_buttons; }
    const CameraTopBar* topBar() const { return m_topBar.get(); }
    int operationId() const { return m_operationId; }
    bool handleRoboticTaskBusy() const { return m_ops->busy(); }
    std::int32_t videoDuration() const { return static_cast<std::int32_t>(m_ops->videoDuration()); }

private:
    void configSession();
    void configCameras();
    void configCurrentCamera(const host::media::CaptureDevicePtr& device);
    void initUI();
    void initPreviewlayer();
    void initButtons();
    void observeFocus(const host::media::CaptureDevicePtr& device);
    void setFifteenFramesPerSecond(const host::media::CaptureDevicePtr& device);

    // Station operations.
    void focusChanged(bool adjusting);
    void startFocusTimeout();
    void cancelFocusTimeout();
    void focusTimeout();
    void startRecord();
    void stopRecord();
    void recordingStarted();
    void recordingFinished(const std::filesystem::path& path);
    void startSerialRecord(int step);
    // A new serial run starts afresh: what the run before it left under way (its focus time-out, its
    // 5 s stop, a capture scheduled after a camera switch, a still being taken, a recording going) is
    // cancelled or dropped, so that none of it acts on the new run; the earlier run is not answered.
    void abandonSerialRun();
    // The cancelling half of abandoning a run, which its end does too: the focus time-out, the 5 s stop,
    // the capture scheduled after a switch are cancelled, and a still under way is dropped when it comes.
    void cancelSerialRunWork();
    // Stops and drops the recording under way, if any (its file is deleted); answers whether there was one.
    bool abandonRecordingUnderWay();
    void startTakePhoto();
    void sendRecordedDataToPC(bool success);
    void appendSerialEntry(const std::string& cameraType, const std::string& systemType, const std::string& filePath,
                           const std::string& message);
    void nextSerialStep();
    // Answers the operation under way (a serial run with its entries so far); nothing without one.
    void reportErrorToPc(const host::Error* error, const std::string& message);

    int m_cameraPosition = 0;
    // The station's photos and videos, for the session and its outputs.
    std::shared_ptr<CameraStationOperations> m_ops;
    host::media::CaptureDevicePtr m_default, m_wide, m_ultraWide, m_telephoto, m_front, m_current;
    bool m_defaultLooked = false;
    host::media::CaptureDeviceInputPtr m_videoInput;
    std::shared_ptr<host::ui::CaptureVideoPreviewLayer> m_previewLayer;
    host::Disposable m_focusObservation;

    std::unique_ptr<CameraTopBar> m_topBar;
    std::shared_ptr<host::ui::ImageView> m_focusImg;
    std::shared_ptr<host::ui::Label> m_videoDurationLabel;
    std::vector<std::shared_ptr<host::ui::Button>> m_buttons;

    nlohmann::json m_focusDic = nlohmann::json::object();
    int m_operationId = 0;
    int m_currentStep = 0;
    nlohmann::json m_serialRecordData = nlohmann::json::array();
    host::RunLoop::TaskId m_focusTimeoutTask = 0;
    host::RunLoop::TaskId m_serialStopTask = 0;
    // The capture a switch to a camera without auto focus schedules.
    host::RunLoop::TaskId m_delayedCaptureTask = 0;
    // Counts serial runs: a still that completes for an earlier run is dropped.
    std::uint64_t m_serialRun = 0;
};
