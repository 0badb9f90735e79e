/*
 * Shows the final inspection result: the report number as a QR code or as a turned Code 128
 * barcode inside a white card on a gradient. It also sends the number to the certify route, and it
 * drives screen brightness and a force-press preview. viewDidLoad clears the restoration keys,
 * tracks the visit, builds the card through initUI and then records the number as the last result.
 * When the station notice asks for the shunt, viewWillAppear and viewWillDisappear raise the
 * screen to full brightness through one shared ramp and later restore it. touchesMoved counts
 * force changes into m_touchFlag, which gates the two previewing callbacks.
 */
#include "app/identity/TestReportResultViewController.h"

#include "app/baselib/KelvoRedux.h"
#include "app/baselib/KelvoRequestAction.h"
#include "app/core/DataManager.h"
#include "app/core/LocalizedText.h"
#include "app/core/Util.h"
#include "app/core/ZQChannelParams.h"
#include "app/identity/Touch3DViewController.h"
#include "app/sharedui/ColorCategory.h"
#include "app/sharedui/GeneralAlertView.h"
#include "app/sharedui/ZQAssistButton.h"
#include "app/station/ZQBrightnessRamp.h"
#include "app/telemetry/ZQSensorManager.h"
#include "host/device/Handset.h"
#include "host/foundation/Bundle.h"
#include "host/foundation/Log.h"
#include "host/foundation/TextEncoding.h"
#include "host/graphics/Barcode.h"
#include "host/graphics/Font.h"
#include "host/graphics/ImageCodec.h"
#include "host/graphics/QRCode.h"
#include "host/ui/AlertController.h"
#include "host/ui/Application.h"
#include "host/ui/Button.h"
#include "host/ui/ConstraintMaker.h"
#include "host/ui/GradientLayer.h"
#include "host/ui/NavigationController.h"
#include "host/ui/Screen.h"

#include <cmath>

using namespace host::ui;

namespace {

// True only when a version model, its channel parameters and an "on" QR flag are all present; any
// missing link falls back to the barcode card.
bool qrSwitchOn()
{
    auto version = DataManager::sharedInstance().getVersionInfoModel();
    auto params = version ? version->channelParameters() : nullptr;
    return params && ZQChannelParams::isOn(params->isQRCode());
}

// The message of both backup prompts.
constexpr std::string_view kBackupPromptText = "是否下载QQ同步助手，备份手机数据？";

} // namespace

TestReportResultViewController::TestReportResultViewController() { setClassName("TestReportResultViewController"); }

TestReportResultViewController::~TestReportResultViewController() = default;

void TestReportResultViewController::setRobotNotiModel(const ZQRobotNotiModelPtr& notice)
{
    // Stores a separate copy, so later edits to the caller's model do not change how this screen
    // looks.
    m_notice = notice ? std::make_shared<ZQRobotNotiModel>(*notice) : nullptr;
}

void TestReportResultViewController::saveData()
{
    // Writes the four fields under the restoration keys; the "last" keys in saveLastData are a
    // separate set and are not touched here.
    Util::saveForKeyWithStringValue(kVCUUIdKey, m_uuid);
    Util::saveForKeyWithStringValue(kVCIsConvertedKey, m_isConverted);
    Util::saveForKeyWithStringValue(kVCErrorStringKey, m_errorString);
    Util::saveForKeyWithStringValue(kVCTouchVerKey, m_touch3D);
}

void TestReportResultViewController::saveLastData()
{
    Util::saveForKeyWithStringValue(kLastVCUUIdKey, m_uuid);
    Util::saveForKeyWithStringValue(kLastVCIsConvertedKey, m_isConverted);
    Util::saveForKeyWithStringValue(kLastVCErrorStringKey, m_errorString);
    Util::saveForKeyWithStringValue(kLastVCTouchVerKey, m_touch3D);
}

void TestReportResultViewController::clearData()
{
    // Removes only the restoration set; the last-result keys written by saveLastData survive.
    for (auto key : {kVCUUIdKey, kVCIsConvertedKey, kVCErrorStringKey, kVCTouchVerKey})
        Util::removeValueForKey(key);
}

