#pragma once
// Decides the mobile-data item: with a SIM in place and Wi-Fi switched off, the phone must reach the
// business's gateway over the cellular network, or failing that one of two public web sites.
//
// It waits for the shared reachability monitor to settle (up to ten counted checks, a SIM check on the
// way), asks the operator to switch Wi-Fi off while the phone is on Wi-Fi ("已设置" fails the item as
// the operator's verdict), and checks again on every "TestCellularWhenReachableIsWWANIfNeed" (a change
// to cellular, a return to the foreground). Each failed probe goes to usage analytics as
// "hitCellularFail". An ICMP branch to the same public hosts is kept ready; the test never starts it.
#include "app/core/BaseTestService.h"
#include "host/device/IcmpEcho.h"
#include "host/foundation/NotificationCenter.h"
#include "host/net/NetworkReachabilityManager.h"
#include "host/ui/AlertController.h"

class VeltraBaseApi;

#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <string_view>

inline constexpr std::string_view kTestCellularWhenReachableIsWWANIfNeedNotification =
    "TestCellularWhenReachableIsWWANIfNeed";
inline constexpr std::string_view kHitCellularFailEvent = "hitCellularFail";
// AppSettings.plist: the public sites the test falls back on (tests and the main job point them at
// their own server).
inline constexpr std::string_view kCellularSearchSiteURLSetting = "CellularSearchSiteURL";
inline constexpr std::string_view kCellularShopSiteURLSetting = "CellularShopSiteURL";

class CellularTestService : public BaseTestService {
public:
    CellularTestService();
    ~CellularTestService() override;

    void startTest() override;
    void stopTest() override;
    void testPass() override;
    void testFailed() override;
    using BaseTestService::testFailed;

    // The HTTP layer's shared reachability monitor, started on first use.
    host::net::NetworkReachabilityManager& manager();
    // One check: waits for the network to settle, shows the Wi-Fi alert, or starts the requests.
    void checkStatus();
    // A carrier with a mobile network code is in the phone.
    bool checkSimStatus();

    void requestKelvoapi();
    void requestBaidu();
    void requestTaobao();

    void showAlert();
    void hiddenAlert();
    void goSetting();

    // The analytics event: the dictionary plus "type", "channel", "imei" and "sn".
    void hitCellularFail(const std::string& type, const nlohmann::json& para);

    // The ICMP branch (never started by the test itself).
    const std::shared_ptr<host::device::IcmpEcho>& pinger();
    void startPing();
    void simplePingTestFail();
    void resetPing();

    int statusUnknownCount() const { return m_statusUnknownCount; }
    bool isSimOk() const { return m_isSimOk; }
    bool isTesting() const { return m_isTesting; }
    bool isShowAlert() const { return m_isShowAlert; }
    const std::shared_ptr<host::ui::AlertController>& alertVC() const { return m_alertVC; }
    bool isObservingReachability() const { return m_reachableObserver.isActive(); }

    static std::string searchSiteURL();
    static std::string shopSiteURL();
    // The hosts the ICMP branch pings.
    static constexpr std::string_view kSearchPingHost = "www.search.example";
    static constexpr std::string_view kShopPingHost = "www.shop.example";

    static constexpr int kMaxUnsettledChecks = 10;
    static constexpr double kUnsettledRecheckDelay = 0.5;
    static constexpr double kNoSimFailDelay = 1.5;
    static constexpr double kPingTimeout = 15.0;

private:
    void schedule(std::string name, host::Seconds delay, void (CellularTestService::*method)());
    void cancelScheduled();
    void getPublicSite(const std::string& url, void (CellularTestService::*onAnswer)(),
                       void (CellularTestService::*onError)(), std::string_view errorLog);
    void pingToHost(std::string_view host);
    void passAfterPublicSite();
    void failAfterPublicSites();

    int m_statusUnknownCount = 0;
    bool m_isSimOk = false;
    bool m_isTesting = false;
    bool m_isShowAlert = false;
    std::shared_ptr<host::ui::AlertController> m_alertVC;
    std::shared_ptr<host::device::IcmpEcho> m_pinger;
    std::shared_ptr<host::net::NetworkReachabilityManager> m_manager;
    std::shared_ptr<VeltraBaseApi> m_configApi;
    host::ObserverToken m_reachableObserver;
};
