#include "app/core/AppBaseViewController.h"

#include "app/core/DataManager.h"
#include "app/core/StationNotifications.h"
#include "app/core/StationReply.h"
#include "app/core/TestManager.h"
#include "app/core/Util.h"
#include "host/foundation/AppEnvironment.h"
#include "host/foundation/DateFormat.h"
#include "host/foundation/Log.h"
#include "host/foundation/RunLoop.h"
#include "host/foundation/Value.h"
#include "host/graphics/ImageCodec.h"
#include "host/ui/NavigationController.h"

AppBaseViewController::AppBaseViewController() = default;

AppBaseViewController::~AppBaseViewController() = default;

bool AppBaseViewController::robotCheck() const { return station_reply::isRobotCheck(m_robotData); }

// ---- Verdicts ----

void AppBaseViewController::testPass() { testPassAfterDelay(DataManager::delayOfNeedful()); }

void AppBaseViewController::testPassAfterDelay(host::Seconds delay)
{
    giveVerdict(kTestResultNormal, std::nullopt, delay, true);
}

void AppBaseViewController::testPassWithType(TestResultType type)
{
    testPassAfterDelay(DataManager::delayOfNeedful(), type);
}

void AppBaseViewController::testPassAfterDelay(host::Seconds delay, TestResultType type)
{
    giveVerdict(kTestResultNormal, type, delay);
}

void AppBaseViewController::testFailed() { testFailedAfterDelay(DataManager::delayOfNeedful()); }

void AppBaseViewController::testFailedAfterDelay(host::Seconds delay)
{
    giveVerdict(kTestResultAbnormal, std::nullopt, delay);
}

void AppBaseViewController::testFailedWithType(TestResultType type)
{
    testFailedAfterDelay(DataManager::delayOfNeedful(), type);
}

void AppBaseViewController::testFailedAfterDelay(host::Seconds delay, TestResultType type)
{
    giveVerdict(kTestResultAbnormal, type, delay);
}

void AppBaseViewController::testFailed(TestResultCode code) { testFailed(code, DataManager::delayOfNeedful()); }

void AppBaseViewController::testFailed(TestResultCode code, host::Seconds delay)
{
    giveVerdict(code, std::nullopt, delay);
}

void AppBaseViewController::testFailed(TestResultCode code, TestResultType type)
{
    testFailed(code, DataManager::delayOfNeedful(), type);
}

void AppBaseViewController::testFailed(TestResultCode code, host::Seconds delay, TestResultType type)
{
    giveVerdict(code, type, delay);
}

void AppBaseViewController::testNotSupport()
{
    giveVerdict(kTestResultNotSupported, std::nullopt, DataManager::delayOfNeedful());
}

void AppBaseViewController::giveVerdict(TestResultCode code, std::optional<TestResultType> type, host::Seconds delay,
                                        bool logWhenIgnored)
{
    if (mHasGotResult || mIsCanceled) {
        if (logWhenIgnored)
            LOG_INFO("已获取到结果");
        return;
    }
    mHasGotResult = true;
    if (type)
        saveTestResult(code, *type);
    else
        saveTestResult(code);
    // The task keeps the screen until it has told the flow.
    auto self = std::static_pointer_cast<AppBaseViewController>(shared_from_this());
    host::RunLoop::main().postAfter(delay, [self, code] { self->dismissSelf(code); });
}

void AppBaseViewController::saveTestResult(TestResultCode code)
{
    auto key = TestManager::sharedInstance().getJsonKeyByClass(typeName());
    if (!key)
        return;
    Util::enSaveForKeyWithIntValue(*key, code);
    DataManager::sharedInstance().saveAppCodeResult(code, *key, TestResultType::Test);
    Util::enSaveForKeyWithStringValue(
        "last_check_time",
        host::DateFormat::formatTime(host::AppEnvironment::current().clock().wallNow(), "yyyy-MM-dd HH:mm:ss"));
}

void AppBaseViewController::saveTestResult(TestResultCode code, TestResultType type)
{
    std::optional<std::string> key = m_testItem ? m_testItem->jsonKey() : std::nullopt;
    LOG_INFO("saveTestResult key: {}, result: {}, type: {}", key.value_or("(null)"), code, static_cast<long>(type));
    if (!key)
        return;
    Util::enSaveForKeyWithIntValue(*key, code);
    DataManager::sharedInstance().saveAppCodeResult(code, *key, type);
}

void AppBaseViewController::dismissSelf(TestResultCode code)
{
    LOG_INFO("{}", "-[AppBaseViewController dismissSelf:]");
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
    Util::saveForKeyWithBoolValue("is_interrupt", true);
    Util::saveForKeyWithIntValue("interrupt_on_type", 1);
    Util::saveForKeyWithIntValue("interrupt_app_id", getTestItemId());
    Util::saveForKeyWithBoolValue("is_interrupt_and_return_to_main", true);
}

void AppBaseViewController::backButtonEvent()
{
    mIsCanceled = true;
    if (m_isAuto)
        writeInterruption();
    // Keep the screen alive past the pop for the delegate's call.
    auto self = shared_from_this();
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
    if (!navigation)
        return;
    navigation->popToFirstViewController(
        [className](const host::ui::ViewController& screen) { return screen.typeName() == className; }, true);
}

// ---- Station ----

void AppBaseViewController::handlePCOperation(const host::Notification&) {}

void AppBaseViewController::handlePCTestResult(const host::Notification& notification)
{
    const std::int64_t itemId = host::value::intOf(notification.userInfo, kStationTestItemIdKey);
    if (!m_testItem || itemId != m_testItem->appTestId())
        return;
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
    LOG_INFO(">>> PC : {}", payload.is_string() ? payload.get<std::string>()
                                                : payload.dump(4, ' ', false, nlohmann::json::error_handler_t::replace));
    if (!robotCheck()) {
        LOG_INFO("is not robotCheck");
        return;
    }
    station_reply::post(header, payload);
}

void AppBaseViewController::sendResToPC(const nlohmann::json& payload)
{
    sendResToPC(station_reply::headerOf(m_robotData), payload);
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
    const double halfWidth = image->pointWidth() / 2;
    const double halfHeight = image->pointHeight() / 2;
    return StretchableImage{image, host::ui::EdgeInsets{halfHeight, halfWidth, halfHeight, halfWidth}};
}

// ---- Life of the screen ----

void AppBaseViewController::viewDidLoad()
{
    host::ui::ViewController::viewDidLoad();
    mIsCanceled = false;
    // The screens draw their own bar.
    if (auto* navigation = navigationController())
        navigation->setNavigationBarHidden(true);
    auto& center = host::NotificationCenter::defaultCenter();
    m_refreshObserver = center.addObserver(std::string(kRequestFailRefreshGotResultNotification),
                                           [this](const host::Notification&) { refreshGotResult(); });
    center.post(kStartTestItemNotification, nullptr, nlohmann::json{{"testItemId", getTestItemId()}});
}

void AppBaseViewController::viewWillAppear(bool animated)
{
    host::ui::ViewController::viewWillAppear(animated);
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
    m_operationObserver.remove();
    m_resultObserver.remove();
}