void TestReportResultViewController::viewDidLoad()
{
    ZQBaseViewController::viewDidLoad();
    LOG_INFO("进入条码页");
    // Clearing on load keeps a restoration set left by an earlier visit from being read back as
    // this one.
    clearData();
    // Eight distinct force readings must arrive before touchesMoved sets m_touchFlag.
    m_checkTouchCount = 8;
    auto& sensors = ZQSensorManager::shareManager();
    const auto imei = Util::deStringValueForKey("IMEI");
    // "imei2" is always sent empty; "imei1" is added only when a stored IMEI exists.
    nlohmann::json over{{"uuid", m_uuid.value_or("")}, {"imei2", ""}};
    if (imei)
        over["imei1"] = *imei;
    sensors.track(1, over);
    // The question answers are tracked only when the stored value is a non-empty JSON array.
    if (auto answers = Util::arrayForKey("QUESTION_ARRAY"); answers && answers->is_array() && !answers->empty()) {
        sensors.trackQuestionArray(nlohmann::json{{"evnet_type", "click"},
                                                  {"sensors_event_name", "点击生成报告"},
                                                  {"sensors_screen_name", "TestReportResultViewController"},
                                                  {"order_no_type", "质检App报告"},
                                                  {"order_no", m_uuid.value_or("")},
                                                  {"imei", imei.value_or("")},
                                                  {"distriute_question_answer", *answers}});
    }
    initUI();
    // A screen re-shown from the last result skips this, so it does not rewrite the keys it was
    // restored from.
    if (!m_isLast)
        saveLastData();
    // Only a plain result turns the idle timer back on; a shunted notice leaves it as it was.
    if (!m_notice)
        Application::shared().setIdleTimerDisabled(false);
}

