/*
 * Starts the application and answers its lifecycle. launch makes the window, with a splash screen
 * in a navigation controller whose bar is hidden, runs the numbered startup steps while recording
 * each in m_trace, shows the window, and subscribes to lifecycle events and opened links through
 * weak pointers. Later events save an open report screen, switch the idle timer, post re-check
 * notifications and, with the Tarvo entry, start, restart or stop the socket server. The phone's
 * identity comes from the device name or from a link answering a pending profile exchange, stored
 * only after percent-decoding and Util::isValidIMEI.
 */
#include "app/main/AppDelegate.h"

#include "app/core/AppSeam.h"
#include "app/core/DataManager.h"
#include "app/core/StringCategory.h"
#include "app/core/Util.h"
#include "app/identity/HttpServerConfig.h"
#include "app/identity/TestReportResultViewController.h"
#include "app/main/AppStartupSteps.h"
#include "app/request/VeltraLogMask.h"
#include "app/request/VeltraServerConfig.h"
#include "app/sharedui/HUDCategory.h"
#include "app/sharedui/WindowCategory.h"
#include "app/shell/ShellNotifications.h"
#include "app/shell/SplashViewController.h"
#include "app/shell/ZQHomeViewModel.h"
#include "app/station/ServerSocketManager.h"
#include "app/telemetry/ZQCrashGuard.h"
#include "app/telemetry/ZQUncaughtExceptionHandler.h"
#include "host/device/Handset.h"
#include "host/foundation/AppEnvironment.h"
#include "host/foundation/ClassRegistry.h"
#include "host/foundation/DispatchQueue.h"
#include "host/foundation/Log.h"
#include "host/foundation/UserDefaults.h"
#include "host/media/AudioSession.h"
#include "host/net/Url.h"
#include "host/ui/Application.h"
#include "host/ui/NavigationController.h"
#include "host/ui/Screen.h"

#include <algorithm>
#include <cstdlib>

using namespace host::ui;

namespace {

// getImeiFromDeviceName reads an IMEI from the device name only when the name contains one of
// these two marks.
constexpr std::string_view kClearedDeviceMark = "已清除的kelvo-zj设备";
constexpr std::string_view kNotClearedDeviceMark = "未清除的kelvo-zj设备";

void post(std::string_view name, nlohmann::json userInfo = nullptr)
{
    host::NotificationCenter::defaultCenter().post(name, nullptr, std::move(userInfo));
}

// The device name for the log: the station writes the IMEI after its first "/", which is masked.
// Anyone may name the phone, line breaks included: its control characters are escaped.
std::string deviceNameForLog(const std::string& name)
{
    // Example: "x/ABC/y" has its first slash at 1 and the next at 5, so only "ABC" is masked while
    // "x/" and "/y" stay.
    auto slash = name.find('/');
    if (slash == std::string::npos)
        return host::escapeForLog(name);
    // With no second slash, find gives npos and min turns it into the length, so everything after
    // the first slash is masked.
    auto end = std::min(name.find('/', slash + 1), name.size());
    return host::escapeForLog(name.substr(0, slash + 1) + VeltraLogMask::maskValue(name.substr(slash + 1, end - slash - 1))
                              + name.substr(end));
}

} // namespace

AppDelegate::AppDelegate() = default;
AppDelegate::~AppDelegate() = default;

void AppDelegate::step(std::string name) { m_trace.push_back(std::move(name)); }

bool AppDelegate::hasTarvoEntry() { return ZQHomeViewModel::hasTarvoEntry(); }

// Decodes before validating, so the check sees the text as it would be stored; a failed decode or
// check gives nullopt and callers store nothing.
std::optional<std::string> AppDelegate::acceptedIdentity(std::string_view text)
{
    auto decoded = host::net::percentDecode(text);
    if (!decoded || !Util::isValidIMEI(*decoded))
        return std::nullopt;
    return decoded;
}

void AppDelegate::makeWindow()
{
    m_window = Window::create();
    auto nav = std::make_shared<NavigationController>(std::make_shared<SplashViewController>());
    nav->setNavigationBarHidden(true);
    m_window->setRootViewController(nav);
}

