/*
 * Builds the front-camera screen: a top bar, a black preview area, a hint, and three verdict
 * buttons. The capture session and its outputs are held by the CameraStationOperations object
 * created in the constructor, so session() and the output accessors read through it. viewDidLoad
 * lays out the views and builds the session, adding a movie output in station mode. The preview
 * layer is attached on the first layout that finds both the placeholder and the session, and the
 * session runs only while the screen is visible. Taps below the top bar set the focus point and
 * draw a fading square. Station operations arrive in handlePCOperation, and the recording
 * callbacks reply to the operation m_ops has stored.
 */
#include "app/manualtests/FrontCameraTestViewController.h"

#include "app/core/DataManager.h"
#include "app/core/JsonModel.h"
#include "app/core/LocalizedText.h"
#include "app/core/StationNotifications.h"
#include "app/core/StationReply.h"
#include "app/core/Util.h"
#include "app/request/UploadImageResultModel.h"
#include "app/request/ZQDownloader.h"
#include "app/sharedui/StringCategoryAdditions.h"
#include "app/sharedui/ZQBundle.h"
#include "app/station/ZQFileManager.h"
#include "host/foundation/AppEnvironment.h"
#include "host/foundation/DispatchQueue.h"
#include "host/foundation/FileManager.h"
#include "host/foundation/Log.h"
#include "host/foundation/UserDefaults.h"
#include "host/foundation/Value.h"
#include "host/graphics/Font.h"
#include "host/ui/ConstraintMaker.h"
#include "host/ui/Screen.h"
#include "host/ui/ShapeLayer.h"
#include "host/ui/Touch.h"

using namespace host::ui;
using host::media::CaptureDevice;
using host::media::CaptureDevicePosition;
using host::media::CaptureFocusMode;
using host::media::CaptureSessionPreset;

namespace {

// refreshTimeLabel stops a recording once the counted duration passes this, so at 31.
constexpr std::int64_t kLongestClip = 30;

} // namespace

FrontCameraTestViewController::FrontCameraTestViewController()
    : m_ops(CameraStationOperations::create(*this, {.side = "前置",
                                                    .videoFolder = "videoFolderF",
                                                    .taggedReasons = false,
                                                    .noConnectionLog = "拍照异常",
                                                    .noConnectionReason = "error: captureConnection is nil",
                                                    .fileNamePrefix = {}}))
{
}
FrontCameraTestViewController::~FrontCameraTestViewController() = default;

// Created on first use. The record operation starts it, and recordingFinished reads its top speed
// before stopping it.
ZQCameraShake& FrontCameraTestViewController::shaker()
{
    if (!m_shaker)
        m_shaker = std::make_unique<ZQCameraShake>();
    return *m_shaker;
}

// ---- Lifecycle ----