void TestReportResultViewController::initUI()
{
    const double W = Screen::main().width();
    // Scale against a 375-point-wide screen: at 414 points s is 1.104, so the card's 30 * s top
    // gap becomes 33.12.
    const double s = W / 375.0;
    auto& root = *view();

    auto gradient = GradientLayer::create();
    gradient->setFrame(root.bounds());
    Color top = ColorCategory::zq_colorWithHexString("5772FF");
    Color bottom = ColorCategory::zq_colorWithHexString("6997FF");
    // In the shunt case a parsable notice colour replaces both ends, which makes the background
    // flat.
    if (m_notice && m_notice->isNeedShunt() && m_notice->colorHex()) {
        // A colour that does not parse keeps the usual gradient.
        if (auto flat = Color::parseHex(*m_notice->colorHex()))
            top = bottom = *flat;
    }
    gradient->setColors({top, bottom});
    gradient->setLocations({0, 1});
    gradient->setStartPoint({0.5, 0});
    gradient->setEndPoint({0.5, 1});
    // Index 0 puts the gradient behind every subview, and the nav view is then raised above
    // everything else.
    root.layer()->insertSublayer(gradient, 0);
    root.bringSubviewToFront(navView().get());

    navView()->setBackgroundColor(Color::clear());
    navSeptaorLine()->setBackgroundColor(Color::clear());
    leftBtn()->setImage(imageNamed("back"), ControlStates::Normal);
    navTitleLabel()->setText(localizedText("扫码下单"));
    navTitleLabel()->setTextColor(Color::white());

    m_card = std::make_shared<View>();
    m_card->setBackgroundColor(Color::white());
    m_card->layer()->setCornerRadius(4);
    m_card->setClipsToBounds(true);
    root.addSubview(m_card);
    makeConstraints(*m_card, [&](ConstraintMaker& make) {
        make.left().right().equalTo(view()).inset(15);
        make.top().equalTo(navView()->bottomAnchor()).offset(30 * s);
    });

    m_promptContainer = std::make_shared<View>();
    m_card->addSubview(m_promptContainer);
    m_orderLabel = Label::create();
    m_orderLabel->setTextAlignment(TextAlignment::Center);
    m_orderLabel->setFont(Font::system(16));
    m_orderLabel->setTextColor(Color::fromRgb255(51, 51, 51));
    m_orderLabel->setText(m_notice && m_notice->orderNo() ? *m_notice->orderNo() : "");
    m_promptContainer->addSubview(m_orderLabel);
    m_promptLabel = Label::create();
    m_promptLabel->setTextAlignment(TextAlignment::Center);
    m_promptLabel->setAccessibilityIdentifier("reportPrompt");
    m_promptContainer->addSubview(m_promptLabel);

    m_qr = qrSwitchOn();
    if (m_qr) {
        m_promptLabel->setFont(Font::system(22));
        m_promptLabel->setAdjustsFontSizeToFitWidth(true);
        m_promptLabel->setText(localizedText("找身边店员扫码下单"));
    } else {
        const std::string employee = Util::deStringValueForKey("EmployeeNo").value_or("");
        const std::string text = employee + " " + localizedText("已完成本次APP质检，扫码关联");
        TextAttributes base;
        base.font = Font::system(16);
        base.foregroundColor = Color::fromRgb255(51, 51, 51);
        AttributedString attributed(text, base);
        TextAttributes green;
        green.foregroundColor = Color::fromRgb255(39, 210, 106);
        // The range counts UTF-16 units because attributed text ranges do. For "A12" it is {0, 3},
        // so the following space stays grey. An empty number gives a zero-length range.
        attributed.addAttributes(green, host::TextRange{0, host::TextEncoding::utf16Length(employee)});
        m_promptLabel->setNumberOfLines(0);
        m_promptLabel->setAttributedText(attributed);
    }
    // For a shunted notice this overwrites both prompt variants above with the model name, or with
    // the product name when the model name is missing or empty.
    if (m_notice && m_notice->isNeedShunt()) {
        auto name = m_notice->modelName();
        m_promptLabel->setText(name && !name->empty() ? *name : DataManager::sharedInstance().getProductName().value_or(""));
    }

    m_imageView = ImageView::create();
    m_imageView->setAccessibilityIdentifier("reportCode");
    m_card->addSubview(m_imageView);

    // The QR card returns at the end of this block. It gets no barcode label and no tap area, and
    // it makes no certify request.
    if (m_qr) {
        makeConstraints(*m_promptContainer, [&](ConstraintMaker& make) {
            make.top().equalTo(m_card).offset(16);
            make.left().right().equalTo(m_card);
        });
        makeConstraints(*m_orderLabel, [&](ConstraintMaker& make) {
            make.top().equalTo(m_promptContainer);
            make.left().right().equalTo(m_promptContainer).inset(10);
        });
        makeConstraints(*m_promptLabel, [&](ConstraintMaker& make) {
            make.top().equalTo(m_orderLabel->bottomAnchor()).offset(10);
            make.left().right().equalTo(m_promptContainer).inset(10);
            make.bottom().equalTo(m_promptContainer);
        });
        auto line = std::make_shared<View>();
        line->setBackgroundColor(ColorCategory::zq_colorWithHexString("#EEEEEE"));
        m_card->addSubview(line);
        makeConstraints(*line, [&](ConstraintMaker& make) {
            make.left().right().equalTo(m_card);
            make.height().equalTo(1);
            make.top().equalTo(m_promptContainer->bottomAnchor()).offset(16);
        });
        m_deviceNameLabel = Label::create();
        m_deviceNameLabel->setFont(Font::named("PingFangSC-Medium", 16 * s));
        m_deviceNameLabel->setTextColor(ColorCategory::zq_colorWithHexString("454545"));
        m_deviceNameLabel->setTextAlignment(TextAlignment::Center);
        m_deviceNameLabel->setText("Apple - " + Util::getProductInfo().value_or(""));
        m_card->addSubview(m_deviceNameLabel);
        m_deviceInfoLabel = Label::create();
        m_deviceInfoLabel->setFont(Font::named("PingFangSC-Regular", 14 * s));
        m_deviceInfoLabel->setTextColor(ColorCategory::zq_colorWithHexString("454545"));
        m_deviceInfoLabel->setTextAlignment(TextAlignment::Center);
        m_deviceInfoLabel->setText(getMemoryInfo());
        m_card->addSubview(m_deviceInfoLabel);
        makeConstraints(*m_deviceNameLabel, [&](ConstraintMaker& make) {
            make.left().right().equalTo(m_card);
            // A fixed 90-point top places the device lines below the prompt block and divider
            // rather than chaining to them.
            make.top().equalTo(m_card).offset(90);
        });
        makeConstraints(*m_deviceInfoLabel, [&](ConstraintMaker& make) {
            make.left().right().equalTo(m_card);
            make.top().equalTo(m_deviceNameLabel->bottomAnchor()).offset(10);
        });
        if (auto qr = createImageWithString(m_uuid))
            m_imageView->setImage(std::make_shared<Image>(*qr));
        m_imageView->setContentMode(ContentMode::Top);
        makeConstraints(*m_imageView, [&](ConstraintMaker& make) {
            make.top().equalTo(m_deviceInfoLabel->bottomAnchor()).offset(15);
            make.left().right().equalTo(m_card).inset(10);
            // The height matches the 200-point QR image; the bottom inset then decides where the
            // card ends.
            make.height().equalTo(200);
            make.bottom().equalTo(m_card).offset(-35);
        });
        return;
    }

    auto bars = getBarCodeImage(m_uuid);
    // Zero sizes when encoding fails still give the image view a 40 by 10 bordered box below.
    const double barWidth = bars ? bars->pointWidth() : 0;
    const double barHeight = bars ? bars->pointHeight() : 0;
    if (bars)
        m_imageView->setImage(std::make_shared<Image>(*bars));
    m_imageView->setContentMode(ContentMode::Center);
    m_imageView->layer()->setBorderWidth(1);
    m_imageView->layer()->setBorderColor(Color::fromRgb255(232, 232, 232));

    m_barCodeLabel = Label::create();
    m_barCodeLabel->setText(m_uuid.value_or(""));
    m_barCodeLabel->setFont(Font::system(16));
    m_barCodeLabel->setTextColor(Color::fromRgb255(51, 51, 51));
    m_barCodeLabel->setTextAlignment(TextAlignment::Center);
    m_barCodeLabel->setAdjustsFontSizeToFitWidth(true);
    // Turned a quarter counter-clockwise like the bars; this is why its width is set to the bar
    // height below.
    m_barCodeLabel->setTransform(AffineTransform::rotation(-M_PI_2));
    m_card->addSubview(m_barCodeLabel);

    auto tapArea = Button::create();
    tapArea->setBackgroundColor(Color::clear());
    // A weak reference, so the button's target does not keep the controller alive.
    std::weak_ptr<TestReportResultViewController> weak = sharedAs<TestReportResultViewController>();
    tapArea->addTarget(ControlEvent::TouchUpInside, [weak](Control&) {
        if (auto self = weak.lock())
            self->checkEmployeeNo();
    });
    m_promptContainer->addSubview(tapArea);

    makeConstraints(*m_promptContainer, [&](ConstraintMaker& make) {
        make.top().equalTo(m_card).offset(20 * s);
        make.left().right().equalTo(m_card);
    });
    makeConstraints(*m_orderLabel, [&](ConstraintMaker& make) {
        make.top().equalTo(m_promptContainer);
        make.left().right().equalTo(m_promptContainer).inset(10);
    });
    makeConstraints(*m_promptLabel, [&](ConstraintMaker& make) {
        make.top().equalTo(m_orderLabel->bottomAnchor()).offset(10);
        make.left().right().bottom().equalTo(m_promptContainer);
    });
    // The 100-point tap strip covers the left start of the prompt, where the operator number is
    // drawn.
    makeConstraints(*tapArea, [&](ConstraintMaker& make) {
        make.top().left().bottom().equalTo(m_promptContainer);
        make.width().equalTo(100);
    });
    makeConstraints(*m_imageView, [&](ConstraintMaker& make) {
        make.top().equalTo(m_promptContainer->bottomAnchor()).offset(20 * s);
        make.centerX().equalTo(m_promptContainer);
        make.width().equalTo(barWidth + 40);
        make.height().equalTo(barHeight + 10);
        make.bottom().equalTo(m_card).offset(-20 * s);
    });
    makeConstraints(*m_barCodeLabel, [&](ConstraintMaker& make) {
        make.centerY().equalTo(m_imageView);
        // Half the bar width plus 10 moves the turned number just right of the bars.
        make.centerX().equalTo(m_imageView).offset(barWidth / 2 + 10);
        make.height().equalTo(15);
        make.width().equalTo(barHeight);
    });

    auto action = std::make_shared<KelvoRequestAction>();
    // The number goes as a JSON string, or as JSON null when there is none; the controller itself
    // is passed as the receiver of the reply.
    action->setData(m_uuid ? nlohmann::json(*m_uuid) : nlohmann::json());
    KelvoRedux::requestForUrl(std::static_pointer_cast<KelvoReceiveActionProtocol>(
                                  sharedAs<TestReportResultViewController>()),
                              kCertifyReportRoute, action);
}