// The delegate must already be owned by a shared pointer, since this call and the steps it runs
// take shared_from_this.
void AppDelegate::launch(const nlohmann::json& launchOptions)
{
    if (!m_window)
        makeWindow();
    // The view layer's delegate: views shown over the whole application go into its window.
    host::ui::Application::shared().setDelegate(std::static_pointer_cast<AppDelegate>(shared_from_this()));
    // The steps run before the window is shown, so the background colour set in step 8 is already
    // on it.
    didFinishLaunchingWithOptions(launchOptions);
    m_window->makeKeyAndVisible();
    post(kApplicationDidFinishLaunchingNotification);

    std::weak_ptr<AppDelegate> weak = std::static_pointer_cast<AppDelegate>(shared_from_this());
    // Each subscription holds only a weak pointer, so an event arriving after the delegate is gone
    // does nothing.
    m_lifecycle = host::device::Handset::current().applicationEvents().subscribe([weak](const host::device::ApplicationEvent& event) {
        auto self = weak.lock();
        if (!self)
            return;
        using host::device::ApplicationEvent;
        switch (event) {
        case ApplicationEvent::WillResignActive:
            self->applicationWillResignActive();
            break;
        case ApplicationEvent::DidEnterBackground:
            self->applicationDidEnterBackground();
            break;
        case ApplicationEvent::WillEnterForeground:
            self->applicationWillEnterForeground();
            break;
        case ApplicationEvent::DidBecomeActive:
            self->applicationDidBecomeActive();
            break;
        case ApplicationEvent::WillTerminate:
            self->applicationWillTerminate();
            break;
        }
    });
    m_openedWithURL = host::device::Handset::current().openedWithURL().subscribe([weak](const std::string& url) {
        if (auto self = weak.lock())
            self->openedWithURL(url);
    });
}

bool AppDelegate::openedWithURL(const std::string& url)
{
    // The scheme is open to anything on the phone; only the profile exchange this process started
    // may set the phone's identity, and only once per start.
    auto& exchange = HttpServerConfig::defaultHttpServerConfig();
    // A link arriving while no exchange is pending is refused before any parsing, and only its
    // masked form is logged.
    if (!exchange.isExchangePending()) {
        LOG_WARN("没有进行中的设备信息获取，已忽略打开的链接：{}", VeltraLogMask::maskValue(url));
        return false;
    }
    // The exchange is taken only on success, so a rejected link leaves it pending and a later
    // correct one can still set the identity.
    const bool accepted = handleOpenURL(url);
    if (accepted)
        exchange.takePendingExchange();
    return accepted;
}