void FrontCameraTestViewController::viewDidLoad()
{
    AppBaseViewController::viewDidLoad();
    view()->setBackgroundColor(Color::white());
    std::weak_ptr<host::Object> weak = weak_from_this();
    // The back action holds the screen weakly, so the top bar, which the screen owns, does not
    // keep the screen alive.
    m_topBar = std::make_unique<CameraTopBar>(*this, [weak] {
        if (auto self = std::dynamic_pointer_cast<FrontCameraTestViewController>(weak.lock()))
            self->backButtonEvent();
    });
    m_topBar->setTitle(ZQLocalized("前置摄像头"));
    auto& root = *view();
    root.addSubview(m_topBar->navView());

    m_placeHolder = View::create();
    // The placeholder ignores touches, so taps on the preview reach the screen's touchesBegan for
    // focusing.
    m_placeHolder->setUserInteractionEnabled(false);
    m_placeHolder->setBackgroundColor(Color::black());
    root.addSubview(m_placeHolder);
    m_hintLabel = Label::create();
    m_hintLabel->setText(ZQLocalized("请观察预览画面是否正常"));
    m_hintLabel->setTextColor(Color::black());
    m_hintLabel->setTextAlignment(TextAlignment::Center);
    m_hintLabel->setAdjustsFontSizeToFitWidth(true);
    root.addSubview(m_hintLabel);
    m_btnContainer = View::create();
    m_btnContainer->setBackgroundColor(Color::white());
    root.addSubview(m_btnContainer);

    struct Spec {
        const char* title;
        // Selects which verdict method the button calls and which member stores it.
        int which; // 0 failed, 1 blurred, 2 pass
        EdgeInsets insets;
    } specs[] = {{localizableText("无法打开/报错"), 0, {10, 20, 10, 20}},
                 {localizableText("模糊/抖动"), 1, {10, 10, 10, 10}},
                 {localizableText("拍照正常"), 2, {10, 20, 10, 20}}};
    std::shared_ptr<Button> previous;
    for (const auto& spec : specs) {
        auto button = CameraCapture::verdictButton(ZQLocalized(spec.title), spec.insets);
        const int which = spec.which;
        button->addTarget(ControlEvent::TouchUpInside, [weak, which](Control&) {
            auto self = std::dynamic_pointer_cast<FrontCameraTestViewController>(weak.lock());
            if (!self)
                return;
            if (which == 0)
                self->testFailed();
            else if (which == 1)
                self->testFailedBlurred();
            else
                self->testPassSel();
        });
        m_btnContainer->addSubview(button);
        // Each button fills the container's height and sits 16 points right of the one before it,
        // at equal width. Pinning the pass button to the right edge afterwards makes the three
        // share the rest: in a 375-point container, (375 - 4*16) / 3 ≈ 103.7 points each.
        makeConstraints(*button, [&](ConstraintMaker& make) {
            make.top().bottom().equalTo(m_btnContainer);
            if (previous) {
                make.left().equalTo(previous->rightAnchor()).offset(16);
                make.width().equalTo(previous);
            } else {
                make.left().equalTo(m_btnContainer).offset(16);
            }
        });
        previous = button;
        (which == 0 ? m_failedBtn : which == 1 ? m_obscureBtn : m_passBtn) = button;
    }
    makeConstraints(*m_passBtn, [&](ConstraintMaker& make) { make.right().equalTo(m_btnContainer).offset(-16); });

    // The preview starts 2 points below the top bar.
    const double top = m_topBar->height() + 2;
    makeConstraints(*m_btnContainer, [&](ConstraintMaker& make) {
        make.left().right().equalTo(&root);
        make.bottom().equalTo(&root).offset(-16);
        make.height().equalTo(56);
    });
    makeConstraints(*m_hintLabel, [&](ConstraintMaker& make) {
        make.left().right().equalTo(&root);
        make.bottom().equalTo(m_btnContainer->topAnchor()).offset(-16);
        make.height().equalTo(24);
    });
    makeConstraints(*m_placeHolder, [&](ConstraintMaker& make) {
        make.left().right().equalTo(&root);
        make.top().equalTo(&root).offset(top);
        make.bottom().equalTo(m_hintLabel->topAnchor()).offset(-16);
    });

    // setupRecordVideo adds to the session created just before it.
    initialSession();
    if (robotCheck())
        setupRecordVideo();
}

void FrontCameraTestViewController::viewWillAppear(bool animated)
{
    AppBaseViewController::viewWillAppear(animated);
    if (m_topBar)
        m_topBar->leftBtn()->setHidden(false);
}

void FrontCameraTestViewController::viewDidAppear(bool animated)
{
    AppBaseViewController::viewDidAppear(animated);
    if (session())
        session()->startRunning();
    if (robotCheck())
        announceToStation();
}

void FrontCameraTestViewController::viewWillDisappear(bool animated)
{
    AppBaseViewController::viewWillDisappear(animated);
    if (m_shaker)
        m_shaker->stop();
}

void FrontCameraTestViewController::viewDidDisappear(bool animated)
{
    AppBaseViewController::viewDidDisappear(animated);
    if (session())
        session()->stopRunning();
}

void FrontCameraTestViewController::viewDidLayoutSubviews()
{
    AppBaseViewController::viewDidLayoutSubviews();
    layoutSubviews();
}

void FrontCameraTestViewController::layoutSubviews()
{
    // The preview is attached only once. Layouts that find no session yet leave it for a later
    // layout.
    if (m_previewLayer || !m_placeHolder || !session())
        return;
    m_previewLayer = CameraCapture::attachPreview(*m_placeHolder, session());
}

// ---- Session ----

