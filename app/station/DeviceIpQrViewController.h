#pragma once
// The screen on which the phone pairs with a station. It joins the station's Wi-Fi network (page
// type 0: one of the operational centre's station networks from the server; page type 1: the mirror
// station's fixed network), shows the phone's address and the socket server's port as six identical
// QR codes for the station's camera, with the network's name, the address and the battery level,
// keeps the screen at full brightness, asks for the permissions the station's tests need, and checks
// over loopback that the socket server accepts connections, restarting it when it does not. The
// station takes over through the socket once it has read the address; the screen has no control
// that starts an inspection.
#include "app/request/WifiConfigModel.h"
#include "app/sharedui/ZQBaseViewController.h"
#include "app/station/StationCheckSocket.h"
#include "app/station/ZQBrightnessRamp.h"
#include "host/foundation/NotificationCenter.h"
#include "host/foundation/Signal.h"
#include "host/graphics/Image.h"

#include <nlohmann/json_fwd.hpp>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace host::ui {
class ImageView;
}
namespace host::device {
class LocationManager;
}
class ZQButton;

class DeviceIpQrViewController : public ZQBaseViewController, public StationCheckSocketDelegate {
public:
    enum PageType : int { kPageTarvo = 0, kPageLumara = 1 };
    // The mirror station's network.
    static constexpr const char* kMirrorSsid = "ecdsfp4";
    // Where a site may set another passphrase for it (plain user defaults); never logged.
    static constexpr const char* kMirrorPassphraseKey = "ZQMirrorWifiPassphrase";
    // List requests per load or join-button press before the operator is sent to join by hand.
    static constexpr int kListAttempts = 3;
    static constexpr double kNoAddressDelay = 7.0;
    static constexpr double kPlannedCloseDelay = 2.0;
    static constexpr double kRecheckDelay = 1.0;
    static constexpr double kRefreshAfterJoin = 1.0;
    // The platform's hotspot error codes.
    static constexpr int kJoinUserDenied = 7;
    static constexpr int kJoinInternal = 8;
    static constexpr int kJoinAlreadyAssociated = 13;

    DeviceIpQrViewController();
    ~DeviceIpQrViewController() override;

    int pageType() const { return m_pageType; }
    void setPageType(int type) { m_pageType = type; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    // The steps of the screen, by their names.
    void updateUI();
    void noIPHandler(const std::string& reason);
    void getWifiInfoList();
    void randomConnectWifi();
    void connectDeviceWifi();
    void connectWifiWithSSID(const std::string& ssid, const std::string& password);
    void startCheckServer();
    void stopCheckServer();
    void closeClient();
    void graduallySetBrightness(double target);
    void adjustBrightness();
    void requestAuth();
    void goAuthSetting(const std::string& what);
    void goSetting();
    void goPrivacySetting();
    void onNetworkChangedHandler(int status);
    // The current network's name, "未连接wifi" when there is none.
    std::string ssid();
    // The QR code of the text, 200 points across, sharp modules, 8-bit grey; null for no code.
    static host::ui::ImagePtr createImageWithString(const std::string& text);
    // The QR payload of a refresh: ip, port, model, osVersion.
    static nlohmann::json refreshPayload(const std::string& address, std::uint16_t port);

    // StationCheckSocketDelegate
    void socketDidConnectToHost(StationCheckSocket& socket, const std::string& host, std::uint16_t port) override;
    void socketDidDisconnect(StationCheckSocket& socket, const std::optional<host::Error>& error) override;

    // What tests and the operator read.
    const std::optional<std::vector<WifiConfigModelPtr>>& wifiList() const { return m_wifiList; }
    int retryCount() const { return m_retryCount; }
    bool reloadTag() const { return m_reloadTag; }
    double appBrightness() const { return m_appBrightness; }
    const std::shared_ptr<host::ui::Label>& wifiLabel() const { return m_wifiLabel; }
    const std::shared_ptr<host::ui::Label>& ipLabel() const { return m_ipLabel; }
    const std::shared_ptr<host::ui::Label>& batteryLabel() const { return m_batteryLabel; }
    const std::shared_ptr<host::ui::Label>& tipsLabel() const { return m_tipsLabel; }
    const std::shared_ptr<host::ui::Button>& joinButton() const { return m_joinButton; }
    const std::shared_ptr<host::ui::View>& qrArea() const { return m_qrArea; }
    const std::vector<std::shared_ptr<host::ui::ImageView>>& qrViews() const { return m_qrViews; }
    const std::shared_ptr<ZQButton>& checkButton() const { return m_checkButton; }
    // The text the codes carry now (empty while none is shown).
    const std::string& qrText() const { return m_qrText; }

private:
    std::shared_ptr<DeviceIpQrViewController> self();
    void ui();
    void layoutQrViews();
    void setCodes(const std::string& text);
    void showBattery(bool refresh);
    void listAttemptFailed(const std::optional<std::string>& transportError);
    void joinFinished(const std::string& ssid, const std::string& password, int code);
    void retryJoin(const std::string& ssid, const std::string& password);
    void joinFailedAlert(const std::string& ssid);
    bool onStationNetwork();

    int m_pageType = kPageTarvo;
    std::optional<std::vector<WifiConfigModelPtr>> m_wifiList;
    int m_retryCount = 0;
    bool m_reloadTag = false;
    double m_appBrightness = 0;
    std::shared_ptr<ZQBrightnessRamp> m_queue;
    std::string m_qrText;

    std::shared_ptr<host::ui::Label> m_wifiLabel;
    std::shared_ptr<host::ui::Label> m_ipLabel;
    std::shared_ptr<host::ui::Label> m_batteryLabel;
    std::shared_ptr<host::ui::Label> m_tipsLabel;
    std::shared_ptr<host::ui::Button> m_joinButton;
    std::shared_ptr<host::ui::View> m_qrArea;
    std::vector<std::shared_ptr<host::ui::ImageView>> m_qrViews;
    std::shared_ptr<ZQButton> m_checkButton;

    host::ObserverToken m_authObserver;      // the screen's whole life
    host::ObserverToken m_brightnessObserver; // appearing to disappearing
    host::Disposable m_reachablity;           // appearing to disappearing
    std::shared_ptr<host::device::LocationManager> m_locationManager;
};
