/*
 * Runs the mobile-data item as a chain of scheduled checks and requests. checkStatus reads the
 * shared reachability monitor: it rechecks while the network is unsettled, asks the operator to
 * leave Wi-Fi, or sets m_isTesting and starts the gateway request. A gateway failure falls back to
 * the search site, then the shop site. Every verdict goes through schedule, which names each
 * delayed call so that stopTest can cancel it. testPass and testFailed clear m_isTesting, so a
 * later notification can start a fresh round. The ICMP members form a separate retry chain driven
 * by the pinger's delegate callbacks.
 */
#include "app/autotests/CellularTestService.h"

#include "app/autotests/CellularCheckConfigApi.h"
#include "app/autotests/ServiceAlert.h"
#include "app/core/DataManager.h"
#include "app/core/LocalizedText.h"
#include "app/core/SystemSettings.h"
#include "app/sharedui/HUDCategory.h"
#include "app/sharedui/WindowCategory.h"
#include "app/sharedui/ZQBundle.h"
#include "app/telemetry/ZQSensorManager.h"
#include "app/telemetry/ZQTestFailEvent.h"
#include "host/device/Handset.h"
#include "host/foundation/Bundle.h"
#include "host/foundation/DispatchQueue.h"
#include "host/foundation/Log.h"
#include "host/foundation/RunLoop.h"
#include "host/net/HttpClient.h"

namespace {

// Defaults of our own; the business may point them elsewhere in AppSettings.plist.
constexpr std::string_view kDefaultSearchSite = "https://www.search.example/";
constexpr std::string_view kDefaultShopSite = "https://www.shop.example/";
constexpr double kPublicSiteTimeout = 15.0;

} // namespace

CellularTestService::CellularTestService() = default;

// Scheduled work, request callbacks and the pinger's reports hold the service weakly.
CellularTestService::~CellularTestService()
{
    // Stops any ping still running; the pinger's callbacks hold the service only weakly, so they
    // cannot keep it alive past this point.
    if (m_pinger)
        m_pinger->stop();
}

std::string CellularTestService::searchSiteURL()
{
    // Reads the search-site address from the main bundle's settings and falls back to the built-in
    // default when the key is absent.
    return host::Bundle::main().settingString(kCellularSearchSiteURLSetting, kDefaultSearchSite);
}

std::string CellularTestService::shopSiteURL()
{
    return host::Bundle::main().settingString(kCellularShopSiteURLSetting, kDefaultShopSite);
}

host::net::NetworkReachabilityManager& CellularTestService::manager()
{
    // Caches the shared monitor on first use and starts it only if nothing else has, so an
    // existing monitor is left running as it is.
    if (!m_manager) {
        m_manager = host::net::NetworkReachabilityManager::sharedManagerPtr();
        if (!m_manager->isMonitoring())
            m_manager->startMonitoring();
    }
    return *m_manager;
}

void CellularTestService::schedule(std::string name, host::Seconds delay, void (CellularTestService::*method)())
{
    // The delayed call holds only a weak reference, so a service released before the delay runs
    // does nothing. The name lets cancelScheduled and cancelPerforms drop it.
    std::weak_ptr<CellularTestService> weak = std::static_pointer_cast<CellularTestService>(shared_from_this());
    host::RunLoop::main().performAfterDelay(this, std::move(name), delay, [weak, method] {
        if (auto self = weak.lock())
            ((*self).*method)();
    });
}

void CellularTestService::cancelScheduled()
{
    auto& loop = host::RunLoop::main();
    // These four names cover every call schedule is given in this file, so after this no verdict
    // or recheck is still pending.
    for (const char* name : {"checkStatus", "testPass", "testFailed", "simplePingTestFail"})
        loop.cancelPerforms(this, name);
}

