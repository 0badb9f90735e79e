/*
 * The scanner screen for the operator number, plus the employee_number helpers it shares with the
 * manual entry screen. viewDidLoad builds the camera session, the preview layer and a dimmed
 * overlay with a 200-point window and a moving line. Appearing starts a repeating line timer and
 * then the session; disappearing stops both, and the timer's presence is what marks reading as on.
 * The first decoded text is trimmed, then stored and announced at once or, in the station flow,
 * checked with GetEmployeeInfoApi. After a refusal or failure, reading restarts two seconds later
 * if the scanner is still on view.
 */
#include "app/shell/ScanCodeViewController.h"

#include "app/core/LocalizedText.h"
#include "app/core/Util.h"
#include "app/request/GetEmployeeInfoApi.h"
#include "app/sharedui/ColorCategory.h"
#include "app/sharedui/ColorfulImage.h"
#include "app/sharedui/HUDCategory.h"
#include "app/sharedui/ZQAssistButton.h"
#include "app/shell/ManualCodeViewController.h"
#include "app/shell/ShellNotifications.h"
#include "host/foundation/AppEnvironment.h"
#include "host/foundation/DispatchQueue.h"
#include "host/foundation/Log.h"
#include "host/foundation/NotificationCenter.h"
#include "host/foundation/Regex.h"
#include "host/graphics/Font.h"
#include "host/ui/HUD.h"
#include "host/ui/NavigationController.h"
#include "host/ui/Screen.h"

#include <nlohmann/json.hpp>

#include <cctype>

using namespace host::ui;

namespace {

constexpr double kWindowSide = 200;
constexpr double kLineStep = 5;
// The line moves kLineStep points every kLineInterval seconds: 5 / 0.05 = 100 points a second.
constexpr double kLineInterval = 0.05;

// Whether the scan line starts over at the top on its next step: one flag for every scanner of the
// environment (a new scanner carries on where the last one left it).
struct ScanLineRestart {
    bool restart = true;
};

// Every scanner reads and writes this one flag, so a new scanner's line starts where the last one
// left the flag.
bool& restartFlag() { return host::AppEnvironment::current().singleton<ScanLineRestart>().restart; }

std::string textOfValue(const nlohmann::json& value)
{
    // Text for a message: a string as it stands, null as "(null)", anything else as JSON. For
    // example, 404 gives "404" and true gives "true".
    if (value.is_string())
        return value.get<std::string>();
    if (value.is_null())
        return "(null)";
    return value.dump();
}

} // namespace

// ---- shared by both screens ----

