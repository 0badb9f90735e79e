/*
 * Runs the back camera check. A registered nib builds the preview area, the hint and the four
 * verdict buttons, and m_ops owns the capture session and its still and movie outputs. Operator
 * verdicts take a verdict photo and then report. Station operations enter through
 * handlePCOperation. m_operationId holds the single operation still waiting for its answer.
 * Operations that need focus start auto focus and a 7-second time-out, and focusChanged performs
 * the capture when the focus cycle ends. reportErrorToPc answers the waiting operation and clears
 * it. A serial run walks a list of cameras: it switches the input for each one, takes a photo or a
 * 5-second clip, and collects entries. sendRecordedDataToPC sends everything collected, and
 * bumping m_serialRun makes callbacks from earlier runs drop themselves.
 */
#include "app/manualtests/ZQCameraTestViewController.h"

#include "app/core/LocalizedText.h"
#include "app/core/StationNotifications.h"
#include "app/core/StationReply.h"
#include "app/request/ZQDownloader.h"
#include "app/sharedui/StringCategoryAdditions.h"
#include "app/sharedui/ZQBundle.h"
#include "app/station/ZQFileManager.h"
#include "host/device/Handset.h"
#include "host/foundation/AppEnvironment.h"
#include "host/foundation/DispatchQueue.h"
#include "host/foundation/FileManager.h"
#include "host/foundation/Log.h"
#include "host/foundation/Timer.h"
#include "host/foundation/UserDefaults.h"
#include "host/foundation/Value.h"
#include "host/graphics/Font.h"
#include "host/ui/Animation.h"
#include "host/ui/ConstraintMaker.h"
#include "host/ui/Nib.h"
#include "host/ui/Screen.h"
#include "host/ui/Touch.h"

#include <fmt/format.h>

#include <utility>


using namespace host::ui;
using host::media::CaptureDevice;
using host::media::CaptureDevicePosition;
using host::media::CaptureDeviceType;
using host::media::CaptureFocusMode;

namespace {

constexpr int kOpFocus = 1013;
constexpr int kOpSerialVideo = 1016;
constexpr int kOpSerialPhoto = 1017;
// This is how many seconds a waiting operation gets for its focus cycle before it is answered with
// "focus timeout".
constexpr double kFocusTimeout = 7;
// This is the length in seconds of each serial clip, counted from the moment recording starts.
constexpr double kSerialClip = 5;

// stoi reads the leading integer, so "13.4" gives 13. A version string with no leading number
// gives 0, which makes every version check below take the older path.
int majorSystemVersion()
{
    const auto version = host::device::Handset::current().systemVersion();
    try {
        return std::stoi(version);
    } catch (...) {
        return 0;
    }
}

std::string describe(const host::Error& error)
{
    return error.reason;
}

} // namespace

// The file name prefix is passed as a callback, so each saved file is named after the camera
// current at the time it is saved.
ZQCameraTestViewController::ZQCameraTestViewController()
    : m_ops(CameraStationOperations::create(*this, {.side = "后置",
                                                    .videoFolder = "videoFolder",
                                                    .taggedReasons = true,
                                                    .noConnectionLog = "拍照异常：获取captureConnection失败",
                                                    .noConnectionReason = "captureConnection is nil",
                                                    .fileNamePrefix = [this] { return getFileNamePrefix(); }}))
{
}

ZQCameraTestViewController::~ZQCameraTestViewController()
{
    // Pending main-loop tasks are cancelled here. If there is no current environment, nothing is
    // cancelled.
    if (auto* env = host::AppEnvironment::currentOrNull()) {
        if (m_focusTimeoutTask)
            env->mainLoop().cancel(m_focusTimeoutTask);
        if (m_serialStopTask)
            env->mainLoop().cancel(m_serialStopTask);
        if (m_delayedCaptureTask)
            env->mainLoop().cancel(m_delayedCaptureTask);
    }
}

// ---- The interface file ----

void ZQCameraTestViewController::registerNib()
{
    // The builder lays out the screen as follows. The preview placeholder is black and takes 62%
    // of the root's height; the hint label is 24 points high, 10 points below it; the button area
    // fills the space down to 16 points above the bottom. The owner's outlets are filled only when
    // the owner is this screen type.
    Nib::registerNib("ZQCameraTestViewController", [](host::Object* owner) {
        auto root = View::create({0, 0, Screen::main().width(), Screen::main().height()});
        root->setBackgroundColor(Color::white());
        auto placeholder = View::create();
        placeholder->setBackgroundColor(Color::black());
        placeholder->setAccessibilityIdentifier("mPlaceholderView");
        auto label = Label::create();
        label->setText(localizedText("请观察预览画面，判断后置摄像头是否正常"));
        label->setTextAlignment(TextAlignment::Center);
        label->setTextColor(Color::fromRgb(0x333333));
        label->setFont(Font::system(14));
        label->setAdjustsFontSizeToFitWidth(true);
        auto buttons = View::create();
        buttons->setBackgroundColor(Color::white());
        root->addSubview(placeholder);
        root->addSubview(label);
        root->addSubview(buttons);
        // The placeholder's top constraint is kept as topBound, so that initUI can set its
        // constant to the top bar's height.
        auto top = LayoutConstraint::make(placeholder.get(), LayoutAttribute::Top, LayoutRelation::Equal, root.get(),
                                          LayoutAttribute::Top, 1, 0)
                       ->activated();
        makeConstraints(*placeholder, [&](ConstraintMaker& make) {
            make.left().right().equalTo(root);
            make.height().equalTo(root).multipliedBy(0.62);
        });
        makeConstraints(*label, [&](ConstraintMaker& make) {
            make.left().right().equalTo(root).inset(16);
            make.top().equalTo(placeholder->bottomAnchor()).offset(10);
            make.height().equalTo(24);
        });
        makeConstraints(*buttons, [&](ConstraintMaker& make) {
            make.left().right().equalTo(root);
            make.top().equalTo(label->bottomAnchor());
            make.bottom().equalTo(root).offset(-16);
        });
        if (auto* screen = dynamic_cast<ZQCameraTestViewController*>(owner)) {
            screen->mPlaceholderView = placeholder;
            screen->btnsContainer = buttons;
            screen->desLabel = label;
            screen->topBound = top;
        }
        return std::vector<std::shared_ptr<View>>{root};
    });
}