void CellularTestService::startTest()
{
    std::weak_ptr<CellularTestService> weak = std::static_pointer_cast<CellularTestService>(shared_from_this());
    // Each reachability notification runs checkStatus again. While requests are in flight,
    // m_isTesting makes those calls return at once.
    m_reachableObserver = host::NotificationCenter::defaultCenter().addObserver(
        std::string(kTestCellularWhenReachableIsWWANIfNeedNotification), [weak](const host::Notification&) {
            if (auto self = weak.lock())
                self->checkStatus();
        });
    // m_isSimOk is deliberately not reset, so a SIM found on an earlier run skips the carrier
    // check.
    m_isShowAlert = false;
    m_statusUnknownCount = 0;
    checkStatus();
}

void CellularTestService::stopTest()
{
    // Ping first (its delegate is cleared before it stops), then the pending calls, then the
    // observer, so no callback can reopen the alert after it is hidden.
    resetPing();
    cancelScheduled();
    m_reachableObserver.remove();
    hiddenAlert();
    m_alertVC.reset();
}

void CellularTestService::checkStatus()
{
    // A check that arrives while a request is in flight is dropped; testPass and testFailed clear
    // the flag.
    if (m_isTesting)
        return;
    const int status = manager().networkReachabilityStatus();
    const auto delay = DataManager::delayOfNeedful();
    if (status == host::net::NetworkReachabilityManager::kStatusUnknown ||
        status == host::net::NetworkReachabilityManager::kStatusNotReachable) {
        // Post-increment: calls with old values 0 through 9 keep waiting. The eleventh unsettled
        // check in a row (old value 10) schedules the failure instead.
        const int old = m_statusUnknownCount++;
        if (old >= kMaxUnsettledChecks) {
            schedule("testFailed", delay, &CellularTestService::testFailed);
            return;
        }
        // Once the SIM is known to be present, the only thing left is to wait, so the recheck
        // comes every 0.5 s.
        if (m_isSimOk) {
            schedule("checkStatus", host::Seconds(kUnsettledRecheckDelay), &CellularTestService::checkStatus);
            return;
        }
        m_isSimOk = checkSimStatus();
        if (!m_isSimOk) {
            // With no SIM the HUD shows for 1.5 s, and the failure is delayed by that much more so
            // the message is seen before the verdict.
            HUDCategory::showErrorWithStatus(ZQLocalized("读卡异常或未插入SIM卡"), kNoSimFailDelay);
            schedule("testFailed", delay + host::Seconds(kNoSimFailDelay), &CellularTestService::testFailed);
        } else {
            // The first recheck after a successful SIM check uses the normal delay; later
            // unsettled checks take the 0.5 s path above.
            schedule("checkStatus", delay, &CellularTestService::checkStatus);
        }
        return;
    }
    if (status == host::net::NetworkReachabilityManager::kStatusReachableViaWiFi) {
        // Wi-Fi is a settled state, so the unsettled count starts over. The alert opens once and
        // stays until the operator answers it.
        m_statusUnknownCount = 0;
        if (!m_isShowAlert)
            showAlert();
        return;
    }
    // Cellular.
    hiddenAlert();
    m_statusUnknownCount = 0;
    m_isTesting = true;
    // Reaching cellular closes any open Wi-Fi alert and marks the item as testing before the
    // gateway request starts.
    requestKelvoapi();
}

bool CellularTestService::checkSimStatus()
{
    auto& phone = host::device::Handset::current();
    const auto carrier = phone.subscriberCarrier();
    const auto technology = phone.radioAccessTechnology();
    // The access technology is only logged; it plays no part in the verdict.
    LOG_INFO("radio access technology: {}", technology.value_or("(null)"));
    if (!carrier)
        return false;
    const std::string code = carrier->mobileNetworkCode.value_or("");
    if (code.empty())
        return false;
    const std::string text = carrier->carrierName.value_or("") + "(" + carrier->mobileCountryCode.value_or("") + code + ")";
    LOG_INFO("carrier: {}", text);
    // By this point the text holds at least the parentheses and the network code, so any carrier
    // with a mobile network code passes.
    return !text.empty();
}

