#pragma once
// The station command handler: turns the station's commands into actions of the application and the
// application's answers into reply frames. It is the socket server's delegate (every command but the
// heartbeat and the prepare status reaches it on the main queue), answers the data queries itself,
// stores results the station decided, starts items of the quality-check run in station mode, relays
// operations to the screen in front ("Handle_PC_Operation"), drives the calibration and display
// pages, and frames every reply that a screen, service or the display page posts
// ("Res_PC_For_Operation"). It owns the gateway ping monitor (ZQGatewayPingMonitor, whose ticks run on
// a queue of its own) and the Bluetooth probe (ZQBluetoothProbe). Main thread only.
#include "app/station/ServerSocketManagerDelegate.h"
#include "app/station/TestHeader.h"
#include "app/station/ZQRobotNotiModel.h"
#include "app/station/ZQStationCheckRun.h"
#include "host/foundation/NotificationCenter.h"
#include "host/foundation/Object.h"
#include "host/foundation/Signal.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace host::ui {
class ViewController;
}
class ServerSocketManager;
class ZQBluetoothProbe;
class ZQGatewayPingMonitor;

class ZQQCRobotViewModel : public host::Object, public ServerSocketManagerDelegate {
public:
    // The delay of the 10003 reply.
    static constexpr double kSendDataReplyDelay = 0.5;

    // initWith: becomes the socket server's delegate (replacing any other) and keeps target.
    static std::shared_ptr<ZQQCRobotViewModel> initWith(const std::shared_ptr<host::ui::ViewController>& target);
    ZQQCRobotViewModel();
    ~ZQQCRobotViewModel() override;

    // Creates the subjects' subscriptions to the notifications: the reply relay and the ping switch.
    void bind();
    // Keeps the run weakly and re-sorts it after every test that ran in station mode.
    void loadCheckViewModel(const std::shared_ptr<ZQStationCheckRun>& checkViewModel);
    std::shared_ptr<ZQStationCheckRun> checkViewModel() const { return m_checkViewModel.lock(); }
    void clearCheckViewModel();

    std::shared_ptr<host::ui::ViewController> target() const { return m_target.lock(); }
    void setTarget(const std::shared_ptr<host::ui::ViewController>& target) { m_target = target; }
    std::shared_ptr<host::ui::ViewController> tempTarget() const { return m_tempTarget.lock(); }
    void setTempTarget(const std::shared_ptr<host::ui::ViewController>& target) { m_tempTarget = target; }
    ServerSocketManager& serverSocketManager() const { return *m_server; }

    // refreshSignal: the quality-check screen reloads its list. goCheckSignal: YES in the station
    // flow, none otherwise (10006 itemId 8). completeSignal: the station's notice (10008).
    host::Subject<std::nullptr_t>& refreshSignal() { return m_refreshSignal; }
    host::Subject<std::optional<bool>>& goCheckSignal() { return m_goCheckSignal; }
    host::Subject<ZQRobotNotiModelPtr>& completeSignal() { return m_completeSignal; }

    // ServerSocketManagerDelegate
    void onReceiveCommands(const TestHeader& header, const std::optional<std::string>& payload) override;
    void onBindSuccess() override;
    void onClientConnect() override;
    void onClientDisconnect() override;
    void onServerClosed() override;

    // A null payload sends the header alone; a text goes as it is; an object as pretty-printed JSON
    // (mResult 2 and no payload when it cannot be written); anything else as no payload.
    void sendResponse(const TestHeader& header, nlohmann::json payload);
    // From a command's header: command, serial and version kept; type 2, result 1, format 1, length 0.
    static TestHeader createResponseHeader(const TestHeader& header);
    // Nothing for empty text (logged "Payload is empty") or text that is not JSON ("Parse json failed").
    static std::optional<nlohmann::json> parsePayload(const std::optional<std::string>& payload);
    // The row data of the run with that test id; null when there is none (or no run).
    BaseTestItemPtr checkItemWith(std::int64_t appTestId) const;
    // Whether the quality-check screen is the screen in front.
    bool isAtTopInViewStack() const;

    void processGetDataReq(const TestHeader& header, const std::optional<std::string>& payload);
    void processSendDataToAppReq(const TestHeader& header, const std::optional<std::string>& payload);
    void processStartTestItemReq(const TestHeader& header, const std::optional<std::string>& payload);
    void processTestItemAction(const TestHeader& header, const std::optional<std::string>& payload);
    void processClearTestResultReq(const TestHeader& header, const std::optional<std::string>& payload);
    void processNoneTestItem(const TestHeader& header, const std::optional<std::string>& payload);
    void processQuitPCDetectReq(const TestHeader& header, const std::optional<std::string>& payload);
    void processExitPZ(const TestHeader& header, const std::optional<std::string>& payload);
    void processDisplayHandler(const TestHeader& header, const std::optional<std::string>& payload);
    void processRestartHttpServerReq(const TestHeader& header, const std::optional<std::string>& payload);

    // The phone's own event 10009 under the next serial number of the process.
    void sendPrepareStatusInd(int ignored, const std::string& payload);
    static std::uint16_t getSerialNo();

    // The gateway ping monitor's switch ("NOTI_Ping_Gateway"): handed to the monitor, which runs its
    // ticks on a queue of its own. The handler owns it: its release stops the ticks.
    void pingGateway(bool start);
    ZQGatewayPingMonitor& gatewayMonitor() const { return *m_gatewayMonitor; }

    // The Bluetooth probe the home screen runs when it prepares the station link (ZQBluetoothProbe).
    void checkBlueToothStatus(std::function<void()> callBack);
    ZQBluetoothProbe& bluetoothProbe() const { return *m_bluetoothProbe; }

private:
    void relayReply(const host::Notification& notification);
    void replyHeader(const TestHeader& header, std::int16_t result);
    void finishQuitPCDetect(bool succeeded, bool saved);

    std::shared_ptr<ServerSocketManager> m_server;
    std::weak_ptr<ZQStationCheckRun> m_checkViewModel;
    std::weak_ptr<host::ui::ViewController> m_target;
    std::weak_ptr<host::ui::ViewController> m_tempTarget;
    host::Subject<std::nullptr_t> m_refreshSignal;
    host::Subject<std::optional<bool>> m_goCheckSignal;
    host::Subject<ZQRobotNotiModelPtr> m_completeSignal;
    host::Disposable m_callBackSubscription;
    host::ObserverToken m_replyObserver;
    host::ObserverToken m_pingObserver;
    std::shared_ptr<ZQGatewayPingMonitor> m_gatewayMonitor;
    std::shared_ptr<ZQBluetoothProbe> m_bluetoothProbe;
    // Headers of the finish commands waiting for the one report request in flight.
    std::vector<TestHeader> m_pendingFinish;
};