void ZQCameraTestViewController::loadView()
{
    auto nib = Nib::nibWithName("ZQCameraTestViewController");
    // With no registered nib, or a nib that yields no views, the plain base view is used. The
    // outlets then stay empty, and initPreviewlayer and initButtons return early.
    auto views = nib ? nib->instantiate(this) : std::vector<std::shared_ptr<View>>{};
    if (views.empty()) {
        ViewController::loadView();
        return;
    }
    setView(views.front());
}

// ---- Lifecycle ----

void ZQCameraTestViewController::viewDidLoad()
{
    AppBaseViewController::viewDidLoad();
    // defaultCamera and configCameras cast this value to a capture position, so it must be set
    // before configSession runs.
    m_cameraPosition = 1;
    m_serialRecordData = nlohmann::json::array();
    // The session has to exist before initUI, because initPreviewlayer attaches the preview to it.
    configSession();
    initUI();
}

void ZQCameraTestViewController::viewWillAppear(bool animated)
{
    AppBaseViewController::viewWillAppear(animated);
    if (m_topBar)
        m_topBar->leftBtn()->setHidden(false);
    // session() creates the session if none exists yet, so the first appearance cannot find it
    // missing.
    session()->startRunning();
}

void ZQCameraTestViewController::viewDidAppear(bool animated)
{
    AppBaseViewController::viewDidAppear(animated);
    if (robotCheck()) {
        announceToStation();
        LOG_INFO("拍摄功能已经就绪");
    }
}

void ZQCameraTestViewController::viewWillDisappear(bool animated)
{
    AppBaseViewController::viewWillDisappear(animated);
    // Returning to continuous auto focus can answer a waiting operation with "not support focus"
    // when the camera lacks that mode. The ultra-wide camera is the exception.
    cancelFocusTimeout();
    changeFocusMode(CaptureFocusMode::ContinuousAutoFocus);
}

void ZQCameraTestViewController::viewDidDisappear(bool animated)
{
    AppBaseViewController::viewDidDisappear(animated);
    // The focus observation is dropped as well, so no focus ends arrive while the screen is
    // hidden.
    if (m_ops->session())
        m_ops->session()->stopRunning();
    m_focusObservation.dispose();
}

void ZQCameraTestViewController::viewDidLayoutSubviews()
{
    AppBaseViewController::viewDidLayoutSubviews();
    // The preview layer follows the placeholder's bounds on every layout pass.
    if (auto holder = mPlaceholderView.lock(); holder && m_previewLayer)
        m_previewLayer->setFrame(holder->bounds());
}

// ---- Session ----

const host::media::CaptureSessionPtr& ZQCameraTestViewController::session()
{
    // The session is created once. The existing still and movie outputs are passed along with it.
    if (!m_ops->session())
        m_ops->setOutputs(host::media::CaptureSession::create(), m_ops->stillOutput(), m_ops->movieOutput());
    return m_ops->session();
}

const host::media::CaptureDevicePtr& ZQCameraTestViewController::defaultCamera()
{
    // The flag makes the lookup happen once, even when it finds no camera.
    if (!m_defaultLooked) {
        m_defaultLooked = true;
        m_default = CaptureDevice::deviceWithPosition(static_cast<CaptureDevicePosition>(m_cameraPosition));
    }
    return m_default;
}

void ZQCameraTestViewController::configCameras()
{
    // Below major version 10, the wide camera falls back to the default camera; the ultra-wide
    // needs 13 and the telephoto needs 10; the front camera is always looked up. A missing camera
    // is only logged, and changeInputSourceCamera returns false for it later.
    const int major = majorSystemVersion();
    const auto position = static_cast<CaptureDevicePosition>(m_cameraPosition);
    m_wide = major >= 10 ? CaptureDevice::defaultDevice(CaptureDeviceType::BuiltInWideAngleCamera, position)
                         : defaultCamera();
    if (!m_wide)
        LOG_INFO("没有后置广角摄像头");
    m_ultraWide = major >= 13 ? CaptureDevice::defaultDevice(CaptureDeviceType::BuiltInUltraWideCamera, position)
                              : nullptr;
    if (!m_ultraWide)
        LOG_INFO("无法找到后置超广角相机");
    m_telephoto = major >= 10 ? CaptureDevice::defaultDevice(CaptureDeviceType::BuiltInTelephotoCamera, position)
                              : nullptr;
    if (!m_telephoto)
        LOG_INFO("无法找到后置长焦相机");
    m_front = CaptureDevice::deviceWithPosition(CaptureDevicePosition::Front);
    if (!m_front)
        LOG_INFO("无法找到前置相机");
}

void ZQCameraTestViewController::configSession()
{
    configCameras();
    configCurrentCamera(defaultCamera());
}

void ZQCameraTestViewController::setFifteenFramesPerSecond(const host::media::CaptureDevicePtr& device)
{
    // Setting both the minimum and maximum frame duration to 1/15 s fixes the rate at 15 fps. Only
    // the first range that contains 15 is used: a 2-30 range qualifies, a 60-120 range does not.
    // If no range qualifies, the rates stay unchanged.
    const host::media::MediaTime fifteen{1, 15};
    for (const auto& range : device->supportedFrameRateRanges()) {
        // Minimum duration 1/maxRate at most 1/15 s, maximum duration 1/minRate at least 1/15 s.
        if (range.maxRate >= 15 && range.minRate <= 15) {
            (void)device->setActiveVideoMaxFrameDuration(fifteen);
            (void)device->setActiveVideoMinFrameDuration(fifteen);
            break;
        }
    }
}

