/*
 * Runs a full-screen display check. Taps step the background through white, blue and grey and then
 * leave. Station commands that arrive as notifications either set a colour and brightness or close
 * the page. A command's header bytes are kept and sent back with the reply through postReply. The
 * observer exists only between viewWillAppear and viewWillDisappear, which also fade to full
 * brightness and back to the earlier level.
 */
#include "app/station/CheckDisplayViewController.h"

#include "app/core/LocalizedText.h"
#include "app/core/StationNotifications.h"
#include "app/core/Util.h"
#include "app/request/VeltraLogMask.h"
#include "app/sharedui/ColorfulImage.h"
#include "app/station/ZQStationNotifications.h"
#include "app/telemetry/ZQLogManager.h"
#include "host/device/Handset.h"
#include "host/foundation/Log.h"
#include "host/foundation/Value.h"
#include "host/graphics/Font.h"
#include "host/ui/Application.h"
#include "host/ui/Button.h"
#include "host/ui/Label.h"
#include "host/ui/NavigationController.h"
#include "host/ui/Screen.h"
#include "host/ui/TapGestureRecognizer.h"

#include <nlohmann/json.hpp>

#include <random>

namespace {

std::vector<std::uint8_t> headerBytes(const nlohmann::json& userInfo)
{
    // The header may come as binary data or as an array of numbers. A missing key or any other
    // type yields no bytes, and each number keeps only its low eight bits.
    const auto* header = host::value::find(userInfo, kPZHZHeaderKey);
    if (!header)
        return {};
    if (header->is_binary())
        return {header->get_binary().begin(), header->get_binary().end()};
    std::vector<std::uint8_t> bytes;
    if (header->is_array())
        for (const auto& b : *header)
            bytes.push_back(static_cast<std::uint8_t>(host::value::intOf(b)));
    return bytes;
}

void postReply(const std::vector<std::uint8_t>& header, const std::optional<std::string>& payload)
{
    nlohmann::json userInfo = nlohmann::json::object();
    // The leave reply passes no payload, so it carries only the header.
    if (payload)
        userInfo[std::string(kReplyPayloadKey)] = *payload;
    userInfo[std::string(kReplyHeaderDataKey)] = nlohmann::json::binary(header);
    host::NotificationCenter::defaultCenter().post(kResPCForOperationNotification, nullptr, std::move(userInfo));
}

int hexPair(std::string_view text, std::size_t at)
{
    // A pair that runs past the end or holds a non-hex character gives 0 for that channel.
    if (at + 2 > text.size())
        return 0;
    int value = 0;
    for (std::size_t i = at; i < at + 2; ++i) {
        char c = text[i];
        int digit = (c >= '0' && c <= '9') ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
        if (digit < 0)
            return 0;
        value = value * 16 + digit;
    }
    return value;
}

} // namespace

CheckDisplayViewController::CheckDisplayViewController() { setClassName("CheckDisplayViewController"); }

CheckDisplayViewController::~CheckDisplayViewController() { LOG_INFO("{}", "-[CheckDisplayViewController dealloc]"); }