namespace employee_number {

void storeAndAnnounce(const std::string& number, bool stationFlow)
{
    // Stored under kStoreKey, then broadcast with the flow flag as the object of
    // kEmployeeNoInputOkNotification.
    Util::enSaveForKeyWithStringValue(kStoreKey, std::string_view(number));
    host::NotificationCenter::defaultCenter().post(kEmployeeNoInputOkNotification, nullptr,
                                                   nlohmann::json{{"object", stationFlow}});
}

std::string trimmedNumber(std::string_view text)
{
    constexpr std::string_view kFullWidthSpace = "\xE3\x80\x80"; // U+3000
    // The length of the blank at the front (or the back) of the text; 0 when it has none there.
    auto blankAt = [&](bool front) -> std::size_t {
        if (text.empty())
            return 0;
        // An ASCII blank (by std::isspace) counts as one byte; otherwise the three-byte full-width
        // space is checked.
        if (std::isspace(static_cast<unsigned char>(front ? text.front() : text.back())) != 0)
            return 1;
        return (front ? text.starts_with(kFullWidthSpace) : text.ends_with(kFullWidthSpace)) ? kFullWidthSpace.size() : 0;
    };
    // Each pass drops one blank, so mixed runs go too. A full-width space, a space, "12345", a
    // space and a newline leave "12345"; blanks only leave an empty string.
    while (auto n = blankAt(true))
        text.remove_prefix(n);
    while (auto n = blankAt(false))
        text.remove_suffix(n);
    return std::string(text);
}

std::optional<std::string> refusalText(const nlohmann::json& body)
{
    if (!body.is_object())
        return std::nullopt;
    // resultMessage wins over message when both are present; a reply with neither gives no text.
    const char* reasonKey = body.contains("resultMessage") ? "resultMessage" : body.contains("message") ? "message" : nullptr;
    if (!reasonKey)
        return std::nullopt;
    // A missing code shows as "(null)": {"message":"无此工号"} gives "code:(null)\nreason:无此工号".
    return "code:" + textOfValue(body.value("code", nlohmann::json())) + "\nreason:" + textOfValue(body[reasonKey]);
}

std::optional<std::string> failureText(const nlohmann::json& body)
{
    // Both status and message must be present: {"status":500,"message":"error"} gives
    // "code:500\nreason:error".
    if (!body.is_object() || !body.contains("status") || !body.contains("message"))
        return std::nullopt;
    return "code:" + textOfValue(body["status"]) + "\nreason:" + textOfValue(body["message"]);
}

nlohmann::json replyBody(const VeltraBaseApi& request)
{
    // The parsed body when there is one. Otherwise the raw text is parsed with exceptions off, and
    // text that is not JSON yields a discarded value, for which failureText gives no text.
    if (!request.responseJSONObject().is_null())
        return request.responseJSONObject();
    // A failed status leaves the body unparsed.
    return nlohmann::json::parse(request.responseString(), nullptr, false);
}

bool isValidPhone(const std::string& text)
{
    // Compiled once, and a failed compile makes every text invalid. The pattern matches 11 digits
    // starting with 1: "13800000000" passes, while "23800000000" and "1380000000" fail.
    static const auto pattern = host::Regex::compile("^1\\d{10}");
    return pattern.ok() && pattern->matchesEntirely(text);
}

} // namespace employee_number

// ---- scanner ----

ScanCodeViewController::ScanCodeViewController() { setClassName("ScanCodeViewController"); }

ScanCodeViewController::~ScanCodeViewController()
{
    // Stops the line timer and the camera as the screen goes.
    if (m_lineTimer)
        m_lineTimer->invalidate();
    if (m_qrSession)
        m_qrSession->stopRunning();
}

std::weak_ptr<ScanCodeViewController> ScanCodeViewController::weakSelf() { return sharedAs<ScanCodeViewController>(); }

const std::vector<std::string>& ScanCodeViewController::allMetadataObjTypes()
{
    // The 13 code kinds asked for, in the order they are kept.
    static const std::vector<std::string> types = {
        "org.gs1.UPC-E",       "org.iso.Code39",  "org.iso.Code39Mod43", "org.gs1.EAN-13",          "org.gs1.EAN-8",
        "com.intermec.Code93", "org.iso.Code128", "org.iso.PDF417",      "org.iso.QRCode",          "org.iso.Aztec",
        "org.ansi.Interleaved2of5", "org.gs1.ITF14", "org.iso.DataMatrix",
    };
    return types;
}

std::vector<std::string> ScanCodeViewController::offeredMetadataObjTypes(const host::media::CaptureMetadataOutput& output)
{
    // Only kinds the output reports as available are kept, in this list's order; each missing one
    // is logged under "不支持此类型".
    const auto available = output.availableMetadataObjectTypes();
    std::vector<std::string> kept;
    for (const auto& type : allMetadataObjTypes()) {
        if (std::find(available.begin(), available.end(), type) != available.end())
            kept.push_back(type);
        else
            LOG_INFO("不支持此类型：{}", type);
    }
    return kept;
}

void ScanCodeViewController::viewDidLoad()
{
    ZQBaseViewController::viewDidLoad();
    if (auto* nav = navigationController())
        nav->setNavigationBarHidden(true);
    view()->setBackgroundColor(Color::black());
    // capture runs first because initUI moves the preview layer that capture makes.
    capture();
    initUI();
}