void ZQCameraTestViewController::observeFocus(const host::media::CaptureDevicePtr& device)
{
    std::weak_ptr<host::Object> weak = weak_from_this();
    // Only the new adjusting value is passed on; the previous value is ignored.
    m_focusObservation = device->observeAdjustingFocus([weak](bool now, bool) {
        // Told on the capture thread: the screen's state lives on main.
        host::DispatchQueue::main().async([weak, now] {
            if (auto self = std::dynamic_pointer_cast<ZQCameraTestViewController>(weak.lock()))
                self->focusChanged(now);
        });
    });
}

void ZQCameraTestViewController::configCurrentCamera(const host::media::CaptureDevicePtr& device)
{
    if (!device)
        return;
    // The old camera's observation is dropped first, so only the device being configured reports
    // focus changes.
    m_focusObservation.dispose();
    m_current = device;
    // The frame rate is changed only when the lock succeeds. Observation and input setup go ahead
    // either way.
    if (device->lockForConfiguration().ok()) {
        setFifteenFramesPerSecond(device);
        device->unlockForConfiguration();
    }
    observeFocus(device);
    auto input = host::media::CaptureDeviceInput::create(device);
    if (!input.ok()) {
        LOG_ERROR("无法创建AVCaptureDeviceInput");
        return;
    }
    m_videoInput = input.value();
    auto& s = *session();
    if (!s.canAddInput(m_videoInput)) {
        LOG_ERROR("无法将videoInput 添加进session里");
        return;
    }
    s.addInputWithNoConnections(m_videoInput);
    // m_ops receives the still output before it is added to the session. If a later add fails and
    // the method returns early, m_ops keeps this still output paired with its earlier movie
    // output.
    auto still = CameraCapture::jpegStillOutput();
    m_ops->setOutputs(session(), still, m_ops->movieOutput());
    if (!s.canAddOutput(still)) {
        LOG_ERROR("无法将stillImageOutput添加进session里");
        return;
    }
    s.addOutput(still);
    auto movie = host::media::CaptureMovieFileOutput::create();
    if (!s.canAddOutput(movie)) {
        LOG_ERROR("无法将videoOutput 添加进session里");
        return;
    }
    s.addOutput(movie);
    m_ops->setOutputs(session(), still, movie);
}

// ---- User interface ----

void ZQCameraTestViewController::initUI()
{
    std::weak_ptr<host::Object> weak = weak_from_this();
    // The back button holds only a weak reference to the screen.
    m_topBar = std::make_unique<CameraTopBar>(*this, [weak] {
        if (auto self = std::dynamic_pointer_cast<ZQCameraTestViewController>(weak.lock()))
            self->backButtonEvent();
    });
    m_topBar->setTitle(ZQLocalized("主摄像头"));
    view()->addSubview(m_topBar->navView());
    // This moves the preview below the top bar.
    if (auto top = topBound.lock())
        top->setConstant(m_topBar->height());
    initPreviewlayer();

    m_focusImg = std::make_shared<ImageView>();
    m_focusImg->setFrame({0, 0, 100, 100});
    m_focusImg->layer()->setBorderWidth(1);
    m_focusImg->layer()->setBorderColor(Color::black());
    m_focusImg->setHidden(true);
    view()->addSubview(m_focusImg);
    view()->bringSubviewToFront(m_focusImg.get());

    m_videoDurationLabel = Label::create({0, 0, 40, 28});
    m_videoDurationLabel->setFont(Font::system(14));
    m_videoDurationLabel->setTextAlignment(TextAlignment::Center);
    m_videoDurationLabel->setTextColor(Color::white());
    m_videoDurationLabel->setBackgroundColor(Color(0, 0, 0, 0.3));
    m_videoDurationLabel->setText("00");
    m_videoDurationLabel->setHidden(true);
    // The duration label is added only when the placeholder exists. It starts hidden, showing
    // "00".
    if (auto holder = mPlaceholderView.lock()) {
        m_videoDurationLabel->setCenter(view()->center());
        holder->addSubview(m_videoDurationLabel);
    }
    initButtons();
}

void ZQCameraTestViewController::initPreviewlayer()
{
    auto holder = mPlaceholderView.lock();
    if (!holder || m_previewLayer)
        return;
    m_previewLayer = CameraCapture::attachPreview(*holder, session());
}

void ZQCameraTestViewController::initButtons()
{
    auto container = btnsContainer.lock();
    if (!container)
        return;
    // Tags 100 to 102 choose the failure code in testFail. Tag 0 marks the pass button.
    struct Spec {
        const char* title;
        int tag; // 0: the pass button
    } specs[] = {{localizableText("无法拍照"), 102},
                   {localizableText("有斑"), 101},
                   {localizableText("模糊或抖动"), 100},
                   {localizableText("正常"), 0}};
    // Spacing is 20 points on screens at least 375 points wide, otherwise 15. For example, a
    // 320-point screen gives 15 with half-insets of 7.5, and only the pass button gets the wider
    // left and right insets.
    const double s = Screen::main().width() >= 375 ? 20 : 15;
    const double h = s / 2;
    std::weak_ptr<host::Object> weak = weak_from_this();
    std::shared_ptr<Button> previous;
    for (const auto& spec : specs) {
        auto button = CameraCapture::verdictButton(ZQLocalized(spec.title), spec.tag == 0 ? EdgeInsets{h, s, h, s} : EdgeInsets{h, h, h, h});
        button->setTag(spec.tag);
        container->addSubview(button);
        const bool pass = spec.tag == 0;
        button->addTarget(ControlEvent::TouchUpInside, [weak, pass](Control& sender) {
            auto self = std::dynamic_pointer_cast<ZQCameraTestViewController>(weak.lock());
            if (!self)
                return;
            if (pass)
                self->testPassSel();
            else
                self->testFail(sender);
        });
        // The buttons are chained left to right, 16 points apart, each as wide as the one before.
        // The last one is pinned 16 points from the right edge, so all four share the row equally.
        makeConstraints(*button, [&](ConstraintMaker& make) {
            make.top().equalTo(container).offset(10);
            make.height().equalTo(56);
            if (previous) {
                make.left().equalTo(previous->rightAnchor()).offset(16);
                make.width().equalTo(previous);
            } else {
                make.left().equalTo(container).offset(16);
            }
        });
        previous = button;
        m_buttons.push_back(button);
    }
    makeConstraints(*previous, [&](ConstraintMaker& make) { make.right().equalTo(container).offset(-16); });
}

