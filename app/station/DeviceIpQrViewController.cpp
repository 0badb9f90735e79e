/*
 * Implements the pairing screen's steps as chains of asynchronous callbacks on the main run loop.
 * On load it builds the views, asks for permissions, and then either joins the mirror network or
 * fetches the station-network list; the list is retried up to kListAttempts times and a failed
 * join once. Most join results schedule updateUI, which rebuilds the labels and QR codes, or
 * schedules noIPHandler when there is no address. Appearing raises the brightness and subscribes
 * to reachability; disappearing undoes both and stops the loopback self-check, which connects a
 * client to the socket server, closes it after a planned delay, and restarts the server when the
 * client drops unplanned. Delayed calls are registered under method names so stopCheckServer,
 * updateUI and the destructor can cancel them.
 */
#include "app/station/DeviceIpQrViewController.h"

#include "app/core/AppSeam.h"
#include "app/core/DataManager.h"
#include "app/core/KelvoIpAddressTool.h"
#include "app/core/LocalizedText.h"
#include "app/core/Util.h"
#include "app/request/ZQWifiConfigApi.h"
#include "app/sharedui/AlertViewTool.h"
#include "app/sharedui/ButtonCategory.h"
#include "app/sharedui/ColorCategory.h"
#include "app/sharedui/ColorfulImage.h"
#include "app/sharedui/ZQButton.h"
#include "app/station/ServerSocketManager.h"
#include "app/station/ZQAuthManaging.h"
#include "app/station/ZQStationNotifications.h"
#include "host/device/Handset.h"
#include "host/device/HandsetApplication.h"
#include "host/device/LocationManager.h"
#include "host/foundation/AppEnvironment.h"
#include "host/foundation/DispatchQueue.h"
#include "host/foundation/Log.h"
#include "host/graphics/ImageCodec.h"
#include "host/graphics/QRCode.h"
#include "host/ui/AlertController.h"
#include "host/ui/Application.h"
#include "host/ui/ConstraintMaker.h"
#include "host/ui/HUD.h"
#include "host/ui/ImageView.h"
#include "host/ui/NavigationController.h"
#include "host/ui/Screen.h"

#include <nlohmann/json.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <random>

using namespace host::ui;

namespace {

// Text colour of the information labels, and of the battery level at or above 30 percent.
const Color kDarkGrey = Color(0.2, 0.2, 0.2, 1);

// An address counts only when the tool returned something other than an empty string or its
// "error" marker; both ui() and updateUI() test it before showing codes.
bool knownAddress(const std::string& address) { return !address.empty() && address != "error"; }

// The bottom area under the join button: taller on phones with a home indicator.
double bottomAreaHeight() { return Screen::main().statusBarHeight() > 20 ? 50 : 20; }

// The progress overlay that lets touches through (the operator may press the join button meanwhile).
void showProgress(const std::string& status)
{
    // The mask type is read from the shared overlay, the default is cleared for this one show,
    // then put back, so overlays shown elsewhere keep their own mask.
    auto& hud = HUD::shared();
    auto mask = hud.maskType();
    HUD::setDefaultMaskType(HUDMaskType::None);
    HUD::showWithStatus(localizedText(status));
    HUD::setDefaultMaskType(mask);
}

} // namespace

DeviceIpQrViewController::DeviceIpQrViewController() { setClassName("DeviceIpQrViewController"); }

// Runs when the last shared owner goes, which may be a delayed call's captured pointer rather than
// the navigation stack.
DeviceIpQrViewController::~DeviceIpQrViewController()
{
    // Stops reachability callbacks and location updates first; neither needs the app environment
    // checked below.
    m_reachablity.dispose();
    m_locationManager.reset();
    // A delayed call that held the screen may be dropped while its environment goes away.
    if (!host::AppEnvironment::currentOrNull())
        return;
    // The loopback client outlives the screen in the socket server: it must not report to a screen
    // that is gone, and the next self-check makes a new one.
    auto& server = ServerSocketManager::sharedInstance();
    if (auto client = server.clientSocket())
        client->setDelegate({});
    server.setClientSocket(nullptr);
    host::RunLoop::main().cancelAllPerforms(this);
}