void FrontCameraTestViewController::initialSession()
{
    const int type = Util::intValueForKey("robot_camera_type");
    LOG_INFO("前置 initialSession type = {}", type);
    auto session = host::media::CaptureSession::create();
    CaptureSessionPreset preset;
    // A non-iPhone uses Photo. An iPhone in station mode uses High when robot_camera_type is 1 and
    // Photo otherwise. An iPhone outside station mode uses 640x480.
    if (!Util::isIPhone())
        preset = CaptureSessionPreset::Photo;
    else if (robotCheck())
        preset = type == 1 ? CaptureSessionPreset::High : CaptureSessionPreset::Photo;
    else
        preset = CaptureSessionPreset::Preset640x480;
    session->setSessionPreset(preset);
    auto front = CaptureDevice::deviceWithPosition(CaptureDevicePosition::Front);
    auto input = host::media::CaptureDeviceInput::create(front);
    if (input.ok() && session->canAddInput(input.value())) {
        // The input is kept only when it was added. touchesBegan reaches the device through it, so
        // without it, taps draw the square but do not focus.
        m_videoInput = input.value();
        session->addInput(m_videoInput);
    }
    auto still = CameraCapture::jpegStillOutput();
    if (session->canAddOutput(still))
        session->addOutput(still);
    else
        still = nullptr;
    m_ops->setOutputs(session, still, nullptr);
}

void FrontCameraTestViewController::setupRecordVideo()
{
    LOG_INFO("setupRecordVideo");
    auto movie = host::media::CaptureMovieFileOutput::create();
    if (session()->canAddOutput(movie))
        session()->addOutput(movie);
    // Only a movie output with a video connection is registered. Otherwise movieFileOutput() stays
    // null, and startRecordClick answers a record request with an error.
    if (movie->videoConnection())
        m_ops->setOutputs(session(), stillImageOutput(), movie);
    else
        LOG_ERROR("AVCaptureConnection = nil");
}

// ---- Tap to focus ----

std::size_t FrontCameraTestViewController::focusSquares() const
{
    // Squares whose view is gone or already removed are not counted, although their expired
    // entries stay in the list.
    std::size_t n = 0;
    for (const auto& w : m_focusSquares)
        if (auto v = w.lock(); v && v->superview())
            ++n;
    return n;
}

void FrontCameraTestViewController::touchesBegan(const TouchSet& touches, const Event&)
{
    if (touches.empty() || !m_topBar)
        return;
    const Point p = touches.front()->location(view().get());
    // Taps on or above the top bar neither focus nor draw a square.
    if (!(p.y > m_topBar->height()))
        return;
    if (auto device = m_videoInput ? m_videoInput->device() : nullptr) {
        (void)device->lockForConfiguration();
        // Both the mode and the point are checked before either is set.
        if (device->isFocusModeSupported(CaptureFocusMode::AutoFocus) && device->isFocusPointOfInterestSupported()) {
            // The vertical fraction is passed first: a tap at (100, 300) in a 400 by 800 view
            // gives (0.375, 0.25).
            const Size size = view()->bounds().size;
            (void)device->setFocusPointOfInterest(p.y / size.height, p.x / size.width);
            (void)device->setFocusMode(CaptureFocusMode::AutoFocus);
        }
        device->unlockForConfiguration();
    }
    // A 60-point square centred on the tap shrinks from 1.1 to 0.9 in 0.7 s, returns to normal
    // size in 1.0 s, and then removes itself.
    auto square = View::create({p.x - 30, p.y - 30, 60, 60});
    square->setBackgroundColor(Color::clear());
    auto shape = ShapeLayer::create();
    shape->setFrame({0, 0, 60, 60});
    shape->setPath(BezierPath::rect({0, 0, 60, 60}));
    shape->setStrokeColor(Color::green());
    shape->setFillColor(Color::clear());
    shape->setLineWidth(1);
    square->layer()->addSublayer(shape);
    square->setTransform(AffineTransform::scale(1.1, 1.1));
    view()->addSubview(square);
    m_focusSquares.push_back(square);
    // The animation blocks hold the square weakly, so only the view hierarchy keeps it alive.
    std::weak_ptr<View> weak = square;
    View::animate(
        0.7, [weak] { if (auto v = weak.lock()) v->setTransform(AffineTransform::scale(0.9, 0.9)); },
        [weak](bool) {
            View::animate(
                1.0, [weak] { if (auto v = weak.lock()) v->setTransform(AffineTransform()); },
                [weak](bool) {
                    if (auto v = weak.lock())
                        v->removeFromSuperview();
                });
        });
}

// ---- Verdicts and the verdict photo ----

void FrontCameraTestViewController::testFailed()
{
    // The result is recorded before the photo is requested; the photo's upload later attaches its
    // url under the same key.
    testFailedWithType(TestResultType::Operator);
    takePhoto();
}

void FrontCameraTestViewController::testFailedBlurred()
{
    // Code 11 marks a blurred or shaky picture, as opposed to the plain failure.
    testFailed(11, TestResultType::Operator);
    takePhoto();
}