void ScanCodeViewController::viewWillAppear(bool animated)
{
    ZQBaseViewController::viewWillAppear(animated);
    // Reading starts on each appearance, including the return from the manual entry screen.
    startCodeReading();
}

void ScanCodeViewController::viewDidAppear(bool animated)
{
    ZQBaseViewController::viewDidAppear(animated);
    // m_visible gates the delayed restarts of restartLater.
    m_visible = true;
}

void ScanCodeViewController::viewDidDisappear(bool animated)
{
    ZQBaseViewController::viewDidDisappear(animated);
    m_visible = false;
    stopCodeReading();
}

void ScanCodeViewController::capture()
{
    m_captureDevice = host::media::CaptureDevice::defaultVideoDevice();
    host::media::CaptureDeviceInputPtr input;
    // A failed input leaves input null, which the check below treats like one the session refuses.
    if (auto made = host::media::CaptureDeviceInput::create(m_captureDevice); made.ok())
        input = *made;
    m_output = host::media::CaptureMetadataOutput::create();
    // The delegate is held weakly, so the output does not keep the screen alive.
    m_output->setMetadataObjectsDelegate(std::weak_ptr<host::media::CaptureMetadataOutputObjectsDelegate>(
                                             sharedAs<ScanCodeViewController>()),
                                         nullptr);
    m_qrSession = host::media::CaptureSession::create();
    m_qrSession->setSessionPreset(host::media::CaptureSessionPreset::High);
    // An input that cannot be made (no camera, no permission) is refused like one the session refuses.
    if (input && m_qrSession->canAddInput(input))
        m_qrSession->addInput(input);
    else
        HUDCategory::showErrorWithStatus("相机异常，请点击手动输入", 2.0);
    if (m_qrSession->canAddOutput(m_output))
        m_qrSession->addOutput(m_output);
    else
        HUDCategory::showErrorWithStatus("相机异常，请点击手动输入", 2.0);

    // The preview fills the screen and crops the camera picture to keep its proportions.
    m_qrVideoPreviewLayer = CaptureVideoPreviewLayer::create(m_qrSession);
    m_qrVideoPreviewLayer->setFrame(Screen::main().bounds());
    m_qrVideoPreviewLayer->setVideoGravity(host::media::VideoGravity::ResizeAspectFill);
    m_qrVideoPreviewLayer->setBackgroundColor(Color::black());
    view()->layer()->addSublayer(m_qrVideoPreviewLayer);

    // m_metadataObjTypes ends up holding only the kinds this output offers.
    m_metadataObjTypes = offeredMetadataObjTypes(*m_output);
    m_output->setMetadataObjectTypes(m_metadataObjTypes);
}

void ScanCodeViewController::initUI()
{
    // The camera's picture at the back, the overlay and the bar above it.
    view()->layer()->insertSublayer(m_qrVideoPreviewLayer, 0);
    setOverlayPickerView();
    setupTitleBar();
}