// Requires the screen to be owned by a shared pointer already. Weak copies taken from it let
// callbacks skip work once the screen is gone; the strong "keep" copies hold it until they run.
std::shared_ptr<DeviceIpQrViewController> DeviceIpQrViewController::self()
{
    return sharedAs<DeviceIpQrViewController>();
}

// ---- Loading, appearing, leaving --------------------------------------------------------------------------------

void DeviceIpQrViewController::viewDidLoad()
{
    ZQBaseViewController::viewDidLoad();
    ui();
    // Weak capture, so the notification center's copy of the closure does not keep the screen
    // alive.
    std::weak_ptr<DeviceIpQrViewController> weak = self();
    // Permissions are asked again each time the app comes back to the foreground, for example
    // after the operator returns from the settings page.
    m_authObserver = host::NotificationCenter::defaultCenter().addObserver(
        std::string(host::device::kApplicationDidBecomeActiveNotification), [weak](const host::Notification&) {
            if (auto s = weak.lock())
                s->requestAuth();
        });
    requestAuth();
    host::ui::Application::shared().setIdleTimerDisabled(true);
    // The mirror page joins its one fixed network directly, with the stored passphrase when a site
    // has set one; the station page first fetches the list of station networks, with a fresh retry
    // budget.
    if (m_pageType == kPageLumara) {
        auto passphrase = Util::stringValueForKey(kMirrorPassphraseKey).value_or("qzn70816");
        connectWifiWithSSID(kMirrorSsid, passphrase);
    } else {
        m_retryCount = 0;
        getWifiInfoList();
    }
}

void DeviceIpQrViewController::viewWillAppear(bool animated)
{
    ZQBaseViewController::viewWillAppear(animated);
    std::weak_ptr<DeviceIpQrViewController> weak = self();
    // Registered on every appearance and removed in viewWillDisappear, so returning to the
    // foreground restores full brightness only while the screen is shown.
    m_brightnessObserver = host::NotificationCenter::defaultCenter().addObserver(
        std::string(host::device::kApplicationDidBecomeActiveNotification), [weak](const host::Notification&) {
            if (auto s = weak.lock())
                s->adjustBrightness();
        });
    // The phone's reachability stands for the monitor of a public web host: every change refreshes.
    m_reachablity = host::device::Handset::current().reachabilityChanges().subscribe([weak](const int& status) {
        if (auto s = weak.lock())
            s->onNetworkChangedHandler(status);
    });
    // Saved before the ramp so viewWillDisappear can return to it; since it is read on each
    // appearance, a change made elsewhere in the meantime becomes the new restore point.
    m_appBrightness = host::device::Handset::current().brightness();
    graduallySetBrightness(1.0);
}

void DeviceIpQrViewController::viewWillDisappear(bool animated)
{
    ZQBaseViewController::viewWillDisappear(animated);
    m_brightnessObserver.remove();
    // Cancels the pending self-check steps and drops the loopback connection before the screen
    // goes.
    stopCheckServer();
    graduallySetBrightness(m_appBrightness);
    m_reachablity.dispose();
}

void DeviceIpQrViewController::onNetworkChangedHandler(int status)
{
    LOG_INFO("网络发生变化: by {}", status);
    // The status is only logged; any change rebuilds labels and codes from the current state.
    updateUI();
}

// ---- Views ------------------------------------------------------------------------------------------------------