void FrontCameraTestViewController::testPassSel()
{
    testPassWithType(TestResultType::Operator);
    takePhoto();
}

void FrontCameraTestViewController::takePhoto()
{
    const bool taken = CameraCapture::takeVerdictPhoto(stillImageOutput(), kTestKey, [](const std::string& result) {
        // The storage client answers on its own thread; the results list is written on main.
        host::DispatchQueue::main().async([result] {
            // Only an accepted url updates the FrontCamera screenshot. The raw answer is stored in
            // user defaults whether it parses or not.
            auto model = JsonModel::fromJsonString<UploadImageResultModel>(result);
            if (!model.ok()) {
                LOG_ERROR("UploadImageResultModel error = {}", model.error().reason);
            } else if (auto url = (*model)->acceptedUrl()) {
                DataManager::sharedInstance().updateScreenshotWithAppCode(kTestKey, *url, 1);
            } else {
                LOG_ERROR("信号图片url错误:{}", result);
            }
            host::UserDefaults::standard().setString("OSSFrontCameraImageUrl", result);
            host::UserDefaults::standard().synchronize();
        });
    });
    if (!taken)
        LOG_ERROR("可能是相机坏了");
}

// ---- Recording time ----

void FrontCameraTestViewController::refreshTimeLabel()
{
    m_ops->countSecond();
    if (m_ops->videoDuration() > kLongestClip)
        stopRecord();
}

// ---- Station operations ----

void FrontCameraTestViewController::handlePCOperation(const host::Notification& notification)
{
    const auto& info = notification.userInfo;
    const int id = static_cast<int>(host::value::intOf(info, kOperationIdKey));
    switch (id) {
    // A stop replaces the stored operation with its own, so the reply from recordingFinished
    // answers the stop request. A clip stopped at the time limit answers the record request
    // instead.
    case CameraStationOperations::kOpStopRecording:
        LOG_INFO("处理停止录制");
        if (m_ops->isRecording()) {
            m_ops->setOperation(info);
            stopRecord();
        } else {
            m_ops->reportError(nullptr, "error: is not recording", info);
        }
        break;
    case CameraStationOperations::kOpTakePhoto:
        // A second photo is refused while the helper is busy; busy is set here before the helper
        // takes the photo.
        if (m_ops->busy()) {
            m_ops->reportError(nullptr, "handleRoboticTaskBusy", info);
            break;
        }
        m_ops->setBusy(true);
        m_ops->takePhoto(info);
        break;
    case CameraStationOperations::kOpRecordVideo:
        LOG_INFO("处理录制视频");
        if (m_ops->isRecording()) {
            m_ops->reportError(nullptr, "error: is recording", info);
            break;
        }
        // The shake measurement starts first, and the operation is stored before recording is
        // requested, so the start callback replies to this request.
        shaker().start();
        m_ops->setOperation(info);
        startRecordClick();
        break;
    default:
        break;
    }
}

void FrontCameraTestViewController::startRecordClick()
{
    if (!movieFileOutput()) {
        LOG_ERROR("开始录制视频error：movieFileOutput = nil");
        // This report carries no operation, unlike the other error reports here.
        m_ops->reportError(nullptr, "error:movieFileOutput = nil");
        return;
    }
    LOG_INFO("开始录制视频 startRecordClick");
    // m_ops is ours: it calls back only while it, and so this screen, lives.
    m_ops->startRecording([this] { recordingStarted(); },
                          [this](const std::filesystem::path& path) { recordingFinished(path); });
}

void FrontCameraTestViewController::recordingStarted()
{
    // The record request is answered with 1 only once recording has actually started; the timer
    // then ticks refreshTimeLabel.
    replyToOperation(m_ops->operation(), 1);
    m_ops->startTimer([this] { refreshTimeLabel(); });
}

void FrontCameraTestViewController::stopRecord()
{
    m_ops->stopRecording();
}

void FrontCameraTestViewController::recordingFinished(const std::filesystem::path& path)
{
    auto data = host::FileManager::readData(path);
    // A file that cannot be read or saved leaves url empty and the result at 2.
    auto url = data ? m_ops->saveFile(*data, "mp4") : std::nullopt;
    int result = 1;
    if (!url) {
        result = 2;
        LOG_ERROR("保存失败");
    }
    // When saving failed, both download and the reply receive an empty path.
    CameraStationOperations::download(url.value_or(""));
    replyToOperation(m_ops->operation(), result,
                     {{"filePath", url.value_or("")}, {"gravityVariationSpeed", shaker().maxSpeed()}});
    shaker().stop();
}