void ScanCodeViewController::setOverlayPickerView()
{
    auto& root = *view();
    const double W = Screen::main().width();
    const double H = Screen::main().height();
    // On a 375 x 667 screen, T = 233.5 and side = 87.5, so the window spans x 87.5–287.5 and y
    // 233.5–433.5.
    const double T = (H - kWindowSide) / 2;
    const double side = (W - kWindowSide) / 2;
    m_windowTop = T;
    const Color dim = Color::black().withAlpha(0.5);
    // Four shades around the window: top and bottom at full width, left and right only as tall as
    // the window. The window itself stays clear.
    for (const Rect& frame : {Rect{{0, 0}, {W, T}}, Rect{{0, T}, {side, kWindowSide}},
                              Rect{{side + kWindowSide, T}, {side, kWindowSide}},
                              Rect{{0, T + kWindowSide}, {W, H - T - kWindowSide}}}) {
        auto shade = View::create();
        shade->setFrame(frame);
        shade->setBackgroundColor(dim);
        root.addSubview(shade);
    }

    m_line = ImageView::create();
    m_line->setImage(ColorfulImage::kvbBundleImageNamed("QRCodeLine"));
    // 300 wide and centred on the screen, so wider than the 200-point window: it starts at x 37.5
    // on a 375-wide screen.
    m_line->setFrame({{(W - 300) / 2, T}, {300, 11.25}});
    root.addSubview(m_line);

    const Point corners[] = {{side, T}, {side + kWindowSide, T}, {side, T + kWindowSide}, {side + kWindowSide, T + kWindowSide}};
    const char* names[] = {"QRCodeTopLeft", "QRCodeTopRight", "QRCodebottomLeft", "QRCodebottomRight"};
    for (int i = 0; i < 4; ++i) {
        auto corner = ImageView::create();
        corner->setImage(ColorfulImage::kvbBundleImageNamed(names[i]));
        // Each corner image is centred on a window corner; a missing image gets a 16 x 16 frame.
        Size size = corner->image() ? Size{corner->image()->pointWidth(), corner->image()->pointHeight()} : Size{16, 16};
        corner->setFrame({{corners[i].x - size.width / 2, corners[i].y - size.height / 2}, size});
        root.addSubview(corner);
    }

    auto hint = Label::create();
    hint->setFrame({{0, T + kWindowSide + 25}, {W, 20}});
    hint->setTextAlignment(TextAlignment::Center);
    hint->setFont(Font::boldSystem(13));
    hint->setTextColor(Color::white());
    hint->setBackgroundColor(Color::clear());
    hint->setText(localizedText("将二维码/条码置于框内,即可自动扫描"));
    root.addSubview(hint);

    auto frame = View::create();
    // One point outside the window on each side; it takes no touches, so it does not cover what
    // lies beneath.
    frame->setFrame({{side - 1, T - 1}, {kWindowSide + 2, kWindowSide + 2}});
    frame->layer()->setBorderColor(Color::white());
    frame->layer()->setBorderWidth(1);
    frame->setUserInteractionEnabled(false);
    root.addSubview(frame);

    auto manual = ZQAssistButton::initWithTitle(localizedText("手动输入工号"), "FFFFFF");
    // Room for its title on one line, with a margin around it.
    auto measure = Label::create();
    measure->setText(localizedText("手动输入工号"));
    measure->setFont(manual->titleLabel()->font());
    Size text = measure->sizeThatFits({W, 100});
    Size size{text.width + 24, text.height + 12};
    // Placed above the border: its bottom sits 5 points over the border's top at T - 1.
    manual->setFrame({{(W - size.width) / 2, T - 1 - 5 - size.height}, size});
    std::weak_ptr<ScanCodeViewController> weak = weakSelf();
    manual->addTarget(ControlEvent::TouchUpInside, [weak](Control&) {
        if (auto self = weak.lock())
            self->manualInputClick();
    });
    root.addSubview(manual);
}

void ScanCodeViewController::setupTitleBar()
{
    navTitleLabel()->setText(localizedText("二维码/条码"));
    navTitleLabel()->setTextColor(Color::white());
    leftBtn()->setImage(ColorfulImage::kvbBundleImageNamed("back"), ControlStates::Normal);
    navView()->setBackgroundColor(Color::black());
    navSeptaorLine()->setBackgroundColor(Color::black());
    // Brought to the front after the overlay, so the bar stays above the shades.
    view()->bringSubviewToFront(navView().get());
}

// ---- reading ----

