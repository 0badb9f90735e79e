/*
 * Gives test screens their shared verdict, navigation and station plumbing. TestVerdicts calls the
 * hooks here: verdictKey picks the storage key, takesVerdicts refuses verdicts after a cancel, and
 * handOnVerdict schedules dismissSelf. dismissSelf tells the delegate and pops unless the
 * automatic run opened the screen. The refresh observer is registered once, at load. The operation
 * and result observers live only from viewWillAppear to viewWillDisappear. Station replies all
 * pass through sendResToPC, which sends only when robotData marks station mode.
 */
#include "app/core/AppBaseViewController.h"

#include "app/core/StationNotifications.h"
#include "app/core/StationReply.h"
#include "app/core/TestManager.h"
#include "app/core/Util.h"
#include "host/foundation/Log.h"
#include "host/foundation/RunLoop.h"
#include "host/foundation/Value.h"
#include "host/graphics/ImageCodec.h"
#include "host/ui/NavigationController.h"

AppBaseViewController::AppBaseViewController() = default;

AppBaseViewController::~AppBaseViewController() = default;

// Reads robotData through station_reply; the flag stored by setRobotCheck plays no part.
bool AppBaseViewController::robotCheck() const { return station_reply::isRobotCheck(m_robotData); }

// ---- Verdicts ----

std::optional<std::string> AppBaseViewController::verdictKey(std::optional<TestResultType> type) const
{
    // Untyped verdicts use the catalogue key for this class name. Typed ones use the test item's
    // key, and nothing without an item.
    if (!type)
        return TestManager::sharedInstance().getJsonKeyByClass(typeName());
    return m_testItem ? m_testItem->jsonKey() : std::nullopt;
}

void AppBaseViewController::handOnVerdict(TestResultCode code, host::Seconds delay)
{
    // The task keeps the screen until it has told the flow.
    auto self = std::static_pointer_cast<AppBaseViewController>(shared_from_this());
    // The lambda holds a strong pointer, so a screen popped meanwhile still lives until
    // dismissSelf has run.
    host::RunLoop::main().postAfter(delay, [self, code] { self->dismissSelf(code); });
}

void AppBaseViewController::passIgnored() { LOG_INFO("已获取到结果"); }

void AppBaseViewController::storingTypedVerdict(const std::optional<std::string>& key, TestResultCode code,
                                                TestResultType type)
{
    LOG_INFO("saveTestResult key: {}, result: {}, type: {}", key.value_or("(null)"), code, static_cast<long>(type));
}

void AppBaseViewController::dismissSelf(TestResultCode code)
{
    LOG_INFO("{}", "-[AppBaseViewController dismissSelf:]");
    // The delegate is weak; if it is gone, nobody is told but the pop below still happens.
    if (auto delegate = m_delegate.lock())
        delegate->uiViewController(*this, code);
    if (!m_isAuto) {
        LOG_INFO("非Auto pop to ZQQualityCheckController");
        popTo(kQualityCheckControllerClass);
    }
}

// ---- Leaving ----

void AppBaseViewController::writeInterruption()
{
    // These flags record that an automatic run was interrupted on this screen's item and should
    // return to main.
    Util::saveForKeyWithBoolValue("is_interrupt", true);
    Util::saveForKeyWithIntValue("interrupt_on_type", 1);
    Util::saveForKeyWithIntValue("interrupt_app_id", getTestItemId());
    Util::saveForKeyWithBoolValue("is_interrupt_and_return_to_main", true);
}

void AppBaseViewController::backButtonEvent()
{
    // Set first so takesVerdicts refuses any verdict that arrives during or after leaving.
    mIsCanceled = true;
    if (m_isAuto)
        writeInterruption();
    // Keep the screen alive past the pop for the delegate's call.
    auto self = shared_from_this();
    // Here the pop comes before the delegate is told; backButtonPressed does the reverse.
    popTo(kQualityCheckControllerClass);
    if (auto delegate = m_delegate.lock())
        delegate->cancelTest(*this);
}

void AppBaseViewController::backButtonPressed()
{
    mIsCanceled = true;
    if (m_isAuto)
        writeInterruption();
    auto self = shared_from_this();
    if (auto delegate = m_delegate.lock())
        delegate->cancelTest(*this);
    popTo(kQualityCheckControllerClass);
}

void AppBaseViewController::popTo(std::string_view className)
{
    auto* navigation = navigationController();
    // Without a navigation controller nothing is popped.
    if (!navigation)
        return;
    navigation->popToFirstViewController(
        [className](const host::ui::ViewController& screen) { return screen.typeName() == className; }, true);
}

// ---- Station ----

void AppBaseViewController::handlePCOperation(const host::Notification&) {}