void CellularTestService::requestKelvoapi()
{
    auto api = std::make_shared<CellularCheckConfigApi>();
    // Storing the request in m_configApi lets the service hold it while it runs. The callbacks
    // themselves reference the service only weakly.
    m_configApi = api;
    std::weak_ptr<CellularTestService> weak = std::static_pointer_cast<CellularTestService>(shared_from_this());
    api->start(
        [weak](VeltraBaseApi&) {
            if (auto self = weak.lock())
                self->schedule("testPass", DataManager::delayOfNeedful(), &CellularTestService::testPass);
        },
        [weak](VeltraBaseApi& request) {
            auto self = weak.lock();
            if (!self)
                return;
            const std::string reason = request.errorDescription();
            // The failure goes to analytics with the request's error text, or "unknown" if that
            // text is empty, before falling back to the search site.
            self->hitCellularFail("KelvoApiFail", {{"reason", reason.empty() ? std::string("unknown") : reason}});
            self->requestBaidu();
        });
}

// The two member-function pointers say where the chain goes next. The search site's error goes on
// to the shop site, and the shop site's error fails the item.
void CellularTestService::getPublicSite(const std::string& url, void (CellularTestService::*onAnswer)(),
                                        void (CellularTestService::*onError)(), std::string_view errorLog)
{
    host::net::HttpRequest request("GET", url);
    request.timeout = host::Seconds(kPublicSiteTimeout);
    // Reload from the site, never from a cache.
    request.headers.set("Cache-Control", "no-cache");
    std::weak_ptr<CellularTestService> weak = std::static_pointer_cast<CellularTestService>(shared_from_this());
    std::string logLine(errorLog);
    host::net::HttpClient::shared().send(std::move(request),
        [weak, onAnswer, onError, logLine](const host::net::HttpResponse& response) {
            auto self = weak.lock();
            if (!self)
                return;
            // Any answer counts: only a transport error is a failure.
            if (response.error) {
                LOG_INFO("{}", logLine);
                ((*self).*onError)();
                return;
            }
            LOG_INFO("public site answered {} ({})", response.statusCode, response.effectiveUrl);
            ((*self).*onAnswer)();
        });
}

void CellularTestService::passAfterPublicSite()
{
    // Both public sites share this pass, so the verdict comes after the same delay whichever site
    // answered.
    schedule("testPass", DataManager::delayOfNeedful(), &CellularTestService::testPass);
}

void CellularTestService::failAfterPublicSites()
{
    schedule("testFailed", DataManager::delayOfNeedful(), &CellularTestService::testFailed);
}

void CellularTestService::requestBaidu()
{
    getPublicSite(searchSiteURL(), &CellularTestService::passAfterPublicSite, &CellularTestService::requestTaobao,
                  "调百度失败，去调淘宝");
}

void CellularTestService::requestTaobao()
{
    getPublicSite(shopSiteURL(), &CellularTestService::passAfterPublicSite, &CellularTestService::failAfterPublicSites,
                  "调淘宝失败，失败~");
}

void CellularTestService::showAlert()
{
    using host::ui::AlertActionStyle;
    using service_alert::action;
    // The flag is set before presentation so repeated Wi-Fi checks do not stack alerts. Only
    // goSetting clears it.
    m_isShowAlert = true;
    auto alert = host::ui::AlertController::create(ZQLocalized("提示"), ZQLocalized("必须关闭wifi，使用移动网络检测这一项"));
    alert->addAction(action(*this, localizableText("已设置"), AlertActionStyle::Default, [](CellularTestService& self) {
        self.testFailedWithType(TestResultType::Operator);
        // Answering "已设置" fails the item as the operator's verdict and stops listening, so a later
        // change to cellular cannot restart the test.
        self.m_reachableObserver.remove();
    }));
    alert->addAction(action(*this, localizableText("去设置"), AlertActionStyle::Default,
                            [](CellularTestService& self) { self.goSetting(); }));
    m_alertVC = alert;
    // Dismissed or answered before it could be shown: nothing to show.
    service_alert::presentNextTurn(*this, alert, "cellular", [](CellularTestService& self, const auto& shown) {
        return self.m_alertVC == shown;
    });
}

void CellularTestService::hiddenAlert() { service_alert::dismissIfShown(m_alertVC, false); }