void DeviceIpQrViewController::ui()
{
    // Builds the views top to bottom: three information labels, the red tip, the join button at
    // the bottom, the QR area between tip and button, then the check button over the centre.
    auto root = view();
    root->setBackgroundColor(Color::white());
    navTitleLabel()->setText(localizedText(m_pageType == kPageLumara ? "Lumara质检" : "Tarvo质检"));
    leftBtn()->setImage(ColorfulImage::kvbBundleImageNamed("nav_black_back"));

    auto label = [&](const Color& color) {
        auto l = Label::create();
        l->setFont(Font::system(16));
        l->setTextColor(color);
        root->addSubview(l);
        return l;
    };
    m_wifiLabel = label(kDarkGrey);
    m_wifiLabel->setText(fmt::format("{}{}", localizedText("Wifi名称："), ssid()));
    m_ipLabel = label(kDarkGrey);
    m_batteryLabel = label(kDarkGrey);
    // Turned on before the first showBattery call reads the level.
    host::device::Handset::current().setBatteryMonitoringEnabled(true);
    showBattery(false);
    m_tipsLabel = label(Color::red());
    m_tipsLabel->setNumberOfLines(0);
    // A link in a tip leads to the app's settings page.
    m_tipsLabel->setUserInteractionEnabled(true);

    double navHeight = getNavHeight();
    makeConstraints(*m_wifiLabel, [&](ConstraintMaker& make) {
        make.left().equalTo(root).offset(15);
        make.top().equalTo(root).offset(navHeight + 5);
    });
    makeConstraints(*m_ipLabel, [&](ConstraintMaker& make) {
        make.left().equalTo(root).offset(15);
        make.top().equalTo(m_wifiLabel->bottomAnchor()).offset(10);
    });
    makeConstraints(*m_batteryLabel, [&](ConstraintMaker& make) {
        make.left().equalTo(root).offset(15);
        make.top().equalTo(m_ipLabel->bottomAnchor()).offset(10);
    });
    makeConstraints(*m_tipsLabel, [&](ConstraintMaker& make) {
        make.left().right().equalTo(root).inset(20);
        make.top().equalTo(m_batteryLabel->bottomAnchor()).offset(10);
    });

    m_joinButton = Button::create(ButtonType::Custom);
    ButtonCategory::setUpperTitle(*m_joinButton, localizedText("连接TarvoWifi"));
    m_joinButton->setTitleColor(Color::white());
    m_joinButton->setBackgroundColor(ColorCategory::zq_colorWithHexString("#5772ff"));
    m_joinButton->layer()->setCornerRadius(5);
    // Only the station page joins a network chosen from the list; the mirror page joins its fixed
    // network on load and shows no button.
    m_joinButton->setHidden(m_pageType != kPageTarvo);
    std::weak_ptr<DeviceIpQrViewController> weak = self();
    m_joinButton->addTarget(ControlEvent::TouchUpInside, [weak](Control&) {
        if (auto s = weak.lock())
            s->connectDeviceWifi();
    });
    root->addSubview(m_joinButton);
    double width = Screen::main().width();
    makeConstraints(*m_joinButton, [&](ConstraintMaker& make) {
        make.width().equalTo(width * 0.3);
        make.height().equalTo(40);
        make.centerX().equalTo(root);
        make.bottom().equalTo(root).offset(-bottomAreaHeight());
    });

    // The area's height is whatever is left between tip and button; the code views inside it are
    // placed by frame from the screen size, not by constraints.
    m_qrArea = View::create();
    root->addSubview(m_qrArea);
    makeConstraints(*m_qrArea, [&](ConstraintMaker& make) {
        make.left().right().equalTo(root);
        make.top().equalTo(m_tipsLabel->bottomAnchor());
        make.bottom().equalTo(m_joinButton->topAnchor());
    });
    layoutQrViews();

    // Hidden until noIPHandler runs; it then takes the place of the codes in the centre and opens
    // the settings page.
    m_checkButton = ZQButton::initWithBgColor("5772FF", "4B64EB");
    m_checkButton->setTitle(localizedText("请检查网络"));
    m_checkButton->setHidden(true);
    m_checkButton->addTarget(ControlEvent::TouchUpInside, [weak](Control&) {
        if (auto s = weak.lock())
            s->goSetting();
    });
    root->addSubview(m_checkButton);
    makeConstraints(*m_checkButton, [&](ConstraintMaker& make) {
        make.width().equalTo(140);
        make.height().equalTo(45);
        make.center().equalTo(root);
    });

    // At load the codes carry only ip and port; updateUI later replaces them with the fuller
    // refresh payload. The self-check starts here only when an address is already known; otherwise
    // noIPHandler starts it.
    auto address = KelvoIpAddressTool::getIpv4Address();
    if (knownAddress(address)) {
        auto port = ServerSocketManager::sharedInstance().port();
        m_ipLabel->setText(fmt::format("{}{}:{}", localizedText("IP地址："), address, port));
        setCodes(nlohmann::json{{"ip", address}, {"port", port}}.dump(2));
        startCheckServer();
    }
}