void ScanCodeViewController::startCodeReading()
{
    // One line timer at most, however often reading is started.
    if (!m_lineTimer) {
        std::weak_ptr<ScanCodeViewController> weak = weakSelf();
        // Weak capture: the repeating timer does not keep the screen alive.
        m_lineTimer = host::Timer::scheduled(host::Seconds(kLineInterval), true, [weak](host::Timer&) {
            if (auto self = weak.lock())
                self->animationLine();
        });
    }
    // The session starts on a later turn, off the appearance's own work.
    std::weak_ptr<ScanCodeViewController> weak = weakSelf();
    host::DispatchQueue::main().async([weak] {
        auto self = weak.lock();
        // Skipped when reading was stopped before this turn ran (no timer) or the session already
        // runs.
        if (self && self->m_lineTimer && self->m_qrSession && !self->m_qrSession->isRunning())
            self->m_qrSession->startRunning();
    });
}

void ScanCodeViewController::stopCodeReading()
{
    if (m_lineTimer)
        m_lineTimer->invalidate();
    // Dropping the timer also turns off delivery handling and any queued start, since both check
    // for it.
    m_lineTimer.reset();
    if (m_qrSession)
        m_qrSession->stopRunning();
}

void ScanCodeViewController::animationLine()
{
    if (!m_line)
        return;
    bool& restart = restartFlag();
    Rect frame = m_line->frame();
    const double T = m_windowTop;
    if (restart) {
        // Restart: the line is set back to the window's top and animated one step down, to T + 5.
        restart = false;
        frame.origin.y = T;
        m_line->setFrame(frame);
        auto line = m_line;
        View::animate(kLineInterval, [line, frame, T] {
            Rect moved = frame;
            moved.origin.y = T + kLineStep;
            line->setFrame(moved);
        });
        return;
    }
    // A line above the window's top sets the flag (it is false here), so the next tick restarts
    // it.
    if (frame.origin.y < T) {
        restart = !restart;
        return;
    }
    // From T + 188 (the window less 12) the line jumps back to T without animation, and the next
    // tick restarts it. Starting from T + 5, 37 steps of 5 points reach T + 190.
    if (frame.origin.y >= T + kWindowSide - 12) {
        frame.origin.y = T;
        m_line->setFrame(frame);
        restart = true;
        return;
    }
    auto line = m_line;
    View::animate(kLineInterval, [line, frame] {
        Rect moved = frame;
        moved.origin.y += kLineStep;
        line->setFrame(moved);
    });
}

void ScanCodeViewController::captureOutputDidOutputMetadataObjects(host::media::CaptureMetadataOutput&,
                                                                   const std::vector<host::media::MetadataObject>& objects,
                                                                   const host::media::CaptureConnectionPtr&)
{
    // No timer means reading is off, so deliveries that arrive after a stop are ignored.
    if (objects.empty() || !m_lineTimer)
        return;
    // Only the first code of a delivery counts; one without text (or with blanks only) leaves reading
    // on. The blanks around a number are no part of it, as on the manual entry.
    const std::string text = employee_number::trimmedNumber(objects.front().stringValue);
    if (text.empty())
        return;
    // Stopped before handling, so no second code is taken while this number is stored or checked.
    stopCodeReading();
    if (!m_isTarvoNewFlow) {
        employee_number::storeAndAnnounce(text, false);
        return;
    }
    verify(text);
}

void ScanCodeViewController::verify(const std::string& number)
{
    HUD::show();
    auto api = std::make_shared<GetEmployeeInfoApi>();
    api->setEmployeeId(number);
    std::weak_ptr<ScanCodeViewController> weak = weakSelf();
    // The blocks hold the request so it lives until one of them runs; the screen is held weakly.
    api->start(
        [weak, api, number](VeltraBaseApi&) {
            HUD::dismiss();
            auto self = weak.lock();
            // If the screen is gone, a successful check stores nothing.
            if (!self)
                return;
            if (api->saveResult()) {
                employee_number::storeAndAnnounce(number, true);
                return;
            }
            if (auto text = employee_number::refusalText(api->responseJSONObject()))
                HUDCategory::showErrorWithStatus(*text, 2.0);
            // After a refusal the message shows while reading waits two seconds to start again.
            self->restartLater();
        },
        [weak](VeltraBaseApi& request) {
            HUD::dismiss();
            if (auto text = employee_number::failureText(employee_number::replyBody(request)))
                HUDCategory::showErrorWithStatus(*text, 5.0);
            if (auto self = weak.lock())
                self->restartLater();
        });
}

