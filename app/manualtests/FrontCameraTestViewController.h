#pragma once
// The front camera item ("FrontCamera"): the operator judges a live preview of the front camera with
// three verdicts, each followed by a still that is uploaded and attached to the item's result. In
// station mode the screen also takes photos (1009) and records videos (1011, stopped by 1007 or by
// itself at the 31st second), reporting with each video how hard the phone was shaken meanwhile.
// Capture callbacks hop to the main queue, where the screen's state lives.
#include "app/core/AppBaseViewController.h"
#include "app/manualtests/CameraCapture.h"
#include "app/manualtests/CameraStationOperations.h"
#include "app/manualtests/CameraTopBar.h"
#include "app/manualtests/ZQCameraShake.h"
#include "host/media/CaptureDevice.h"
#include "host/media/CaptureDeviceInput.h"
#include "host/media/CaptureMovieFileOutput.h"
#include "host/media/CaptureSession.h"
#include "host/media/CaptureStillImageOutput.h"
#include "host/ui/CaptureVideoPreviewLayer.h"
#include "host/ui/Label.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class FrontCameraTestViewController : public AppBaseViewController {
public:
    static constexpr std::int32_t kTestItemId = 0x40;
    static constexpr const char* kTestKey = "FrontCamera";

    FrontCameraTestViewController();
    ~FrontCameraTestViewController() override;

    std::int64_t getTestItemId() const override { return kTestItemId; }
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void viewDidLayoutSubviews() override;
    void touchesBegan(const host::ui::TouchSet& touches, const host::ui::Event& event) override;
    void handlePCOperation(const host::Notification& notification) override;

    using AppBaseViewController::testFailed;
    void testFailed() override;             // "无法打开/报错": code 2
    void testFailedBlurred();               // "模糊/抖动": code 11
    void testPassSel();                     // "拍照正常"
    void takePhoto();

    void refreshTimeLabel();
    ZQCameraShake& shaker();

    // ---- What tests look at ----
    const host::media::CaptureSessionPtr& session() const { return m_ops->session(); }
    const std::shared_ptr<host::media::CaptureStillImageOutput>& stillImageOutput() const { return m_ops->stillOutput(); }
    const std::shared_ptr<host::media::CaptureMovieFileOutput>& movieFileOutput() const { return m_ops->movieOutput(); }
    const std::shared_ptr<host::ui::View>& mPlaceHolderView() const { return m_placeHolder; }
    const std::shared_ptr<host::ui::Label>& mCheckingHintLabel() const { return m_hintLabel; }
    const std::shared_ptr<host::ui::CaptureVideoPreviewLayer>& previewLayer() const { return m_previewLayer; }
    const CameraTopBar* topBar() const { return m_topBar.get(); }
    bool handleRoboticTaskBusy() const { return m_ops->busy(); }
    std::int64_t videoDuration() const { return m_ops->videoDuration(); }
    // The focus squares drawn now.
    std::size_t focusSquares() const;

private:
    void initialSession();
    void setupRecordVideo();
    void layoutSubviews();
    void startRecordClick();
    void stopRecord();
    void recordingStarted();
    void recordingFinished(const std::filesystem::path& path);

    // The station's photos and videos, for the session and its outputs.
    std::shared_ptr<CameraStationOperations> m_ops;
    host::media::CaptureDeviceInputPtr m_videoInput;
    std::shared_ptr<host::ui::CaptureVideoPreviewLayer> m_previewLayer;

    std::unique_ptr<CameraTopBar> m_topBar;
    std::shared_ptr<host::ui::View> m_placeHolder;
    std::shared_ptr<host::ui::Label> m_hintLabel;
    std::shared_ptr<host::ui::View> m_btnContainer;
    std::shared_ptr<host::ui::Button> m_failedBtn, m_obscureBtn, m_passBtn;
    std::vector<std::weak_ptr<host::ui::View>> m_focusSquares;

    std::unique_ptr<ZQCameraShake> m_shaker;
};