bool AppDelegate::didFinishLaunchingWithOptions(const nlohmann::json& launchOptions)
{
    auto& steps = AppSeam<AppStartupSteps>::current();
    // Rebuilt on each call, the trace lists the steps of the latest launch only, in the order they
    // ran.
    m_trace.clear();

    // 1. Scroll views never adjust their content insets on their own (the host's never do).
    step("scrollViewInsets");

    // 2. The settings store exists before anything reads a setting (the server state below does).
    Util::createSettingsStoreIfAbsent();
    step("settingsStore");

    // Read only after step 2 because the server state is a setting; production passes 0.25 and 2
    // below, every other state 1.0 and 1.
    const bool production = VeltraServerConfig::sharedInstance().serverState() == VeltraServerState::Production;
    // 3.
    steps.startCrashReporter(production ? "production" : "develop", production ? 0.25 : 1.0);
    step(std::string("crashReporter:") + (production ? "production" : "develop"));

    // 4.
    steps.startApm("Veltra-iOS", production ? 2 : 1);
    step("apm:" + std::to_string(production ? 2 : 1));

    // 5. After a crash, logging starts when the crash log has been sent (whatever came of it).
    if (steps.isCrashed()) {
        // On this path the trace records uploadCrashLog but not the later startLogging, which runs
        // in the upload's callback.
        step("uploadCrashLog");
        steps.uploadLog("crash", 3, [] { AppSeam<AppStartupSteps>::current().startLogging(); });
    } else {
        steps.startLogging();
        step("startLogging");
    }

    // 6. A session the platform refuses only costs the application its sound mixing: keep going.
    auto& audioSession = host::media::AudioSession::sharedInstance();
    // setActive is still tried when setCategory fails; each failure is logged with the platform's
    // reason and code.
    if (auto set = audioSession.setCategory(host::media::kAudioSessionCategoryPlayback); !set.ok())
        LOG_WARN("audio session category not set: {} ({})", set.error().reason, set.error().code);
    if (auto activated = audioSession.setActive(true); !activated.ok())
        LOG_WARN("audio session not activated: {} ({})", activated.error().reason, activated.error().code);
    step("audioSession");

    // 7.
    becomeFirstResponder();
    step("remoteControlEvents");

    // 8.
    host::device::Handset::current().setBrightness(0.5);
    if (m_window)
        m_window->setBackgroundColor(Color::white());
    step("brightness");

    // 9. The crash guard catches the misuse of texts and collections that escapes a task of the run
    // loop; its reports arrive as a notification. Other exceptions take the crash path (step 15).
    ZQCrashGuard::makeAllEffective();
    ZQCrashGuard::setupNoneSelClassStringsArr({"NSString", "NSDictionary"});
    // The observer keeps only a weak pointer to the delegate, so a report arriving after it is
    // gone is dropped.
    std::weak_ptr<AppDelegate> weak = std::static_pointer_cast<AppDelegate>(shared_from_this());
    m_crashGuardObserver = host::NotificationCenter::defaultCenter().addObserver(
        std::string(kZQCrashGuardNotification), [weak](const host::Notification& n) {
            if (auto self = weak.lock())
                self->dealwithCrashMessage(n);
        });
    step("crashGuard");

    // 10.
    networkReach();
    step("reachability");

    // 11.
    Application::shared().setIdleTimerDisabled(true);
    step("idleTimer");

    // 12.
    initUsageAnalyticsWithLaunchOptions(launchOptions);
    step("analytics");

    // 13.
    if (hasTarvoEntry()) {
        // Only with the Tarvo entry; the same check guards the restart on return to the foreground
        // and the stop on termination.
        ServerSocketManager::sharedInstance().startServer();
        step("socketServer");
    }

    // 14.
    getImeiFromDeviceName();
    step("imeiFromDeviceName");

    // 15.
    // The handler with the call stack that also leaves the crash reporter's record.
    installUncaughtExceptionHandler();
    step("exceptionHandler");
    return true;
}

void AppDelegate::initUsageAnalyticsWithLaunchOptions(const nlohmann::json& launchOptions)
{
    // user_key is the constant "0" and app_channel is empty when DataManager knows no channel
    // name.
    nlohmann::json properties = {{"app_name", "vel_tra"},
                                 {"platform", "ios"},
                                 {"app_channel", DataManager::sharedInstance().getChannelName().value_or("")},
                                 {"user_key", "0"}};
    AppSeam<AppStartupSteps>::current().startAnalytics(properties, launchOptions);
}

void AppDelegate::getImeiFromDeviceName()
{
    const std::string name = host::device::Handset::current().identity().deviceName;
    LOG_INFO("设备名字{}", deviceNameForLog(name));
    if (name.find(kClearedDeviceMark) == std::string::npos && name.find(kNotClearedDeviceMark) == std::string::npos)
        return;
    // Splits on every slash and keeps empty fields: "a//b" gives "a", "" and "b"; a name with no
    // slash gives one part and is ignored below.
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        auto slash = name.find('/', start);
        parts.push_back(name.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }
    if (parts.size() < 2)
        return;
    // The station names the phone; a name an operator typed by hand may carry anything.
    auto imei = acceptedIdentity(parts[1]);
    if (!imei) {
        // Only the masked value is logged, escaped because the name may hold control characters.
        LOG_WARN("设备名字中的IMEI不合格，已忽略：{}", host::escapeForLog(VeltraLogMask::maskValue(parts[1])));
        return;
    }
    // Stored under the same key, with the same save, that handleOpenURL uses for a phone's IMEI.
    Util::enSaveForKeyWithStringValue("IMEI", *imei);
}