// ---- Tap to focus ----

void ZQCameraTestViewController::touchesBegan(const TouchSet& touches, const Event& event)
{
    // Touches that arrive before the top bar exists are ignored.
    if (touches.empty() || !m_topBar)
        return;
    const Point p = touches.front()->location(view().get());
    const double barHeight = m_topBar->height();
    // The preview's frame is relative to the placeholder, which sits below the bar, so the bar's
    // height is added. For example, a 64-point bar and a 400-point preview accept taps with y
    // between 64 and 464, exclusive.
    const double previewBottom = m_previewLayer ? m_previewLayer->frame().maxY() + barHeight : 0;
    if (!(p.y > barHeight && p.y < previewBottom))
        return;
    // The lock's result is not checked. Focus settings are attempted anyway.
    if (m_current) {
        (void)m_current->lockForConfiguration();
        // The point is set only where the device has one and supports auto focus.
        if (m_current->isFocusModeSupported(CaptureFocusMode::AutoFocus)) {
            // The point of interest is given as (y fraction, x fraction). For example, a tap at
            // (100, 300) on a 375 x 667 view gives about (0.45, 0.27).
            const Size size = view()->bounds().size;
            if (m_current->isFocusPointOfInterestSupported())
                (void)m_current->setFocusPointOfInterest(p.y / size.height, p.x / size.width);
            (void)m_current->setFocusMode(CaptureFocusMode::AutoFocus);
        }
        m_current->unlockForConfiguration();
    }
    // The focus square is moved to the tap and shown. It grows to 1.25x over 0.3 s, shrinks back
    // over 0.5 s, and then hides. The weak reference keeps the animation from owning the view.
    view()->layer()->removeAllAnimations();
    m_focusImg->setHidden(true);
    m_focusImg->setCenter(p);
    m_focusImg->setHidden(false);
    std::weak_ptr<ImageView> img = m_focusImg;
    View::animate(
        0.3, [img] { if (auto i = img.lock()) i->setTransform(AffineTransform::scale(1.25, 1.25)); },
        [img](bool) {
            View::animate(
                0.5, [img] { if (auto i = img.lock()) i->setTransform(AffineTransform()); },
                [img](bool) {
                    if (auto i = img.lock())
                        i->setHidden(true);
                });
        });
}

// ---- Focus mode ----

void ZQCameraTestViewController::changeFocusMode(CaptureFocusMode mode)
{
    // With no current camera nothing happens, and no operation is answered.
    if (!m_current)
        return;
    if (!m_current->isFocusModeSupported(mode)) {
        // An unsupported mode on the ultra-wide camera is silent, which leaves any waiting
        // operation to its focus time-out or a delayed capture.
        if (m_current == m_ultraWide)
            return;
        LOG_INFO("后置不支持{}", static_cast<long>(mode));
        // Any other camera answers the waiting operation here, which clears it. Callers therefore
        // check m_operationId == id afterwards before starting a time-out.
        reportErrorToPc(nullptr, "not support focus");
        return;
    }
    // A failed lock answers the waiting operation with the lock's error. The message is left
    // empty, so a serial entry uses the error's reason instead.
    auto locked = m_current->lockForConfiguration();
    if (locked.ok()) {
        LOG_INFO("自动对焦成功");
        (void)m_current->setFocusMode(mode);
        m_current->unlockForConfiguration();
    } else {
        m_current->unlockForConfiguration();
        LOG_ERROR("后置自动对焦错误：{}", describe(locked.error()));
        reportErrorToPc(&locked.error(), "");
    }
}

// ---- Verdicts and the verdict photo ----

void ZQCameraTestViewController::testFail(View& sender)
{
    // Both verdict buttons take the verdict photo before the result is reported.
    takePhoto();
    const int tag = sender.tag();
    // Tag 100 gives code 11 and tag 101 gives code 17; any other failing tag, including 102, gives
    // 2.
    const TestResultCode code = tag == 100 ? 11 : (tag == 101 ? 17 : 2);
    testFailed(code, TestResultType::Operator);
}

void ZQCameraTestViewController::testPassSel()
{
    takePhoto();
    testPassWithType(TestResultType::Operator);
}

void ZQCameraTestViewController::takePhoto()
{
    // The callback stores the result string in user defaults and writes it out at once.
    CameraCapture::takeVerdictPhoto(stillImageOutput(), kTestKey, [](const std::string& result) {
        host::UserDefaults::standard().setString("OSSMainCameraImageUrl", result);
        host::UserDefaults::standard().synchronize();
    });
}

// ---- Files ----

