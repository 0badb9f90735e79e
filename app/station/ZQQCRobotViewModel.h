#pragma once
// The station command handler: turns the station's commands into actions of the application and the
// application's answers into reply frames. It is the socket server's delegate (every command but the
// heartbeat and the prepare status reaches it on the main queue), answers the data queries itself,
// stores results the station decided, starts items of the quality-check run in station mode, relays
// operations to the screen in front ("Handle_PC_Operation"), drives the calibration and display
// pages, and frames every reply that a screen, service or the display page posts
// ("Res_PC_For_Operation"). Main thread only.
#include "app/station/ServerSocketManagerDelegate.h"
#include "app/station/TestHeader.h"
#include "app/station/ZQRobotNotiModel.h"
#include "app/station/ZQStationCheckRun.h"
#include "host/foundation/NotificationCenter.h"
#include "host/foundation/Object.h"
#include "host/foundation/RunLoop.h"
#include "host/foundation/Signal.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace host {
class DispatchQueue;
}
namespace host::ui {
class ViewController;
}
class ServerSocketManager;
namespace host::device {
class BluetoothCentral;
}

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

    // The gateway ping monitor's switch ("NOTI_Ping_Gateway", main thread), on channels with the
    // station entry only: YES (re)starts the ticks with a fresh gateway (retried every 3 s while there
    // is none and YES was the last request), NO stops them. Ten ticks a second on the monitor's serial
    // queue; 49 of every 50 ping the gateway, the 50th logs the socket server's state and the Wi-Fi
    // traffic and picks up a changed gateway. The ticks hold the handler weakly: its release stops them.
    void pingGateway(bool start);
    bool pingGatewayRequested() const { return m_pingRequested; }
    bool isMonitoring() const { return m_monitoring; }
    // Where the ticks run (a serial queue of the handler's own unless set; tests use the main queue).
    void setMonitorQueue(std::shared_ptr<host::DispatchQueue> queue);
    // One tick of the monitor, on its queue.
    void monitorTick();
    std::int32_t pingCount() const { return m_pingCount.load(); }
    // The gateway the ticks ping.
    std::string monitoredGateway() const;
    // "上行：…, 下行速度:…": en0's received and sent bytes since the last call (32-bit differences),
    // or empty without an en0 link entry that is up or running. On the monitor's queue.
    std::string checkNetworkflow();
    // The same against the counters a caller keeps (the pinger's own), which it moves on.
    static std::string wifiFlowSince(std::uint32_t& inputBytesOld, std::uint32_t& outputBytesOld);
    // "%dB" to 1023, "%.1fKB" to 1048575, "%.2fMB" to 1073741823, else "%.3fGB" (negative counts as B).
    static std::string bytesToAvaiUnit(std::int32_t bytes);

    // The Bluetooth probe: keeps callBack and calls it (main thread) on every state the radio reports
    // that is neither powered on nor resetting, for as long as the central manager is kept. A manager
    // still unknown 3 s after the call is dropped, and the next probe makes a new one.
    void checkBlueToothStatus(std::function<void()> callBack);
    // Made on first use; its reports reach centralManagerDidUpdateState.
    const std::shared_ptr<host::device::BluetoothCentral>& centralManager();
    bool hasCentralManager() const { return m_centralManager != nullptr; }
    void centralManagerDidUpdateState(int state);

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
    bool m_pingRequested = false;
    void startMonitor(const std::string& gateway);
    void stopMonitor();
    host::DispatchQueue& monitorQueue();
    bool m_monitoring = false;                        // main thread
    host::RunLoop::TaskId m_gatewayRetry = 0;         // main thread
    std::shared_ptr<host::DispatchQueue> m_monitorQueue;
    // Touched on the monitor's queue only (pingCount is atomic for readers elsewhere).
    std::atomic<std::int32_t> m_pingCount{0};
    std::uint32_t m_wifiIBytesOld = 0;
    std::uint32_t m_wifiOBytesOld = 0;
    std::string m_gateway;
    mutable std::mutex m_gatewayMutex; // m_gateway is read by tests and the failure logs
    host::RunLoop::TaskId m_tickTask = 0;
    unsigned m_tickGeneration = 0;
    std::shared_ptr<host::device::BluetoothCentral> m_centralManager;
    std::function<void()> m_callBack;
    // Headers of the finish commands waiting for the one report request in flight.
    std::vector<TestHeader> m_pendingFinish;
};