void TestReportResultViewController::viewWillAppear(bool animated)
{
    ZQBaseViewController::viewWillAppear(animated);
    // Brightness handling applies only to shunted notices.
    if (!m_notice || !m_notice->isNeedShunt())
        return;
    std::weak_ptr<TestReportResultViewController> weak = sharedAs<TestReportResultViewController>();
    m_activeObserver = host::NotificationCenter::defaultCenter().addObserver(
        std::string(host::device::kApplicationDidBecomeActiveNotification), [weak](const host::Notification&) {
            if (auto self = weak.lock())
                self->adjustBrightness();
        });
    // Read before ramping up, so viewWillDisappear can ramp back to the level the user had.
    m_appBrightness = host::device::Handset::current().brightness();
    graduallySetBrightness(1.0);
}

void TestReportResultViewController::viewWillDisappear(bool animated)
{
    ZQBaseViewController::viewWillDisappear(animated);
    // The observer is dropped on every disappearance, not just in the shunt case, so no callback
    // outlives the visible screen.
    m_activeObserver.remove();
    if (m_notice && m_notice->isNeedShunt())
        graduallySetBrightness(m_appBrightness);
}

void TestReportResultViewController::adjustBrightness()
{
    double brightness = host::device::Handset::current().brightness();
    // The comparison is exact; any value below 1.0 triggers a ramp, and the level is logged before
    // and after.
    if (brightness == 1.0)
        return;
    LOG_ERROR("二维码页面亮度为{:.2f}", brightness);
    graduallySetBrightness(1.0);
    LOG_INFO("调节后亮度为{:.2f}", host::device::Handset::current().brightness());
}