std::string ZQCameraTestViewController::getFileNamePrefix() const
{
    // The match is by identity, in this order. When the same device is held in two fields, the
    // earlier name wins; with no current camera, or an unmatched one, the result is "default".
    if (m_current && m_current == m_wide)
        return "main_camera";
    if (m_current && m_current == m_ultraWide)
        return "wide_camera";
    if (m_current && m_current == m_telephoto)
        return "tele_camera";
    if (m_current && m_current == m_front)
        return "front_camera";
    return "default";
}

void ZQCameraTestViewController::refreshTimeLabel()
{
    // The label shows the duration with two digits, so 7 seconds reads "07".
    m_ops->countSecond();
    if (m_videoDurationLabel)
        m_videoDurationLabel->setText(fmt::format("{:02d}", videoDuration()));
}

// ---- Station operations ----

void ZQCameraTestViewController::handlePCOperation(const host::Notification& notification)
{
    const auto& info = notification.userInfo;
    // data is null when the operation carries no data field. Every use below checks it before
    // reading.
    const int id = static_cast<int>(host::value::intOf(info, kOperationIdKey));
    const nlohmann::json* data = host::value::find(info, kOperationDataKey);
    // An operation that gets no answer (a focus, a photo while one is being taken, an id this screen
    // does not know) does not become the operation under way: that one, if any, stays as it was, and
    // only an operation still waiting for its answer is answered later (by a time-out, or when the
    // screen leaves and cannot set continuous auto focus).
    switch (id) {
    case kOpFocus: {
        // A camera that cannot focus answers nobody here.
        const int pending = std::exchange(m_operationId, 0);
        changeFocusMode(CaptureFocusMode::AutoFocus);
        m_operationId = pending;
        return;
    }
    case CameraStationOperations::kOpTakePhoto:
        // A photo request that arrives while a photo is being taken is dropped, with no answer.
        if (m_ops->busy()) {
            LOG_INFO("handleRoboticTaskBusy");
            return;
        }
        break;
    case CameraStationOperations::kOpStopRecording:
    case CameraStationOperations::kOpRecordVideo:
    case kOpSerialVideo:
    case kOpSerialPhoto:
        break;
    default:
        return;
    }
    if (m_operationId == CameraStationOperations::kOpTakePhoto) {
        // A photo still waiting for its focus cycle is taken over: the cycle now serves the new
        // operation and the photo is never taken, nor answered. Its busy mark and time-out go with it.
        LOG_INFO("a photo waiting for its focus gives way to operation {}", id);
        cancelFocusTimeout();
        m_ops->setBusy(false);
    }
    // The operation is stored in m_ops before dispatch, because the replies and the serial steps
    // read it back from there.
    m_ops->setOperation(info);
    m_operationId = id;
    switch (m_operationId) {
    case CameraStationOperations::kOpStopRecording:
        // The reply to a stop request comes later, from recordingFinished, once the file is
        // written.
        if (m_ops->isRecording()) {
            stopRecord();
        } else {
            m_ops->reportError(nullptr, "is not recording", info);
            m_operationId = 0; // answered
        }
        break;
    case CameraStationOperations::kOpTakePhoto: {
        m_ops->setBusy(true);
        // Only a data object whose needFocusing field is the boolean true waits for focus. A
        // missing field, a non-boolean or false means the photo is taken at once.
        const bool needFocusing = data && data->is_object() && data->contains("needFocusing") &&
                                  (*data)["needFocusing"].is_boolean() && (*data)["needFocusing"].get<bool>();
        if (needFocusing) {
            changeFocusMode(CaptureFocusMode::AutoFocus);
            if (m_operationId == id) // not answered already ("not support focus")
                startFocusTimeout();
        } else {
            // Taken at once: nothing waits for a focus cycle any more.
            m_operationId = 0;
            m_ops->takePhoto(info);
        }
        break;
    }
    case CameraStationOperations::kOpRecordVideo:
        if (m_ops->isRecording()) {
            m_ops->reportError(nullptr, "recording", info);
            m_operationId = 0; // answered
            break;
        }
        // The video waits for focus. Recording starts when the cycle ends, and the operation is
        // answered from recordingStarted.
        changeFocusMode(CaptureFocusMode::AutoFocus);
        if (m_operationId == id) // not answered already ("not support focus")
            startFocusTimeout();
        break;
    case kOpSerialVideo:
    case kOpSerialPhoto: {
        // Any earlier run is dropped first: its tasks are cancelled, its entries and step are
        // reset, and its clip is discarded. When the list is missing, the error reads, for
        // example, "1016 cameraTypes is null", and because the id is a serial one, reportErrorToPc
        // ends the run with a failed reply.
        abandonSerialRun();
        const nlohmann::json* types = data && data->is_object() ? host::value::find(*data, "cameraTypes") : nullptr;
        // A "cameraTypes" that is not a list counts as missing.
        if (types && types->is_array() && !types->empty()) {
            startSerialRecord(0);
        } else {
            reportErrorToPc(nullptr, fmt::format("{} cameraTypes is null", m_operationId));
        }
        break;
    }
    default:
        break;
    }
}

void ZQCameraTestViewController::focusChanged(bool adjusting)
{
    // A cycle that begins while no capture operation is waiting, such as tap-to-focus, is marked
    // as a plain cycle. Its end is then consumed without triggering a capture.
    const int id = m_operationId;
    if (adjusting) {
        if (id != CameraStationOperations::kOpTakePhoto && id != CameraStationOperations::kOpRecordVideo && id != kOpSerialVideo && id != kOpSerialPhoto)
            m_focusDic["auto"] = 1;
        return;
    }
    if (m_focusDic.value("auto", 0) == 1) {
        m_focusDic["auto"] = 0;
        LOG_INFO("单纯聚焦完成");
        return;
    }
    switch (id) {
    // The id is cleared before capturing, so a later focus cycle cannot take the photo again.
    case CameraStationOperations::kOpTakePhoto:
        LOG_INFO("聚焦完成，开始拍照");
        cancelFocusTimeout();
        m_operationId = 0;
        m_ops->takePhoto(m_ops->operation());
        break;
    // The id stays set until recordingStarted answers it.
    case CameraStationOperations::kOpRecordVideo:
        cancelFocusTimeout();
        LOG_INFO("聚焦完成，开始录");
        startRecord();
        break;
    // Serial ids stay set for the whole run. Each camera's focus end starts that step's clip or
    // photo.
    case kOpSerialVideo:
        cancelFocusTimeout();
        startRecord();
        break;
    case kOpSerialPhoto:
        cancelFocusTimeout();
        startTakePhoto();
        break;
    default:
        LOG_INFO("??????");
        break;
    }
}