void CheckDisplayViewController::viewDidLoad()
{
    auto& root = *view();
    root.setBackgroundColor(host::ui::Color::black());
    double width = host::ui::Screen::main().bounds().size.width;

    m_tipLabel = host::ui::Label::create(host::ui::Rect(0, 200, width, 40));
    m_tipLabel->setTextColor(host::ui::Color::white());
    m_tipLabel->setFont(host::ui::Font::system(20));
    m_tipLabel->setTextAlignment(host::ui::TextAlignment::Center);
    m_tipLabel->setText(localizedText("点击屏幕切换颜色"));
    m_tipLabel->setAccessibilityIdentifier("display.tip");
    root.addSubview(m_tipLabel);

    m_backBtn = host::ui::Button::create(host::ui::ButtonType::System);
    double top = Util::supportLocalAuthType() == 0 ? 44 : 20;
    m_backBtn->setFrame(host::ui::Rect(width - 60, top, 60, 60));
    m_backBtn->setTintColor(host::ui::Color::fromRgb255(161, 161, 161));
    if (auto image = ColorfulImage::kvbBundleImageNamed("cha"))
        m_backBtn->setImage(image);
    m_backBtn->setContentEdgeInsets(host::ui::EdgeInsets{5, 10, 5, 10});
    m_backBtn->setAccessibilityIdentifier("display.close");
    std::weak_ptr<CheckDisplayViewController> weak = std::static_pointer_cast<CheckDisplayViewController>(sharedController());
    m_backBtn->addTarget(host::ui::ControlEvent::TouchUpInside, [weak](host::ui::Control&) {
        if (auto self = weak.lock())
            self->backButtonPressed();
    });
    // With m_hideCloseBtn set before the view loads, the button is never added, although its tap
    // action is still wired.
    if (!m_hideCloseBtn)
        root.addSubview(m_backBtn);

    root.addGestureRecognizer(std::make_shared<host::ui::TapGestureRecognizer>([weak](host::ui::GestureRecognizer&) {
        if (auto self = weak.lock())
            self->changeColor();
    }));
    // When m_triggerBySocket is set, both the tip and the close button are hidden, leaving only
    // the colour.
    if (m_triggerBySocket)
        isPhotoBoxAndHideElement();

    // The idle timer stays off so the screen does not dim or lock during the check.
    host::ui::Application::shared().setIdleTimerDisabled(true);
    LOG_INFO("当前wifi：{}", Util::getWIFISSIDName().value_or("(null)"));
    LOG_INFO("clientHost = {}", Util::stringValueForKey("PC_Client_Ip").value_or("(null)"));
    host::ui::Application::shared().setStatusBarHidden(true);
}

void CheckDisplayViewController::viewWillAppear(bool animated)
{
    std::weak_ptr<CheckDisplayViewController> weak = std::static_pointer_cast<CheckDisplayViewController>(sharedController());
    // The observer is added on each appearance and removed in viewWillDisappear, so commands reach
    // only the visible page.
    m_pzhzObserver = host::NotificationCenter::defaultCenter().addObserver(
        std::string(kHandlePZHZOperationNotification), [weak](const host::Notification& notification) {
            if (auto self = weak.lock())
                self->handlePZHZOperation(notification);
        });
    LOG_INFO("pzhz add NOTI_Handle_PZHZ_Operation");
    // The brightness from before the check is saved here and faded back to when the page
    // disappears.
    m_appBrightness = host::device::Handset::current().brightness();
    graduallySetBrightness(1.0, nullptr);
}

void CheckDisplayViewController::viewWillDisappear(bool animated)
{
    m_pzhzObserver.remove();
    graduallySetBrightness(m_appBrightness, nullptr);
    host::ui::Application::shared().setStatusBarHidden(false);
}

void CheckDisplayViewController::isPhotoBoxAndHideElement()
{
    if (m_tipLabel)
        m_tipLabel->setHidden(true);
    if (m_backBtn)
        m_backBtn->setHidden(true);
}

void CheckDisplayViewController::changeColor()
{
    // The counter is never reset: the first three taps set white, blue and grey, and the fourth
    // and every later tap leaves.
    ++m_changeColorTimes;
    auto& root = *view();
    switch (m_changeColorTimes) {
    case 1:
        root.setBackgroundColor(host::ui::Color::white());
        m_tipLabel->setTextColor(host::ui::Color::black());
        break;
    case 2:
        root.setBackgroundColor(host::ui::Color::blue());
        m_tipLabel->setTextColor(host::ui::Color::white());
        break;
    case 3:
        root.setBackgroundColor(hexColor("808080"));
        m_tipLabel->setTextColor(host::ui::Color::white());
        break;
    default:
        backButtonPressed();
        break;
    }
}

void CheckDisplayViewController::leave(std::function<void()> afterwards)
{
    // A presented page runs afterwards when its dismissal completes; a pushed page is popped and
    // runs afterwards straight after the pop call.
    if (presentingViewController()) {
        dismissViewController(true, std::move(afterwards));
        return;
    }
    if (auto* navigation = navigationController())
        navigation->popViewController(true);
    if (afterwards)
        afterwards();
}

void CheckDisplayViewController::backButtonPressed() { leave(nullptr); }

void CheckDisplayViewController::graduallySetBrightness(double target, std::function<void()> completeBlock)
{
    m_queue->graduallySetBrightness(target, std::move(completeBlock));
}