void DeviceIpQrViewController::layoutQrViews()
{
    double W = Screen::main().width();
    double H = Screen::main().height();
    double m = H > 667 ? 20 : 10;
    double b = bottomAreaHeight();
    double n = getNavHeight();
    double side = std::min((W - 3 * m) / 2, (H - 2 * m - 20 - 160 - b - n) / 3);
    double x = (W - 2 * side - m) / 2;
    for (int i = 0; i < 6; ++i) {
        auto v = ImageView::create(Rect{x + (i % 2) * (side + m), 10 + (i / 2) * (side + m), side, side});
        v->setContentMode(ContentMode::ScaleAspectFill);
        v->setClipsToBounds(true);
        m_qrArea->addSubview(v);
        m_qrViews.push_back(v);
    }
}

// One image is made and set into all six views; m_qrText keeps the text the codes carry.
void DeviceIpQrViewController::setCodes(const std::string& text)
{
    m_qrText = text;
    auto image = createImageWithString(text);
    for (const auto& v : m_qrViews)
        v->setImage(image);
}

// Below 30 percent the label turns red and adds a charge reminder whatever refresh says; otherwise
// refresh only picks the prefix key. Example: level 0.256 gives 25.6, printed as 26% by the {:.0f}
// rounding.
void DeviceIpQrViewController::showBattery(bool refresh)
{
    double level = host::device::Handset::current().batteryLevel();
    double percent = level * 100;
    if (level < 0.3) {
        m_batteryLabel->setTextColor(Color::red());
        m_batteryLabel->setText(fmt::format("{}{:.0f}%{}", localizedText("电量:"), percent, localizedText("，请注意充电")));
        return;
    }
    m_batteryLabel->setTextColor(kDarkGrey);
    m_batteryLabel->setText(fmt::format("{}{:.0f}%", localizedText(refresh ? "剩余电量:" : "电量:"), percent));
}

host::ui::ImagePtr DeviceIpQrViewController::createImageWithString(const std::string& text)
{
    // The platform generator's default correction level (M); the symbol scaled by one factor to fit
    // 200 points, without interpolation so the modules stay sharp, in 8-bit grey.
    auto modules = QRCode::modules(text, QRCode::ErrorCorrection::M);
    if (!modules)
        return nullptr;
    const Image& m = modules.value();
    // One factor for both axes keeps the modules square; for example, a 25-pixel-wide module image
    // gets factor 8 and becomes 200 by 200. max(1, …) keeps each side at least one pixel.
    double factor = std::min(200.0 / m.width(), 200.0 / m.height());
    int width = std::max(1, static_cast<int>(m.width() * factor));
    int height = std::max(1, static_cast<int>(m.height() * factor));
    return std::make_shared<Image>(scaledImage(grayImage(m), width, height, Interpolation::None, 1.0));
}

nlohmann::json DeviceIpQrViewController::refreshPayload(const std::string& address, std::uint16_t port)
{
    // A missing product name becomes an empty model string rather than leaving the key out.
    return nlohmann::json{{"ip", address},
                          {"port", port},
                          {"model", DataManager::sharedInstance().getProductName().value_or("")},
                          {"osVersion", Util::getOsVersion()}};
}

std::string DeviceIpQrViewController::ssid()
{
    // Falls back to the not-connected text when the phone reports no Wi-Fi interface or no current
    // SSID; every call logs the name.
    auto& handset = host::device::Handset::current();
    std::string name = "未连接wifi";
    if (!handset.wifiSupportedInterfaces().empty())
        if (auto current = handset.wifiSSID())
            name = *current;
    LOG_INFO("ssid:{}", name);
    return name;
}