void ScanCodeViewController::restartLater()
{
    // Each call bumps the generation, so of several pending restarts only the last one scheduled
    // runs.
    const auto generation = ++m_restartGeneration;
    std::weak_ptr<ScanCodeViewController> weak = weakSelf();
    host::DispatchQueue::main().after(host::Seconds(2), [weak, generation] {
        auto self = weak.lock();
        // Left for the manual entry or gone back meanwhile: reading starts again only when the
        // scanner shows once more.
        if (!self || !self->m_visible || generation != self->m_restartGeneration)
            return;
        self->startCodeReading();
    });
}

void ScanCodeViewController::manualInputClick()
{
    auto manual = std::make_shared<ManualCodeViewController>();
    // The manual screen gets the same flow flag. It is pushed, so its back action pops back here,
    // and viewWillAppear restarts reading.
    manual->setIsTarvoNewFlow(m_isTarvoNewFlow);
    if (auto* nav = navigationController())
        nav->pushViewController(manual, true);
}

void ScanCodeViewController::backButtonEvent(Control&)
{
    if (auto* nav = navigationController())
        nav->popViewController(true);
}

// ---- the two-step set-up ----

void ScanCodeViewController::setupSessionInput()
{
    auto device = host::media::CaptureDevice::defaultVideoDevice();
    auto made = host::media::CaptureDeviceInput::create(device);
    if (!device || !made.ok()) {
        // The reminder is made once, however often this runs; with no camera or input, nothing
        // else is set up.
        if (!m_reminderLabel) {
            m_reminderLabel = Label::create();
            m_reminderLabel->setFrame({{10, 64}, {Screen::main().width() - 20, 50}});
            m_reminderLabel->setBackgroundColor(Color::black().withAlpha(0.9));
            m_reminderLabel->setTextColor(Color::white());
            m_reminderLabel->setNumberOfLines(0);
            m_reminderLabel->setText("若相机不可用，请到设置->隐私->相机->打开Dorvane权限或手动输入工号");
            view()->addSubview(m_reminderLabel);
        }
        return;
    }
    if (!m_qrSession)
        m_qrSession = host::media::CaptureSession::create();
    m_qrSession->beginConfiguration();
    // Within one configuration, the session's first input is replaced by the new one.
    if (!m_qrSession->inputs().empty())
        m_qrSession->removeInput(m_qrSession->inputs().front());
    if (m_qrSession->canAddInput(*made))
        m_qrSession->addInput(*made);
    m_qrSession->commitConfiguration();
}

void ScanCodeViewController::setupSessionOutput()
{
    if (!m_qrSession)
        m_qrSession = host::media::CaptureSession::create();
    auto output = host::media::CaptureMetadataOutput::create();
    if (m_qrSession->canAddOutput(output)) {
        m_qrSession->addOutput(output);
        // m_output changes only when the session takes the new output; types and delegate are set
        // on it either way.
        m_output = output;
    }
    output->setMetadataObjectTypes(offeredMetadataObjTypes(*output));
    output->setMetadataObjectsDelegate(
        std::weak_ptr<host::media::CaptureMetadataOutputObjectsDelegate>(sharedAs<ScanCodeViewController>()),
        nullptr);
    if (!m_qrVideoPreviewLayer) {
        m_qrVideoPreviewLayer = CaptureVideoPreviewLayer::create(m_qrSession);
        m_qrVideoPreviewLayer->setFrame(Screen::main().bounds());
        // Made once, at the back of the view's layers.
        view()->layer()->insertSublayer(m_qrVideoPreviewLayer, 0);
    }
    view()->setNeedsLayout();
    // Starts the session directly, without a line timer, so deliveries stay ignored until
    // startCodeReading makes one.
    m_qrSession->startRunning();
}