void TestReportResultViewController::graduallySetBrightness(double target)
{
    // Created on first use and then reused, so raising and restoring both go through one ramp.
    if (!m_ramp)
        m_ramp = ZQBrightnessRamp::create();
    m_ramp->graduallySetBrightness(target);
}

void TestReportResultViewController::backButtonEvent(Control&)
{
    // Without a navigation controller the button does nothing.
    if (auto* nav = navigationController())
        nav->popViewController(true);
}

// Tapping the operator number leaves the screen the same way the back button does.
void TestReportResultViewController::checkEmployeeNo()
{
    if (auto* nav = navigationController())
        nav->popViewController(true);
}

nlohmann::json TestReportResultViewController::getTrackProperties() const
{
    // The second IMEI slot is always empty.
    nlohmann::json ext{{"imei", nlohmann::json::array({Util::deStringValueForKey("IMEI").value_or(""), ""})},
                       {"uuid", m_uuid.value_or("")}};
    // The extension is nested as JSON text, not as an object, for example
    // "{\"imei\":[\"86...\",\"\"],\"uuid\":\"R1\"}".
    return nlohmann::json{{"properties_ext", ext.dump()}};
}

std::string TestReportResultViewController::getProductInfo()
{
    return localizedText("苹果") + " － " + Util::platformString();
}

std::string TestReportResultViewController::getMemoryInfo()
{
    // A missing RAM or disk figure becomes an empty string, and the labels stay in place.
    auto ram = Util::formatRamSizeInG(host::device::Handset::current().physicalMemory());
    return localizedText("内存") + "： " + ram.value_or("") + " | " + localizedText("容量") + "：" +
           Util::totalDiskSpaceInGBytes().value_or("");
}

std::optional<Image> TestReportResultViewController::createImageWithString(const std::optional<std::string>& text)
{
    if (!text)
        return std::nullopt;
    // One point per pixel, as the sharp scaling draws it: modules keep hard edges at any screen scale.
    auto image = QRCode::image(*text, QRCode::ErrorCorrection::M, 200, 1.0);
    // Encoding failure is reported the same way as missing text.
    if (!image.ok())
        return std::nullopt;
    return *image;
}

// The longer side is used, so the result does not depend on orientation. Any non-phone gets 0.65.
// A phone below 568 gets 0.5, exactly 568 gets 0.71, exactly 736 gets 0.62, and any other size
// gets 0.65, as for 375 x 667.
double TestReportResultViewController::barcodeLengthFactor(double width, double height, bool phone)
{
    const double longer = std::max(width, height);
    if (!phone)
        return 0.65;
    if (longer < 568)
        return 0.5;
    if (longer == 568)
        return 0.71;
    if (longer == 736)
        return 0.62;
    return 0.65;
}