// ---- Refresh ----------------------------------------------------------------------------------------------------

bool DeviceIpQrViewController::onStationNetwork()
{
    // Without a fetched list the phone never counts as on a station network. Null entries are
    // skipped, and names are compared exactly with the current SSID.
    if (!m_wifiList)
        return false;
    auto current = ssid();
    return std::any_of(m_wifiList->begin(), m_wifiList->end(),
                       [&](const WifiConfigModelPtr& w) { return w && w->wifiName() == current; });
}

// Called on every reachability change and one second after the join results that schedule a
// refresh. The mirror page always shows the same-network warning; the station page shows a green
// confirmation only while on a listed network and hides the tip otherwise.
void DeviceIpQrViewController::updateUI()
{
    LOG_INFO("更新UI");
    m_ipLabel->setHidden(false);
    showBattery(true);
    m_wifiLabel->setText(fmt::format("{}{}", localizedText("WiFi名称："), ssid()));
    if (m_pageType == kPageLumara) {
        m_tipsLabel->setHidden(false);
        m_tipsLabel->setTextColor(Color::red());
        m_tipsLabel->setText(localizedText("请保证手机与设备连接相同网络后再开始质检"));
    } else if (onStationNetwork()) {
        m_tipsLabel->setHidden(false);
        m_tipsLabel->setTextColor(ColorCategory::zq_colorWithHexString("10CE6F"));
        m_tipsLabel->setText(localizedText("已连接Tarvowifi"));
    } else {
        m_tipsLabel->setHidden(true);
    }
    auto address = KelvoIpAddressTool::getIpv4Address();
    LOG_INFO("ip地址确认：{}", address);
    auto& loop = host::RunLoop::main();
    if (!knownAddress(address)) {
        // Every refresh without an address schedules one more check.
        auto keep = self();
        loop.performAfterDelay(this, "noIPHandler", host::Seconds(kNoAddressDelay),
                               [keep] { keep->noIPHandler("no IPv4 address"); });
        m_ipLabel->setText(localizedText("IP地址：无"));
        return;
    }
    // An address is back: the pending noIPHandler call, if any, is dropped so the codes are not
    // hidden again.
    loop.cancelPerforms(this, "noIPHandler");
    auto port = ServerSocketManager::sharedInstance().port();
    m_ipLabel->setText(fmt::format("{}{}:{}", localizedText("IP地址："), address, port));
    // Asks listeners to ping the gateway now that there is an address; the payload carries true
    // under "object".
    host::NotificationCenter::defaultCenter().post(kPingGatewayNotification, nullptr, nlohmann::json{{"object", true}});
    LOG_INFO("ssid:{}, ipaddress: {}", ssid(), address);
    setCodes(refreshPayload(address, port).dump(2));
    m_checkButton->setHidden(true);
    m_qrArea->setHidden(false);
}

// Reached seven seconds after a refresh found no address. The codes give way to the settings
// button, and the self-check runs again.
void DeviceIpQrViewController::noIPHandler(const std::string& reason)
{
    LOG_INFO("获取ip失败：{}", reason);
    m_checkButton->setHidden(false);
    m_qrArea->setHidden(true);
    startCheckServer();
}

// ---- Station networks -------------------------------------------------------------------------------------------

void DeviceIpQrViewController::getWifiInfoList()
{
    // The progress overlay is shown for each attempt, retries included.
    showProgress(localizableText("正在获取Wifi列表"));
    auto api = std::make_shared<ZQWifiConfigApi>();
    auto keep = self();
    // The request and the screen are held by the callbacks until the request finishes.
    api->start(
        [keep, api](VeltraBaseApi&) {
            // An empty or unmappable list is no list to join: it counts as a failed attempt, so the
            // requests stay bounded.
            if (api->saveResult() && api->wifiList() && !api->wifiList()->empty()) {
                HUD::dismiss();
                keep->m_wifiList = api->wifiList();
                keep->randomConnectWifi();
                return;
            }
            keep->listAttemptFailed(std::nullopt);
        },
        [keep](VeltraBaseApi& request) {
            LOG_INFO("all-wifi-info接口失败-{}", request.errorDescription());
            keep->listAttemptFailed(request.errorDescription());
        });
}