void ZQCameraTestViewController::startFocusTimeout()
{
    // Only one time-out can be pending, because a restart cancels the earlier one.
    cancelFocusTimeout();
    std::weak_ptr<host::Object> weak = weak_from_this();
    m_focusTimeoutTask = host::DispatchQueue::main().after(host::Seconds(kFocusTimeout), [weak] {
        if (auto self = std::dynamic_pointer_cast<ZQCameraTestViewController>(weak.lock())) {
            // The id is cleared before acting, so a later cancel does not target a task that has
            // already run.
            self->m_focusTimeoutTask = 0;
            self->focusTimeout();
        }
    });
}

void ZQCameraTestViewController::cancelFocusTimeout()
{
    if (m_focusTimeoutTask)
        host::DispatchQueue::main().cancel(m_focusTimeoutTask);
    m_focusTimeoutTask = 0;
}

void ZQCameraTestViewController::focusTimeout()
{
    // A time-out with no operation waiting does nothing.
    if (m_operationId == 0)
        return;
    const int id = m_operationId;
    // For a serial id, this ends the whole run with a failed reply.
    reportErrorToPc(nullptr, "focus timeout");
    // The time-out ends the operation: a focus cycle that ends later neither captures nor answers.
    if (id == CameraStationOperations::kOpTakePhoto)
        m_ops->setBusy(false);
    m_operationId = 0;
}

void ZQCameraTestViewController::reportErrorToPc(const host::Error* error, const std::string& message)
{
    // For serial runs, an error becomes a results entry and ends the run unsuccessfully. An empty
    // message is replaced by the error's reason.
    if (m_operationId == kOpSerialVideo || m_operationId == kOpSerialPhoto) {
        const std::string text = message.empty() && error ? describe(*error) : message;
        appendSerialEntry(getFileNamePrefix(), m_current ? m_current->deviceTypeName() : "default", "", text);
        sendRecordedDataToPC(false);
        return;
    }
    if (m_operationId == 0) {
        // No operation waits for an answer (none came, or the last one has been answered, as a serial
        // run is when it switches back to the wide-angle camera): a second answer would contradict it.
        LOG_INFO("reportErrorToPc without an operation: {}", error ? describe(*error) : message);
        return;
    }
    const int id = m_operationId;
    m_ops->reportError(error, message, std::nullopt);
    // Answered: the operation no longer waits, for a focus cycle, the time-out or anything else.
    m_operationId = 0;
    // The time-out is cancelled here as well, so it cannot answer the same operation a second
    // time.
    cancelFocusTimeout();
    if (id == CameraStationOperations::kOpTakePhoto)
        m_ops->setBusy(false);
}

void ZQCameraTestViewController::startRecord()
{
    // Without a movie output, the waiting operation is answered with an error and nothing records.
    if (!videoOutput()) {
        LOG_ERROR("开始录制视频,videoOutput = nil");
        reportErrorToPc(nullptr, "movieFileOutput = nil");
        return;
    }
    // m_ops is ours: it calls back only while it, and so this screen, lives.
    m_ops->startRecording([this] { recordingStarted(); },
                          [this](const std::filesystem::path& path) { recordingFinished(path); });
}

void ZQCameraTestViewController::recordingStarted()
{
    if (m_videoDurationLabel)
        m_videoDurationLabel->setHidden(false);
    // A plain video request is answered with 1 as soon as recording starts, not when it ends.
    if (m_operationId == CameraStationOperations::kOpRecordVideo) {
        replyToOperation(m_ops->operation(), 1);
        m_operationId = 0;
    }
    // A serial clip is stopped after 5 s. The stop leads to recordingFinished, which saves the
    // clip and moves the run to its next step.
    if (m_operationId == kOpSerialVideo) {
        std::weak_ptr<host::Object> weak = weak_from_this();
        m_serialStopTask = host::DispatchQueue::main().after(host::Seconds(kSerialClip), [weak] {
            if (auto self = std::dynamic_pointer_cast<ZQCameraTestViewController>(weak.lock())) {
                self->m_serialStopTask = 0;
                self->stopRecord();
            }
        });
    }
    // The timer refreshes the duration label on each tick.
    m_ops->startTimer([this] { refreshTimeLabel(); });
}

void ZQCameraTestViewController::stopRecord()
{
    LOG_INFO("停止录制");
    // The file itself arrives later, through recordingFinished.
    m_ops->stopRecording();
    if (m_videoDurationLabel) {
        m_videoDurationLabel->setText("00");
        m_videoDurationLabel->setHidden(true);
    }
}