void AppDelegate::networkReach()
{
    auto& handset = host::device::Handset::current();
    std::weak_ptr<AppDelegate> weak = std::static_pointer_cast<AppDelegate>(shared_from_this());
    m_reachability = handset.reachabilityChanges().subscribe([weak](const int& status) {
        if (auto self = weak.lock())
            self->reachabilityChanged(status);
    });
    // The monitor reports the status it finds once, shortly after it starts.
    host::DispatchQueue::main().async([weak] {
        // So the current status is handled even before any change arrives.
        if (auto self = weak.lock())
            self->reachabilityChanged(host::device::Handset::current().reachability());
    });
}

void AppDelegate::reachabilityChanged(int status)
{
    // Codes -1, 0, 1 and 2 are logged; 1 and 2 also post the cellular or the Wi-Fi test. Any other
    // code returns at once, with no gateway ping.
    const bool station = hasTarvoEntry();
    switch (status) {
    case -1:
        LOG_INFO("----------------未识别网络-----------------");
        break;
    case 0:
        LOG_INFO("----------------当前无网络-----------------");
        break;
    case 1:
        post(kTestCellularWhenReachableNotification);
        LOG_INFO("----------------WWAN-----------------");
        break;
    case 2:
        LOG_INFO("----------------WiFi-----------------");
        post(kTestWifiWhenReachableNotification);
        break;
    default:
        return;
    }
    // With the Tarvo entry, every known code pings the gateway; object is true only for Wi-Fi, so
    // 1 sends {"object": false} and 2 sends true.
    if (station)
        post(kPingGatewayNotification, nlohmann::json{{"object", status == 2}});
}

void AppDelegate::remoteControlReceivedWithEvent(int type, int subtype)
{
    // Only events of type 2 are handled; subtypes 100 to 105, 108 and 109 post the same ear event
    // and every other subtype, 106 and 107 included, is ignored.
    if (type != 2)
        return;
    switch (subtype) {
    case 100: case 101: case 102: case 103: case 104: case 105: case 108: case 109:
        post(kEarEventNotification);
        break;
    default:
        break;
    }
}

ViewController* AppDelegate::topScreen() const { return WindowCategory::currentViewController(); }

bool AppDelegate::topScreenIs(std::string_view className) const
{
    auto* top = topScreen();
    return top && host::ClassRegistry::shared().isKindOfClass(*top, std::string(className));
}

void AppDelegate::applicationDidEnterBackground()
{
    LOG_INFO("applicationDidEnterBackground");
    std::weak_ptr<AppDelegate> weak = std::static_pointer_cast<AppDelegate>(shared_from_this());
    // When background time runs out, the expiry handler ends the task on the main queue and sets
    // m_bgTask back to 0.
    m_bgTask = host::device::Handset::current().beginBackgroundTask("bgTask", [weak] {
        host::DispatchQueue::main().async([weak] {
            auto self = weak.lock();
            if (!self)
                return;
            host::device::Handset::current().endBackgroundTask(self->m_bgTask);
            self->m_bgTask = 0;
        });
    });
    // A report screen on top saves its data before the app can be suspended.
    if (auto* report = dynamic_cast<TestReportResultViewController*>(topScreen()))
        report->saveData();
    Application::shared().setIdleTimerDisabled(false);
    // The time is taken only with the Tarvo entry, the only case in which the return to the
    // foreground reads it.
    if (hasTarvoEntry())
        m_enterBackDate = host::AppEnvironment::current().clock().now();
}