void CheckDisplayViewController::handlePZHZOperation(const host::Notification& notification)
{
    const auto& userInfo = notification.userInfo;
    LOG_INFO("开始处理通知：{}", userInfo.is_null() ? std::string("(null)") : VeltraLogMask::forLogValue(userInfo));
    const auto* data = host::value::find(userInfo, kPZHZDataKey);
    // A notification without a data value is logged and ignored, and no reply is posted.
    if (!data || data->is_null()) {
        LOG_ERROR("resDic = nil dic = {}", userInfo.is_null() ? std::string("(null)") : VeltraLogMask::forLogValue(userInfo));
        return;
    }
    auto header = headerBytes(userInfo);
    auto cmd = host::value::int32Of(userInfo, kPZHZCmdKey);
    // These three commands close the page; the reply goes out only through leave and carries just
    // the header.
    if (cmd == 10102 || cmd == 10202 || cmd == 10203) {
        LOG_INFO("{}---{} // 退出屏幕检测页面", cmd, VeltraLogMask::forLogValue(*data));
        std::string serialNo;
        if (const auto* inner = host::value::find(*data, "data"))
            serialNo = ZQLogManager::sanitizedName(host::value::stringOr(*inner, "serialNo", ""));
        if (!serialNo.empty())
            uploadLog(serialNo, header);
        else
            LOG_INFO("serialNo为空");
        leave([header] { postReply(header, std::nullopt); });
        return;
    }

    // Colour and brightness: the station gets its own payload back with "result" and "brightness".
    nlohmann::json payload = data->is_object() ? *data : nlohmann::json::object();
    nlohmann::json inner = host::value::dictOf(payload, "data");
    inner["result"] = 1;
    std::string color = kDefaultStationColor;
    if (const auto* c = host::value::find(inner, "color"); c && !c->is_null())
        color = c->is_string() ? c->get<std::string>() : c->dump();
    view()->setBackgroundColor(hexColor(color));
    double level = host::value::doubleOf(inner, "screenLight");
    std::weak_ptr<CheckDisplayViewController> weak = std::static_pointer_cast<CheckDisplayViewController>(sharedController());
    // The reply is built when the brightness change completes, so its brightness is the level read
    // from the device at that point rather than the requested one.
    graduallySetBrightness(level, [payload, inner, header]() mutable {
        inner["brightness"] = host::device::Handset::current().brightness();
        payload["data"] = inner;
        // The dump indents four spaces, and invalid UTF-8 in strings is replaced instead of
        // throwing.
        postReply(header, payload.dump(4, ' ', false, nlohmann::json::error_handler_t::replace));
    });
}

void CheckDisplayViewController::uploadLog(const std::string& serialNo, const std::vector<std::uint8_t>& header)
{
    // One leave command makes at most three uploads.
    auto attempt = std::make_shared<std::function<void(int)>>();
    *attempt = [serialNo, weakAttempt = std::weak_ptr<std::function<void(int)>>(attempt)](int number) {
        // The upload callback captures this strong pointer, which keeps the retry function alive
        // while an upload is pending, even after uploadLog returns. The function holds itself only
        // weakly, so the chain is freed after the last callback.
        auto keep = weakAttempt.lock();
        ZQLogManager::sharedManager().uploadWithSerialNo(serialNo, [keep, number](std::optional<std::string> url, std::optional<std::string>) {
            if (url) {
                LOG_INFO("上传Lumara日志成功");
                return;
            }
            // Attempt numbers start at 1, so a third failure stops without retrying.
            if (number >= 3) {
                LOG_ERROR("上传3次失败");
                return;
            }
            LOG_ERROR("上传失败，发起重试");
            if (keep && *keep)
                (*keep)(number + 1);
        });
    };
    (*attempt)(1);
}

host::ui::Color CheckDisplayViewController::hexColor(std::string_view text)
{
    std::string digits(text);
    // Only a leading '#' starts the removal, and then every '#' goes: "#1A2B3C" becomes 26, 43,
    // 60.
    if (!digits.empty() && digits.front() == '#')
        std::erase(digits, '#');
    return host::ui::Color::fromRgb255(hexPair(digits, 0), hexPair(digits, 2), hexPair(digits, 4));
}

std::string CheckDisplayViewController::randomString(int length)
{
    // The generator is seeded once per process, and each character is 'a' plus the generator's
    // output modulo 25.
    static std::mt19937 rng(std::random_device{}());
    std::string out;
    for (int i = 0; i < length; ++i)
        out.push_back(static_cast<char>('a' + rng() % 25));
    return out;
}