void AppBaseViewController::handlePCTestResult(const host::Notification& notification)
{
    // Results for another item are ignored, and all of them are ignored when no test item is set.
    const std::int64_t itemId = host::value::intOf(notification.userInfo, kStationTestItemIdKey);
    if (!m_testItem || itemId != m_testItem->appTestId())
        return;
    // Normal and abnormal become a typed pass or fail. Any other code is stored as given, as a
    // station failure.
    const auto code = static_cast<TestResultCode>(host::value::intOf(notification.userInfo, kStationTestResultKey));
    if (code == kTestResultNormal)
        testPassWithType(TestResultType::Station);
    else if (code == kTestResultAbnormal)
        testFailedWithType(TestResultType::Station);
    else
        testFailed(code, TestResultType::Station);
}

void AppBaseViewController::sendResToPC(const std::vector<std::uint8_t>& header, const nlohmann::json& payload)
{
    // The payload is logged even when it is not sent. Strings are logged as they are; other JSON
    // is dumped compactly with invalid UTF-8 replaced.
    LOG_INFO(">>> PC : {}", host::escapeForLog(payload.is_string() ? payload.get<std::string>()
                                                : payload.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)));
    // Outside station mode nothing reaches the station.
    if (!robotCheck()) {
        LOG_INFO("is not robotCheck");
        return;
    }
    station_reply::post(header, payload);
}

void AppBaseViewController::sendResToPC(const nlohmann::json& payload)
{
    // The header is taken from the station-mode data.
    sendResToPC(station_reply::headerOf(m_robotData), payload);
}

void AppBaseViewController::replyToOperation(const nlohmann::json& operationInfo, int result, const nlohmann::json& extras)
{
    // The header and operationId are echoed from the operation's own info, so the reply matches
    // the request.
    sendResToPC(station_reply::headerOf(operationInfo),
                station_reply::operationReply(result, host::value::intOf(operationInfo, kOperationIdKey), extras));
}

void AppBaseViewController::answerWithStationVerdict(const nlohmann::json& operationInfo, bool passed)
{
    if (passed)
        testPassWithType(TestResultType::Station);
    else
        testFailedWithType(TestResultType::Station);
    // The verdict is stored before the station is answered.
    replyToOperation(operationInfo, passed ? 1 : 2);
}

void AppBaseViewController::announceToStation(const nlohmann::json& extras)
{
    // Without a test item, the screen's own id is announced.
    sendResToPC(station_reply::readyAnnouncement(m_testItem ? m_testItem->appTestId() : getTestItemId(), extras));
}

void AppBaseViewController::helpChildLogTitle(std::string_view title, std::string_view info)
{
    LOG_ERROR("{}:{}", title, info);
}

std::optional<AppBaseViewController::StretchableImage> AppBaseViewController::loadStrechableImage(std::string_view name)
{
    auto image = host::ui::imageNamed(name);
    if (!image)
        return std::nullopt;
    // For example, a 40×20-point image gives insets of 10, 20, 10, 20, leaving only the centre to
    // stretch.
    const double halfWidth = image->pointWidth() / 2;
    const double halfHeight = image->pointHeight() / 2;
    return StretchableImage{image, host::ui::EdgeInsets{halfHeight, halfWidth, halfHeight, halfWidth}};
}

// ---- Life of the screen ----

void AppBaseViewController::viewDidLoad()
{
    host::ui::ViewController::viewDidLoad();
    // A reloaded screen takes verdicts again.
    mIsCanceled = false;
    // The screens draw their own bar.
    if (auto* navigation = navigationController())
        navigation->setNavigationBarHidden(true);
    auto& center = host::NotificationCenter::defaultCenter();
    // The closure captures raw this; the member token keeps the registration tied to the screen's
    // lifetime.
    m_refreshObserver = center.addObserver(std::string(kRequestFailRefreshGotResultNotification),
                                           [this](const host::Notification&) { refreshGotResult(); });
    center.post(kStartTestItemNotification, nullptr, nlohmann::json{{"testItemId", getTestItemId()}});
}

void AppBaseViewController::viewWillAppear(bool animated)
{
    host::ui::ViewController::viewWillAppear(animated);
    // Each appearance allows a fresh verdict and restarts the retry count.
    mHasGotResult = false;
    mRetryCount = 0;
    auto& center = host::NotificationCenter::defaultCenter();
    // Reassigning a token removes the earlier registration: one of each while visible.
    m_operationObserver = center.addObserver(std::string(kHandlePCOperationNotification),
                                             [this](const host::Notification& n) { handlePCOperation(n); });
    m_resultObserver = center.addObserver(std::string(kPCSendTestResultNotification),
                                          [this](const host::Notification& n) { handlePCTestResult(n); });
}

void AppBaseViewController::viewWillDisappear(bool animated)
{
    host::ui::ViewController::viewWillDisappear(animated);
    // Removed on disappearing, so only the visible screen answers station operations and verdicts.
    m_operationObserver.remove();
    m_resultObserver.remove();
}