void CellularTestService::goSetting()
{
    // Clearing the flag and the alert means the next Wi-Fi check after the operator comes back
    // shows a fresh alert.
    m_isShowAlert = false;
    m_alertVC.reset();
    SystemSettings::openApplicationSettings();
}

void CellularTestService::hitCellularFail(const std::string& type, const nlohmann::json& para)
{
    ZQTestFailEvent::track(kHitCellularFailEvent, type, para);
}

void CellularTestService::testPass()
{
    // Clearing m_isTesting before the base verdict lets a later check begin a new round.
    m_isTesting = false;
    BaseTestService::testPass();
}

void CellularTestService::testFailed()
{
    m_isTesting = false;
    BaseTestService::testFailed();
}

// ---- The ICMP branch ----

const std::shared_ptr<host::device::IcmpEcho>& CellularTestService::pinger()
{
    // The first access creates a pinger aimed at the search host and wires its delegate; it does
    // not start it.
    if (!m_pinger)
        pingToHost(kSearchPingHost);
    return m_pinger;
}

void CellularTestService::pingToHost(std::string_view hostName)
{
    // Any earlier pinger is stopped before it is replaced; its delegate still holds the service
    // only weakly.
    if (m_pinger)
        m_pinger->stop();
    m_pinger = host::device::IcmpEcho::create(std::string(hostName));
    std::weak_ptr<CellularTestService> weak = std::static_pointer_cast<CellularTestService>(shared_from_this());
    host::device::IcmpEcho::Delegate d;
    d.didStart = [weak](const std::string&) {
        // Sends a single echo as soon as the pinger reports it has started.
        if (auto self = weak.lock(); self && self->m_pinger)
            self->m_pinger->sendPing();
    };
    d.didFail = [weak](int, const std::string& reason) {
        auto self = weak.lock();
        if (!self)
            return;
        if (self->m_pinger)
            self->m_pinger->stop();
        self->hitCellularFail("startFail", {{"reason", reason}});
        self->schedule("simplePingTestFail", DataManager::delayOfNeedful(), &CellularTestService::simplePingTestFail);
    };
    d.didSendPacket = [weak](std::uint16_t) {
        if (auto self = weak.lock())
            self->schedule("simplePingTestFail", host::Seconds(kPingTimeout), &CellularTestService::simplePingTestFail);
    };
    d.didFailToSendPacket = [weak](std::uint16_t, int, const std::string& reason) {
        auto self = weak.lock();
        if (!self)
            return;
        if (self->m_pinger)
            self->m_pinger->stop();
        self->hitCellularFail("sendFail", {{"reason", reason}});
        self->schedule("simplePingTestFail", DataManager::delayOfNeedful(), &CellularTestService::simplePingTestFail);
    };
    d.didReceiveResponse = [weak](std::uint16_t) {
        auto self = weak.lock();
        if (!self)
            return;
        if (self->m_pinger)
            self->m_pinger->stop();
        self->schedule("testPass", DataManager::delayOfNeedful(), &CellularTestService::testPass);
        // A reply schedules the pass and drops the pending timeout; self.get() is the same object
        // schedule registered its calls under.
        host::RunLoop::main().cancelPerforms(self.get(), "simplePingTestFail");
    };
    m_pinger->setDelegate(std::move(d));
}

void CellularTestService::startPing() { pinger()->start(); }

void CellularTestService::resetPing()
{
    if (m_pinger) {
        // The delegate is cleared before stopping, so the stop raises no callback that could
        // schedule another failure.
        m_pinger->setDelegate({});
        m_pinger->stop();
    }
    m_pinger.reset();
}

void CellularTestService::simplePingTestFail()
{
    resetPing();
    // Post-increment trace: the first failure (old value 0) retries against the shop host; the
    // second (old value 1) or any later one fails the item.
    const int old = mRetryCount++;
    if (old == 0) {
        hitCellularFail("BDApiFail", {{"reason", "unknown"}});
        pingToHost(kShopPingHost);
        m_pinger->start();
        return;
    }
    hitCellularFail("TBApiFail", {{"reason", "unknown"}});
    schedule("testFailed", DataManager::delayOfNeedful(), &CellularTestService::testFailed);
}