// Counts failed list requests against kListAttempts. Trace with 3: a failure at count 0 raises it
// to 1 and asks again, at 1 raises it to 2 and asks again, at 2 shows the error and sets 3, so
// three requests are made in all. A transport error shows its description; an empty or unreadable
// list asks the operator to join by hand.
void DeviceIpQrViewController::listAttemptFailed(const std::optional<std::string>& transportError)
{
    if (m_retryCount >= kListAttempts - 1) {
        if (transportError)
            HUD::showErrorWithStatus(fmt::format("{}{}", localizedText("请求失败："), *transportError));
        else
            HUD::showErrorWithStatus(localizedText("请求Wifi列表失败：请手动连接"));
        HUD::dismissWithDelay(2.0);
    } else {
        ++m_retryCount;
        getWifiInfoList();
        return;
    }
    ++m_retryCount;
}

// Without a list it starts over with a fresh fetch instead of joining. Being on any listed network
// already ends here with a success note.
void DeviceIpQrViewController::randomConnectWifi()
{
    if (!m_wifiList || m_wifiList->empty()) {
        m_retryCount = 0;
        getWifiInfoList();
        return;
    }
    if (onStationNetwork()) {
        HUD::showSuccessWithStatus(localizedText("当前连接已经是TarvoWifi"));
        HUD::dismissWithDelay(2.0);
        return;
    }
    // The network is drawn by a random value modulo the list size; for example, 10 with 3 networks
    // picks index 1.
    std::random_device random;
    std::uint32_t pick = random();
    const auto& network = (*m_wifiList)[pick % m_wifiList->size()];
    connectWifiWithSSID(network->wifiName(), network->wifiPassword());
}

void DeviceIpQrViewController::connectDeviceWifi()
{
    // Each button press gets one fresh automatic retry in joinFinished.
    m_reloadTag = false;
    randomConnectWifi();
}

// ---- Joining ----------------------------------------------------------------------------------------------------

void DeviceIpQrViewController::connectWifiWithSSID(const std::string& ssid, const std::string& password)
{
    LOG_INFO("尝试连接wifi");
    showProgress(localizableText("正在连接"));
    auto keep = self();
    // An empty passphrase joins an open network; a passphrase is WPA's, never WEP's.
    host::device::Handset::current().joinWifi(ssid, password, [keep, ssid, password](int code) {
        keep->joinFinished(ssid, password, code);
    });
}

// Sorts the platform's result. An internal error marks the retry as used and offers the settings
// page. A user denial ends here, without even a refresh. Any other failure retries once through
// retryJoin and refreshes; a second failure shows the alert. Success or already-associated counts
// only when the current SSID equals the one asked for; otherwise the same one-retry rule applies.
// m_reloadTag is the used-retry flag, cleared on a confirmed join.
void DeviceIpQrViewController::joinFinished(const std::string& ssid, const std::string& password, int code)
{
    HUD::dismiss();
    auto& loop = host::RunLoop::main();
    auto keep = self();
    // Used only within this method, so capturing by reference is enough; the posted closure itself
    // copies keep.
    auto refreshLater = [&] {
        loop.postAfter(host::Seconds(kRefreshAfterJoin), [keep] { keep->updateUI(); });
    };
    if (code == kJoinInternal) {
        m_reloadTag = true;
        LOG_INFO("内部错误{}", code);
        AlertViewTool::showAlertView(*this, localizedText("内部错误"), localizedText("网络设置有误，请重启手机再试"),
                                     localizedText("取消"), localizedText("确定"), [keep] { keep->goSetting(); });
        return;
    }
    if (code == kJoinUserDenied)
        return;
    if (code != 0 && code != kJoinAlreadyAssociated) {
        LOG_INFO("无法连接热点{}", code);
        if (!m_reloadTag) {
            m_reloadTag = true;
            LOG_INFO("重连一次 -{}", code);
            retryJoin(ssid, password);
            refreshLater();
        } else {
            joinFailedAlert(ssid);
        }
        return;
    }
    LOG_INFO("连接WiFi成功");
    auto current = host::device::Handset::current().wifiSSID();
    if (current && *current == ssid) {
        m_reloadTag = false;
        HUD::showSuccessWithStatus(localizedText("连接成功"));
        HUD::dismissWithDelay(2.0);
    } else if (!m_reloadTag) {
        m_reloadTag = true;
        LOG_INFO("重连一次");
        retryJoin(ssid, password);
    } else {
        joinFailedAlert(ssid);
    }
    refreshLater();
}