std::optional<Image> TestReportResultViewController::getBarCodeImage(const std::optional<std::string>& text)
{
    if (!text)
        return std::nullopt;
    const auto& screen = Screen::main();
    const double W = screen.bounds().size.width;
    const double H = screen.bounds().size.height;
    const bool phone = screen.idiom() != UserInterfaceIdiom::Pad;
    const double f = barcodeLengthFactor(W, H, phone);
    // Sizes come from the point bounds and are truncated: on 375 x 667 they give 667 * 0.65 = 433
    // and 375 * 0.35 = 131.
    auto bars = Barcode::code128Image(*text, static_cast<int>(H * f), static_cast<int>(W * 0.35));
    if (!bars.ok())
        return std::nullopt;
    Image turned = rotatedCounterClockwise(*bars);
    // Scale 1 makes the point size equal the pixel size, and initUI uses that point size for the
    // frame and label.
    turned.setScale(1.0);
    return turned;
}

void TestReportResultViewController::touchesMoved(const TouchSet& touches, const Event& event)
{
    ZQBaseViewController::touchesMoved(touches, event);
    // Only a stored "YES" enables counting; no value or any other text ignores touches. Only the
    // first touch is read.
    if (m_touch3D != "YES" || touches.empty() || !touches.front())
        return;
    const double force = touches.front()->force();
    // Each new force value counts once, and repeated equal readings do not count. The eighth
    // change brings the count to 0 and sets the flag. Further changes push the count below zero,
    // but the flag stays set.
    if (force != m_touchForce) {
        m_touchForce = force;
        --m_checkTouchCount;
        if (m_checkTouchCount == 0)
            m_touchFlag = true;
    } else if (m_checkTouchCount == 0) {
        m_touchFlag = true;
    }
}

std::shared_ptr<ViewController> TestReportResultViewController::previewingContextViewControllerForLocation(
    ViewControllerPreviewing& previewingContext, Point)
{
    // Before verification no preview is offered.
    if (!m_touchFlag)
        return nullptr;
    const double W = Screen::main().width();
    const double H = Screen::main().height();
    auto page = std::make_shared<Touch3DViewController>();
    previewingContext.sourceRect = view()->bounds();

    // An inset panel: on 375 x 667 it is 335 x 519 at (20, 10).
    auto panel = View::create(Rect(20, 10, W - 40, H - 148));
    panel->setBackgroundColor(Color::white());
    panel->layer()->setCornerRadius(10);
    panel->setClipsToBounds(true);
    panel->setUserInteractionEnabled(true);
    page->view()->addSubview(panel);

    auto hint = ImageView::create(panel->bounds());
    hint->setImage(imageNamed(kTouchHintImageName));
    hint->setContentMode(ContentMode::ScaleAspectFit);
    // The tag is the only link the commit callback uses to find this image view again.
    hint->setTag(kTouchHintImageTag);
    panel->addSubview(hint);
    return page;
}

void TestReportResultViewController::previewingContextCommitViewController(
    ViewControllerPreviewing&, const std::shared_ptr<ViewController>& viewControllerToCommit)
{
    if (!viewControllerToCommit)
        return;
    const double W = Screen::main().width();
    auto& page = *viewControllerToCommit->view();
    page.setBackgroundColor(Color::white());

    auto line = [&](const std::string& text, double size, double top) {
        auto label = Label::create(Rect(0, top, W, size));
        label->setText(text);
        label->setFont(Font::system(size));
        label->setTextAlignment(TextAlignment::Center);
        label->setBackgroundColor(Color::clear());
        page.addSubview(label);
        return label;
    };
    auto product = line(getProductInfo(), 22, 120);
    // Labels stack from y = 120. The product line ends at 142, the memory line spans 150 to 165,
    // and the prompt spans 185 to 207. With the 20-point gap, the code starts at y = 227.
    auto memory = line(getMemoryInfo(), 15, product->frame().maxY() + 8);
    auto prompt = line(localizedText("找身边店员扫码下单"), 22, memory->frame().maxY() + 20);

    // Whatever the channel shows on the card, the page always carries the QR form.
    if (auto* found = page.viewWithTag(kTouchHintImageTag)) {
        auto hint = found->sharedView();
        auto qr = createImageWithString(m_uuid);
        // A failed QR keeps a 200 x 200 empty frame, so the layout does not collapse.
        const Size size = qr ? Size{qr->pointWidth(), qr->pointHeight()} : Size{200, 200};
        // The hint is taken out of the preview panel and placed straight on the page. This leaves
        // the panel with no image.
        hint->removeFromSuperview();
        if (auto imageView = std::dynamic_pointer_cast<ImageView>(hint))
            imageView->setImage(qr ? std::make_shared<Image>(*qr) : nullptr);
        // Centred horizontally: a 200-point code on a 375-point screen sits at x = 87.5.
        hint->setFrame(Rect((W - size.width) / 2, prompt->frame().maxY() + 20, size.width, size.height));
        page.addSubview(hint);
    }

    // The platform's show: onto the navigation stack this screen is on, else presented over it.
    if (auto* nav = navigationController())
        nav->pushViewController(viewControllerToCommit, true);
    else
        presentViewController(viewControllerToCommit, true);
    // Recorded only after a commit; a preview that is merely shown leaves the key as it was.
    Util::saveForKeyWithIntValue(kNeedVerificationTouch3DKey, 0);
}