void ZQCameraTestViewController::recordingFinished(const std::filesystem::path& path)
{
    // A clip that finishes while no serial run or stop request is waiting (for example after a
    // plain video request has been answered) is neither saved nor answered here.
    if (m_operationId == kOpSerialVideo) {
        auto data = host::FileManager::readData(path);
        auto url = data ? m_ops->saveFile(*data, "mp4") : std::nullopt;
        const std::string type = m_current ? m_current->deviceTypeName() : "default";
        if (url) {
            CameraStationOperations::download(*url);
            appendSerialEntry(getFileNamePrefix(), type, *url, "");
        } else {
            LOG_ERROR("保存后置失败");
            appendSerialEntry(getFileNamePrefix(), type, "", "save file failed");
        }
        nextSerialStep();
    } else if (m_operationId == CameraStationOperations::kOpStopRecording) {
        auto data = host::FileManager::readData(path);
        auto url = data ? m_ops->saveFile(*data, "mp4") : std::nullopt;
        int result = 1;
        if (!url) {
            result = 2;
            LOG_ERROR("保存后置失败");
        }
        CameraStationOperations::download(url.value_or(""));
        replyToOperation(m_ops->operation(), result, {{"filePath", url.value_or("")}});
        m_operationId = 0;
    }
}

// ---- Serial captures ----

void ZQCameraTestViewController::appendSerialEntry(const std::string& cameraType, const std::string& systemType,
                                                   const std::string& filePath, const std::string& message)
{
    // Each entry has the same four keys. filePath or message is left empty, depending on the
    // outcome.
    m_serialRecordData.push_back(
        {{"cameraType", cameraType}, {"systemCameraType", systemType}, {"filePath", filePath}, {"message", message}});
}

void ZQCameraTestViewController::nextSerialStep()
{
    // The next step reads the camera list again from the stored operation.
    m_currentStep += 1;
    startSerialRecord(m_currentStep);
}

void ZQCameraTestViewController::startSerialRecord(int step)
{
    const nlohmann::json* data = host::value::find(m_ops->operation(), kOperationDataKey);
    const nlohmann::json* types = data && data->is_object() ? host::value::find(*data, "cameraTypes") : nullptr;
    const std::size_t count = types && types->is_array() ? types->size() : 0;
    LOG_INFO("step:{}", step);
    // Going past the end of the list sends a successful reply. For example, ["main_camera",
    // "front_camera"] runs steps 0 and 1, and step 2 sends true.
    if (static_cast<std::size_t>(step) >= count) {
        sendRecordedDataToPC(true);
        return;
    }
    // A non-string entry becomes an empty name and falls through to code 2 with type name
    // "default".
    const std::string name = (*types)[step].is_string() ? (*types)[step].get<std::string>() : std::string();
    const int major = majorSystemVersion();
    int code = 2;
    std::string typeName = "default";
    // The codes choose the camera in changeInputSourceCamera: 2 is wide, 4 ultra-wide, 8 telephoto
    // and 16 front. An unknown name uses code 2.
    if (name == "main_camera") {
        code = 2;
        typeName = major >= 10 ? "AVCaptureDeviceTypeBuiltInWideAngleCamera" : "default";
    } else if (name == "wide_camera") {
        code = 4;
        typeName = major >= 13 ? "AVCaptureDeviceTypeBuiltInUltraWideCamera" : "default";
    } else if (name == "tele_camera") {
        code = 8;
        typeName = major >= 10 ? "AVCaptureDeviceTypeBuiltInTelephotoCamera" : "default";
    } else if (name == "front_camera") {
        code = 16;
        typeName = "AVCaptureDevicePositionFront";
    }
    // Every step waits for its own camera's focus cycle, each within the time-out (a camera without
    // auto focus cancels it when it schedules its capture).
    startFocusTimeout();
    // A camera that cannot be switched to ends the whole run unsuccessfully, not just this step.
    if (!changeInputSourceCamera(code)) {
        appendSerialEntry(name, typeName, "", fmt::format("not support [{}]", name));
        sendRecordedDataToPC(false);
        cancelFocusTimeout();
    }
}

void ZQCameraTestViewController::startTakePhoto()
{
    if (!stillImageOutput()) {
        LOG_ERROR("开始拍照,stillImageOutput = nil");
        reportErrorToPc(nullptr, "stillImageOutput = nil");
        return;
    }
    std::weak_ptr<host::Object> weak = weak_from_this();
    // The run number is captured here. A still that arrives after its run has ended or been
    // replaced is discarded by the check below.
    const std::uint64_t run = m_serialRun;
    const bool taken = m_ops->captureStill([weak, run](std::optional<std::vector<std::uint8_t>> jpeg,
                                                       std::optional<host::Error> failure) {
        auto self = std::dynamic_pointer_cast<ZQCameraTestViewController>(weak.lock());
        if (!self)
            return;
        if (self->m_serialRun != run) {
            LOG_INFO("a still of an earlier serial run is dropped");
            return;
        }
        const std::string type = self->m_current ? self->m_current->deviceTypeName() : "default";
        // A failed still adds an entry and the run moves on to the next camera.
        if (!jpeg) {
            LOG_ERROR("拍摄图片失败{}", failure ? failure->reason : std::string());
            self->appendSerialEntry(self->getFileNamePrefix(), type, "", "save file failed");
            self->nextSerialStep();
            return;
        }
        LOG_INFO("1017拍照结束");
        auto url = self->m_ops->saveFile(*jpeg, "jpg");
        if (url) {
            CameraStationOperations::download(*url);
            self->appendSerialEntry(self->getFileNamePrefix(), type, *url, "");
            self->nextSerialStep();
            self->m_ops->setBusy(false);
        } else {
            LOG_ERROR("1017保存图片失败");
            self->appendSerialEntry(self->getFileNamePrefix(), type, "", "save file failed");
            self->nextSerialStep();
        }
    });
    // When no capture could be started, the serial id makes reportErrorToPc end the run with a
    // failed reply.
    if (!taken) {
        LOG_ERROR("拍照异常：获取captureConnection失败");
        reportErrorToPc(nullptr, "captureConnection is nil");
        m_ops->setBusy(false);
    }
}

void ZQCameraTestViewController::cancelSerialRunWork()
{
    cancelFocusTimeout();
    // Both serial tasks are cancelled, and the run number is increased so that callbacks already
    // in flight ignore themselves.
    for (auto* task : {&m_serialStopTask, &m_delayedCaptureTask}) {
        if (*task)
            host::DispatchQueue::main().cancel(*task);
        *task = 0;
    }
    ++m_serialRun;
}