// The station page draws a network again, which may differ from the one that failed; the mirror
// page asks for the same network again.
void DeviceIpQrViewController::retryJoin(const std::string& ssid, const std::string& password)
{
    if (m_pageType == kPageTarvo)
        randomConnectWifi();
    else
        connectWifiWithSSID(ssid, password);
}

void DeviceIpQrViewController::joinFailedAlert(const std::string& ssid)
{
    auto keep = self();
    AlertViewTool::showAlertView(*this, fmt::format("{}{}", ssid, localizedText("连接失败")),
                                 localizedText("请前往【设置】-【无线局域网】手动连接"), localizedText("取消"),
                                 localizedText("确定"), [keep] { keep->goSetting(); });
}

// ---- The socket server's self-check -----------------------------------------------------------------------------

void DeviceIpQrViewController::startCheckServer()
{
    LOG_INFO("startCheckServer");
    // Passed weakly so the socket server does not keep the screen alive.
    std::weak_ptr<StationCheckSocketDelegate> delegate = std::static_pointer_cast<StationCheckSocketDelegate>(self());
    ServerSocketManager::sharedInstance().startCheckServer(delegate);
}

void DeviceIpQrViewController::stopCheckServer()
{
    LOG_INFO("quit QR -> stopCheckServer");
    auto& loop = host::RunLoop::main();
    // Cancels, by name, the delayed recheck and the planned close queued by the delegate methods
    // below.
    loop.cancelPerforms(this, "startCheckServer");
    loop.cancelPerforms(this, "closeClient");
    if (auto client = ServerSocketManager::sharedInstance().clientSocket(); client && client->isConnected())
        client->disconnect();
}

// Any disconnect, planned or not, reaches socketDidDisconnect, which tells them apart by the
// closeManually flag.
void DeviceIpQrViewController::closeClient()
{
    LOG_INFO("client will 自动断开");
    if (auto client = ServerSocketManager::sharedInstance().clientSocket())
        client->disconnect();
}

void DeviceIpQrViewController::socketDidConnectToHost(StationCheckSocket& socket, const std::string& host,
                                                      std::uint16_t port)
{
    LOG_INFO("服务器IP: {}-------端口: {}", host, port);
    auto& server = ServerSocketManager::sharedInstance();
    // Reports from any socket but the server's current loopback client are ignored.
    if (server.clientSocket().get() != &socket)
        return;
    // A connection shows the server accepts; the flag marks the disconnect two seconds later as
    // planned.
    server.setCloseManually(true);
    auto keep = self();
    host::RunLoop::main().performAfterDelay(this, "closeClient", host::Seconds(kPlannedCloseDelay),
                                            [keep] { keep->closeClient(); });
}

void DeviceIpQrViewController::socketDidDisconnect(StationCheckSocket& socket, const std::optional<host::Error>& error)
{
    auto& server = ServerSocketManager::sharedInstance();
    if (server.clientSocket().get() != &socket)
        return;
    std::string reason = error ? error->reason : "(null)";
    // A planned close ends the check and clears the flag; any other disconnect starts the server
    // again and checks it after a second.
    if (server.closeManually()) {
        LOG_INFO("client 自动断开 : {}", reason);
        server.setCloseManually(false);
        return;
    }
    LOG_INFO("clientSocket : {}", reason);
    LOG_INFO("关闭服务");
    server.startServer();
    auto keep = self();
    host::RunLoop::main().performAfterDelay(this, "startCheckServer", host::Seconds(kRecheckDelay),
                                            [keep] { keep->startCheckServer(); });
}