void AppDelegate::applicationWillEnterForeground()
{
    LOG_INFO("applicationWillEnterForeground");
    AppSeam<AppStartupSteps>::current().stopProfileServer();
    Util::saveForKeyWithBoolValue("GpsConfig_fromEnterForeground", true);
    // Five re-check requests and the same cellular and Wi-Fi notifications that
    // reachabilityChanged posts go out on every return, whatever the network.
    for (auto name : {std::string_view("shouldShowPasteView"), std::string_view("shouldShowImeiView"),
                      std::string_view("shouldShowTouchIdView"), std::string_view("shouldStartGPSCheck"),
                      std::string_view("shouldStartBlueToothCheck"), kTestCellularWhenReachableNotification,
                      kTestWifiWhenReachableNotification})
        post(name);
    Application::shared().setIdleTimerDisabled(true);
    if (!hasTarvoEntry())
        return;
    auto& server = ServerSocketManager::sharedInstance();
    const long state = server.getServerSocketState();
    LOG_INFO("回到前台socket服务状态：{}", state);
    // A closed server or a disconnected client always restarts; otherwise the time away decides:
    // back after 45 seconds, no restart; after 60 or more, restart. With no time recorded, only
    // the state decides.
    bool restart = state == ServerSocketManager::kStateClosed || state == ServerSocketManager::kStateClientDisconnected;
    if (!restart && m_enterBackDate) {
        auto away = host::AppEnvironment::current().clock().now() - *m_enterBackDate;
        restart = std::chrono::duration<double>(away).count() >= 60.0;
    }
    if (restart)
        server.startServer();
}

void AppDelegate::applicationWillTerminate()
{
    LOG_INFO("applicationWillTerminate");
    // A report on top saves its data; a quality-check screen on top instead records three
    // interrupt settings. Any other screen saves nothing.
    if (auto* report = dynamic_cast<TestReportResultViewController*>(topScreen())) {
        report->saveData();
    } else if (topScreenIs(kQualityCheckControllerClassName)) {
        Util::saveForKeyWithBoolValue("is_interrupt", true);
        Util::saveForKeyWithIntValue("interrupt_on_type", 1);
        Util::saveForKeyWithBoolValue("is_interrupt_and_return_to_main", true);
    }
    if (hasTarvoEntry())
        ServerSocketManager::sharedInstance().stopServer();
}

bool AppDelegate::handleOpenURL(const std::optional<std::string>& url)
{
    if (!url)
        return false;
    const std::string& text = *url;
    auto serialAt = text.find("serial:");
    auto imeiAt = text.find("imei:");
    if (serialAt == std::string::npos || imeiAt == std::string::npos) {
        HUDCategory::showErrorWithStatus("获取失败，请联系技术人员", 2);
        return false;
    }
    const auto serialStart = serialAt + std::string_view("serial:").size();
    if (imeiAt < serialStart) {
        LOG_WARN("设备信息链接格式不对，已忽略：{}", VeltraLogMask::maskIdentityUrl(text));
        HUDCategory::showErrorWithStatus("获取失败，请联系技术人员", 2);
        return false;
    }
    auto serial = acceptedIdentity(text.substr(serialStart, imeiAt - serialStart));
    // The IMEI runs to the end of the link; both values go through the same IMEI check.
    auto imei = acceptedIdentity(text.substr(imeiAt + std::string_view("imei:").size()));
    // On a pad only the serial has to pass, and it is stored as both SERIAL and IMEI; on a phone
    // both must pass and only the IMEI is tracked.
    const bool pad = host::device::Handset::current().idiom() == host::device::Idiom::Pad;
    if (!serial || (!pad && !imei)) {
        LOG_WARN("设备信息链接中的序列号或IMEI不合格，已忽略：{}", VeltraLogMask::maskIdentityUrl(text));
        // The operator is told, as for a link without its markers.
        HUDCategory::showErrorWithStatus("获取失败，请联系技术人员", 2);
        return false;
    }
    Util::enSaveForKeyWithStringValue("SERIAL", *serial);
    if (pad) {
        Util::enSaveForKeyWithStringValue("IMEI", *serial);
    } else {
        Util::enSaveForKeyWithStringValue("IMEI", *imei);
        AppSeam<AppStartupSteps>::current().trackImei(*imei);
    }
    post(kImeiInputOkNotification);
    return true;
}

void AppDelegate::dealwithCrashMessage(const host::Notification& notification)
{
    // The report quotes whatever the failed code held, which need not be valid UTF-8.
    LOG_INFO("呜呜，发生异常了 {}", StringCategory::dictionaryToJson(notification.userInfo));
}