bool ZQCameraTestViewController::abandonRecordingUnderWay()
{
    // When nothing was recording this returns false, and the label is left untouched.
    if (!m_ops->abandonRecording())
        return false;
    if (m_videoDurationLabel) {
        m_videoDurationLabel->setText("00");
        m_videoDurationLabel->setHidden(true);
    }
    return true;
}

void ZQCameraTestViewController::abandonSerialRun()
{
    cancelSerialRunWork();
    m_currentStep = 0;
    m_serialRecordData = nlohmann::json::array();
    // The new run records with the same movie output: a clip still going is stopped and dropped
    // rather than left to end inside the new run.
    if (abandonRecordingUnderWay())
        LOG_INFO("a new serial run drops the recording under way");
}

void ZQCameraTestViewController::sendRecordedDataToPC(bool success)
{
    LOG_INFO("拍摄结束--- 是否成功:{}", success ? "YES" : "NO");
    // The run ends here, at whatever moment (its last step, a failure, the screen leaving): nothing it
    // started may act, or answer, after its reply. A serial video's clip that still records (the run
    // ended within its 5 s) is the run's own and is dropped.
    const bool video = m_operationId == kOpSerialVideo;
    cancelSerialRunWork();
    if (video && abandonRecordingUnderWay())
        LOG_INFO("a serial run that has ended drops the recording under way");
    m_currentStep = 0;
    m_operationId = 0;
    // The switch back to the wide camera happens after the id is cleared. Any "not support focus"
    // raised during the switch is therefore only logged, and no waiting capture is triggered.
    if (m_wide && m_current != m_wide)
        changeInputSourceCamera(2);
    LOG_INFO("发送全部数据-> {}", m_serialRecordData.dump());
    // The header comes from the stored operation. results is always sent as an array, even if it
    // holds no entries.
    sendResToPC(station_reply::headerOf(m_ops->operation()),
                station_reply::operationReply(
                    {{"results", m_serialRecordData.is_array() ? m_serialRecordData : nlohmann::json::array()},
                     {"operationId", host::value::intOf(m_ops->operation(), kOperationIdKey)}}));
    m_serialRecordData = nlohmann::json::array();
}

bool ZQCameraTestViewController::changeInputSourceCamera(int cameraCode)
{
    host::media::CaptureDevicePtr camera;
    switch (cameraCode) {
    // Codes outside 2, 4, 8 and 16 use the default camera.
    case 2: camera = m_wide; break;
    case 4: camera = m_ultraWide; break;
    case 8: camera = m_telephoto; break;
    case 16: camera = m_front; break;
    default: camera = defaultCamera(); break;
    }
    if (!camera)
        return false;
    m_focusObservation.dispose();
    // The end of a plain focus cycle of the camera left behind is no longer seen: its mark must not
    // make the next camera's cycle pass for a plain one (which would hold back a capture).
    m_focusDic["auto"] = 0;
    // This is read before the switch. It decides whether the frame rate is fixed and whether the
    // delayed capture takes a photo or a video.
    const bool photo = m_operationId == kOpSerialPhoto;
    auto& s = *session();
    // The begin/commit pair makes the input swap a single change to the session.
    s.beginConfiguration();
    auto previous = m_videoInput;
    if (previous)
        s.removeInput(previous);
    auto made = host::media::CaptureDeviceInput::create(camera);
    host::media::CaptureDeviceInputPtr input = made.ok() ? made.value() : nullptr;
    if (!input || !s.canAddInput(input)) {
        // The camera that was in use is put back: the session is never left without one.
        if (previous && s.canAddInput(previous))
            s.addInput(previous);
        if (m_current)
            observeFocus(m_current);
        s.commitConfiguration();
        LOG_ERROR("更换摄像头失败");
        return false;
    }
    s.addInput(input);
    m_videoInput = input;
    m_current = camera;
    (void)camera->lockForConfiguration();
    if (!photo)
        setFifteenFramesPerSecond(camera);
    observeFocus(camera);
    // With auto focus available, the capture waits for the end of the focus cycle, which
    // focusChanged handles.
    if (camera->isFocusModeSupported(CaptureFocusMode::AutoFocus)) {
        (void)camera->setFocusMode(CaptureFocusMode::AutoFocus);
        changeFocusMode(CaptureFocusMode::AutoFocus);
    } else {
        // Cameras without auto focus work as follows. The ultra-wide zooms to 2.5x first. The
        // ultra-wide and front cameras cancel the time-out, because no focus cycle will come, and
        // capture one second later. The weak reference means the capture is skipped if the screen
        // is gone by then.
        if (camera == m_ultraWide)
            (void)camera->setVideoZoomFactor(2.5);
        if (camera == m_ultraWide || camera == m_front) {
            cancelFocusTimeout();
            std::weak_ptr<host::Object> weak = weak_from_this();
            if (m_delayedCaptureTask)
                host::DispatchQueue::main().cancel(m_delayedCaptureTask);
            m_delayedCaptureTask = host::DispatchQueue::main().after(host::Seconds(1), [weak, photo] {
                auto self = std::dynamic_pointer_cast<ZQCameraTestViewController>(weak.lock());
                if (!self)
                    return;
                self->m_delayedCaptureTask = 0;
                if (photo)
                    self->startTakePhoto();
                else
                    self->startRecord();
            });
        } else {
            // Any other camera without auto focus returns false. The new input stays in the
            // session, and it is already the current camera.
            camera->unlockForConfiguration();
            s.commitConfiguration();
            return false;
        }
    }
    camera->unlockForConfiguration();
    s.commitConfiguration();
    return true;
}