// ---- Brightness -------------------------------------------------------------------------------------------------

void DeviceIpQrViewController::graduallySetBrightness(double target)
{
    // Created lazily so every call from this screen goes through the same ramp object.
    if (!m_queue)
        m_queue = ZQBrightnessRamp::create();
    m_queue->graduallySetBrightness(target);
}

void DeviceIpQrViewController::adjustBrightness()
{
    double level = host::device::Handset::current().brightness();
    // Exact comparison: any level below full starts the ramp again. The second log reads the level
    // right after the ramp was requested.
    if (level == 1.0)
        return;
    LOG_INFO("二维码页面亮度为{:.2f}", level);
    graduallySetBrightness(1.0);
    LOG_INFO("调节后亮度为{:.2f}", host::device::Handset::current().brightness());
}

// ---- Permissions ------------------------------------------------------------------------------------------------

void DeviceIpQrViewController::requestAuth()
{
    // Without a registered helper nothing is asked, and the screen carries on.
    if (!AppSeam<ZQAuthManaging>::installed()) {
        LOG_WARN("no permission helper: the station's permissions are not asked for");
        return;
    }
    auto& auth = AppSeam<ZQAuthManaging>::current();
    std::weak_ptr<DeviceIpQrViewController> weak = self();
    // The answers may come off the main thread right after the user was asked: the settings alert
    // belongs on the main thread.
    auto answer = [weak](const char* granted, const char* what) {
        // Each call makes a callback for one permission: a grant is only logged, a refusal offers
        // the settings page under the permission's name.
        return [weak, granted, what](bool ok) {
            host::RunLoop::main().post([weak, granted, what, ok] {
                auto s = weak.lock();
                if (!s)
                    return;
                if (ok)
                    LOG_INFO("{}", granted);
                else
                    s->goAuthSetting(what);
            });
        };
    };
    // Microphone and camera are always asked for; location goes through the helper only while
    // location services are on.
    auth.authMic(answer("Mic auth", localizableText("麦克风")));
    auth.authVideo(answer("Video auth", localizableText("相机")));
    if (host::device::Handset::current().locationServicesEnabled()) {
        auth.authLocation(answer("Location auth", localizableText("位置")));
    } else {
        // Asking for updates makes the system offer to switch location services on.
        m_locationManager = host::device::LocationManager::create();
        m_locationManager->startUpdatingLocation();
    }
}

void DeviceIpQrViewController::goAuthSetting(const std::string& what)
{
    // The translated title serves as the format string, so it is checked only at run time: a
    // translation with a broken replacement field throws fmt::format_error.
    auto title = fmt::format(fmt::runtime(localizedText("请同意'Dorvane'使用{}")), localizedText(what));
    auto alert = AlertController::create(title, "");
    std::weak_ptr<DeviceIpQrViewController> weak = self();
    // The alert's one action opens the app's settings page.
    alert->addAction(AlertAction::create(localizedText("去开启"), AlertActionStyle::Default, [weak](AlertAction&) {
        if (auto s = weak.lock())
            s->goSetting();
    }));
    presentViewController(alert, true);
}

void DeviceIpQrViewController::goSetting()
{
    // Opens the app's own settings page, and only if the system reports it can.
    auto& app = host::ui::Application::shared();
    std::string url(host::device::kOpenSettingsURLString);
    if (app.canOpenURL(url))
        app.openURL(url);
}

void DeviceIpQrViewController::goPrivacySetting()
{
    // Opens the system privacy settings by URL without first asking canOpenURL.
    host::ui::Application::shared().openURL("App-Prefs:root=privacy");
}