std::string TestReportResultViewController::backupAppStoreURL()
{
    // Which store page to open is a deployment choice, so it is a bundle setting.
    return host::Bundle::main().settingString(kBackupAppStoreURLSetting, kDefaultBackupAppStoreURL);
}

void TestReportResultViewController::backupAction(Control*)
{
    // The alert has a single action, and that action opens the configured store page.
    auto alert = AlertController::create(std::string(kBackupPromptText), "", AlertControllerStyle::Alert);
    alert->addAction(AlertAction::create(localizedText("确定"), AlertActionStyle::Default,
                                         [](AlertAction&) { Application::shared().openURL(backupAppStoreURL()); }));
    presentViewController(alert, true);
}

const std::shared_ptr<GeneralAlertView>& TestReportResultViewController::alertView()
{
    // Built once at full screen size and then reused on later calls.
    if (!m_alertView) {
        m_alertView = GeneralAlertView::initWithFrame(Screen::main().bounds(), std::string("友情提示"),
                                                      std::string(kBackupPromptText), nullptr);
        // Captures nothing, so the block holds no reference to this controller.
        m_alertView->sureButtonClickBlock = [] { Application::shared().openURL(backupAppStoreURL()); };
    }
    return m_alertView;
}

void TestReportResultViewController::addReminder()
{
    // The reminder hangs off the backup button; without one there is nothing to place it against.
    if (!m_backupButton)
        return;
    View* parent = m_backupButton->superview();
    // A button that is not yet in a view hierarchy falls back to the root view as the parent.
    if (!parent)
        parent = view().get();

    m_reminderLabel = Label::create();
    m_reminderLabel->setText("请务必退出您的账号，以确保您的隐私安全！");
    m_reminderLabel->setFont(Font::boldSystem(17));
    m_reminderLabel->setTextColor(ColorCategory::zq_colorWithHexString("FFAB26"));
    m_reminderLabel->setTextAlignment(TextAlignment::Center);
    m_reminderLabel->setNumberOfLines(2);
    parent->addSubview(m_reminderLabel);
    makeConstraints(*m_reminderLabel, [&](ConstraintMaker& make) {
        make.top().equalTo(m_backupButton->bottomAnchor()).offset(10);
        make.centerX().equalTo(m_backupButton);
        // The label is 80% of the button's width, and with two lines the text wraps within that
        // width.
        make.width().equalTo(m_backupButton).multipliedBy(0.8);
    });

    m_reminderBadge = Label::create();
    m_reminderBadge->setText("!");
    m_reminderBadge->setTextColor(Color::white());
    m_reminderBadge->setTextAlignment(TextAlignment::Center);
    m_reminderBadge->setBackgroundColor(ColorCategory::zq_colorWithHexString("FFAB26"));
    // A 20 x 20 frame with radius 10 makes the badge a circle. It sits 5 points left of the label,
    // centred on it.
    m_reminderBadge->layer()->setCornerRadius(10);
    m_reminderBadge->setClipsToBounds(true);
    parent->addSubview(m_reminderBadge);
    makeConstraints(*m_reminderBadge, [&](ConstraintMaker& make) {
        make.width().height().equalTo(20);
        make.right().equalTo(m_reminderLabel->leftAnchor()).offset(-5);
        make.centerY().equalTo(m_reminderLabel);
    });
}

const std::shared_ptr<View>& TestReportResultViewController::stateBarBgView()
{
    if (!m_stateBarBgView) {
        // Created on first call as a 20-point strip across the screen width, and reused after
        // that.
        m_stateBarBgView = View::create(Rect(0, 0, Screen::main().width(), 20));
        m_stateBarBgView->setBackgroundColor(Color::fromRgb255(45, 190, 96));
    }
    return m_stateBarBgView;
}
