/*
 * Serves test stations over TCP: it accepts peers from loopback or from the subnet of the listen
 * interface, decodes their frames, and either answers them itself or forwards them to a delegate
 * on the main loop. listen, stopServer and the sending calls run on the caller's thread; the
 * accept, data and disconnect handlers run on the I/O queue m_queue, with the per-peer state in
 * Connection. Delegate notifications and settings writes are posted to the main loop. m_mutex
 * guards configuration, the delegate, the self-check socket and the newest-station bookkeeping.
 * Every reply goes to all open connections, and a loopback self-check client is recognised by its
 * address and local port and kept out of the station state reports.
 */
#include "app/station/ServerSocketManager.h"

#include "app/core/DataManager.h"
#include "app/core/Util.h"
#include "app/request/VeltraLogMask.h"
#include "app/station/StationSerialFilter.h"
#include "app/station/TestFrameReader.h"
#include "host/device/Handset.h"
#include "host/foundation/AppEnvironment.h"
#include "host/foundation/Bundle.h"
#include "host/foundation/Log.h"
#include "host/foundation/UserDefaults.h"
#include "host/net/IoQueue.h"
#include "host/net/IpAddress.h"
#include "host/net/TcpConnection.h"
#include "host/net/TcpServer.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <utility>

namespace {

// Size in bytes of a payload or reply body above which only a marker is logged in place of its
// text.
constexpr std::size_t kLongPayload = 500;

// Renders m_isRunning as "1" or "0" in socketDescription.
std::string stateName(bool value) { return value ? "1" : "0"; }

} // namespace

// What the server keeps for one accepted connection; touched only on the I/O queue.
struct ServerSocketManager::Connection {
    // Weak, so the state captured by the data handler does not keep the connection alive;
    // disconnected drops m_newestStation once this expires.
    std::weak_ptr<host::net::TcpConnection> connection;
    host::net::TcpEndpoint peer;
    // One reader and one filter per connection, so the state of one station's frames never mixes
    // with another's.
    TestFrameReader reader;
    StationSerialFilter filter;
    // Set in accepted for the loopback self-check client.
    bool selfCheck = false;
};

ServerSocketManager::ServerSocketManager(host::AppEnvironment& env)
    : m_env(env),
      m_mainLoop(env.mainLoop()),
      m_clock(env.clockPtr()),
      m_bundleIdentifier(host::Bundle(env).bundleIdentifier()),
      m_queue(std::make_shared<host::net::IoQueue>(kQueueLabel)),
      m_server(std::make_unique<host::net::TcpServer>(m_queue))
{
    // The socket queue logs and reads the phone's facts and settings until this server stops. Made
    // first, those services are torn down after it by the environment, never under a running handler.
    env.singleton<host::Logger>();
    env.singleton<host::device::Handset>();
    env.singleton<host::UserDefaults>();
    env.singleton<host::Bundle>();
    // Checks the address first, then the limit: with kMaxConnections already open, a peer from the
    // right subnet is still refused.
    m_server->setAcceptFilter([this](const host::net::TcpEndpoint& peer) {
        if (!acceptsPeer(peer.address))
            return false;
        if (m_server->connections().size() >= kMaxConnections) {
            LOG_WARN("socket错误：refused {}: {} connections are open, the most this server takes", peer.toString(),
                     kMaxConnections);
            return false;
        }
        return true;
    });
    // Runs for refused peers; repeating acceptsPeer tells an address refusal apart from a limit
    // refusal.
    m_server->setRejectHandler([this](const host::net::TcpEndpoint& peer) {
        if (acceptsPeer(peer.address))
            return; // refused for the connection limit, logged above
        if (auto station = stationInterface())
            LOG_WARN("socket错误：refused station peer {}: outside the subnet of {} ({}/{})", peer.toString(), station->name,
                     station->address, station->netmask);
        else
            LOG_WARN("socket错误：refused station peer {}: neither loopback nor the Wi-Fi subnet", peer.toString());
    });
    m_server->setConnectionHandler([this](const std::shared_ptr<host::net::TcpConnection>& connection) { accepted(connection); });
    m_server->setDisconnectHandler([this](const std::shared_ptr<host::net::TcpConnection>& connection,
                                          host::net::TcpConnection::CloseReason reason, const host::Error& error) {
        // Only failed closes carry an error worth logging; every close reaches disconnected.
        if (reason == host::net::TcpConnection::CloseReason::Failed)
            LOG_WARN("socket错误：{} closed: {}", connection->remoteEndpoint().toString(), error.reason);
        disconnected(connection);
    });
    m_server->setListenerClosedHandler([this](const host::Error& error) {
        LOG_ERROR("socket错误：listenSocket server stop {} ({})", socketDescription(), error.reason);
    });
}

ServerSocketManager::~ServerSocketManager()
{
    std::shared_ptr<StationCheckSocket> client;
    {
        std::lock_guard lock(m_mutex);
        client = std::move(m_clientSocket);
    }
    // Released outside the lock: closing the check socket waits on the I/O queue, which takes
    // m_mutex in accepted.
    client.reset();
    // The handlers reach into this object: stop them before the members go.
    m_server->stop();
    m_server.reset();
}

ServerSocketManager& ServerSocketManager::sharedInstance()
{
    return host::AppEnvironment::current().singleton<ServerSocketManager>();
}

std::shared_ptr<ServerSocketManager> ServerSocketManager::sharedInstancePtr()
{
    return host::AppEnvironment::current().singletonPtr<ServerSocketManager>();
}

void ServerSocketManager::setListenAddress(std::string address)
{
    std::lock_guard lock(m_mutex);
    m_listenAddress = std::move(address);
}

std::string ServerSocketManager::listenAddress() const
{
    std::lock_guard lock(m_mutex);
    return m_listenAddress;
}

void ServerSocketManager::setUsesEphemeralPort(bool ephemeral)
{
    std::lock_guard lock(m_mutex);
    m_ephemeral = ephemeral;
}

void ServerSocketManager::setInterfaceLookup(InterfaceLookup lookup)
{
    std::lock_guard lock(m_mutex);
    m_interfaceLookup = std::move(lookup);
}

std::optional<host::net::InterfaceAddress> ServerSocketManager::stationInterface() const
{
    std::lock_guard lock(m_mutex);
    return m_stationInterface;
}

std::uint16_t ServerSocketManager::port()
{
    std::lock_guard lock(m_mutex);
    // Chosen lazily: a fixed-port server gets the bundle's default, while an ephemeral one keeps 0
    // until listen stores the port the system bound.
    if (m_port == 0 && !m_ephemeral)
        m_port = defaultPortForBundleIdentifier(m_bundleIdentifier);
    return m_port;
}

std::uint16_t ServerSocketManager::defaultPortForBundleIdentifier(std::string_view bundleIdentifier)
{
    // A bundle identifier containing "robotic" anywhere gets kRoboticPort; every other identifier
    // gets kDefaultPort.
    return bundleIdentifier.find("robotic") != std::string_view::npos ? kRoboticPort : kDefaultPort;
}

void ServerSocketManager::setPort(std::uint16_t port)
{
    std::lock_guard lock(m_mutex);
    m_port = port;
}

void ServerSocketManager::setDelegate(std::weak_ptr<ServerSocketManagerDelegate> delegate)
{
    {
        std::lock_guard lock(m_mutex);
        m_delegate = delegate;
    }
    // Logs the delegate's address, or a null pointer if it has already expired.
    LOG_INFO("socket delegate = {}", static_cast<const void*>(delegate.lock().get()));
}

std::shared_ptr<ServerSocketManagerDelegate> ServerSocketManager::delegate() const
{
    std::lock_guard lock(m_mutex);
    return m_delegate.lock();
}

std::int64_t ServerSocketManager::nowMillis() const
{
    // Seconds to milliseconds, truncated by the cast: 1.2345 s gives 1234.
    return static_cast<std::int64_t>(m_clock->secondsSince1970() * 1000.0);
}

// ---- Starting and stopping --------------------------------------------------------------------

bool ServerSocketManager::listen(bool restart)
{
    LOG_INFO("{}", restart ? "重启Socket服务" : "开启Socket服务");
    if (m_isRunning) {
        LOG_INFO("正在运行，先停止Socket服务");
        // The delegate therefore hears closed before it hears bound.
        stopServer();
    }
    std::string address;
    std::uint16_t requested = 0;
    InterfaceLookup lookup;
    {
        std::lock_guard lock(m_mutex);
        address = m_listenAddress;
        lookup = m_interfaceLookup;
        // A restart asks for the ephemeral port bound before, so stations keep their port; on the
        // first start this is 0.
        if (m_ephemeral)
            requested = m_boundEphemeralPort;
    }
    // Every failed start leaves m_isRunning false and reports closed to the delegate.
    auto fail = [this](const std::string& reason) {
        m_serverState = kStateClosed;
        reportState(kStateClosed);
        LOG_ERROR("socket错误：Error starting server: {}", reason);
        return false;
    };
    // Off 127.0.0.1 the server faces a real network: its stations come from the subnet of the
    // interface it listens on, as the system reports it, and from nowhere else.
    std::optional<host::net::InterfaceAddress> station;
    if (address != kDefaultListenAddress) {
        // A lookup set through setInterfaceLookup takes the place of the system query.
        station = lookup ? lookup(address) : host::net::interfaceForAddress(address);
        if (!station)
            return fail("no interface of this machine has the address " + address);
        LOG_INFO("stations from {}/{} ({})", station->address, station->netmask, station->name);
    }
    {
        std::lock_guard lock(m_mutex);
        // Left empty for the default address; acceptsPeer then falls back to loopback and the
        // Wi-Fi subnet.
        m_stationInterface = station;
    }
    if (requested == 0)
        requested = port();
    // A handler on the socket queue holds this server while it runs: were the environment to let go
    // of it then, the server would end on that queue after the environment's run loop and services,
    // and its last state report would go to a run loop that is gone. Stopped while the environment is
    // whole, no handler runs any more when it lets go.
    std::call_once(m_stopsWithEnvironment, [this] {
        std::weak_ptr<ServerSocketManager> weak = weak_from_this();
        m_env.addQuiesceStep(weak, [weak] {
            if (auto self = weak.lock())
                self->stopWithEnvironment();
        });
    });
    auto bound = m_server->listen(address, requested);
    if (!bound)
        return fail(bound.error().reason);
    {
        std::lock_guard lock(m_mutex);
        if (m_ephemeral) {
            // Kept for the next restart and reported by port().
            m_boundEphemeralPort = *bound;
            m_port = *bound;
        }
    }
    m_serverState = kStateBound;
    reportState(kStateBound);
    if (restart)
        LOG_INFO("restartServer success on port: {}", *bound);
    else
        LOG_INFO("startServer success on port: {}", *bound);
    // Raised only after a successful bind.
    m_isRunning = true;
    return true;
}

void ServerSocketManager::startServer() { listen(false); }

bool ServerSocketManager::reStartServer() { return listen(true); }

void ServerSocketManager::stopServer()
{
    // Stopping a server that is not running still reports closed.
    if (m_isRunning) {
        m_isRunning = false;
        {
            std::lock_guard lock(m_mutex);
            // Reset so port() works out the default again; an ephemeral server keeps
            // m_boundEphemeralPort and rebinds it on restart.
            m_port = 0;
        }
        // Closes the listener and every connection; each close reports itself as it happens.
        m_server->stop();
        LOG_INFO("执行操作：stopServer");
    }
    m_serverState = kStateClosed;
    reportState(kStateClosed);
    LOG_INFO("stopServer success");
}

void ServerSocketManager::stopWithEnvironment()
{
    // Said before the wait for the socket queue: a handler running there may still log.
    LOG_INFO("执行操作：stopServer, the environment ends");
    // No state report is posted here: by the listen comment the main loop may be going away with
    // the environment.
    m_isRunning = false;
    // Waits for the handler that runs now; closes the listener and every connection.
    m_server->stop();
}

void ServerSocketManager::reportState(long state)
{
    // Weak, so a queued report does not keep the server alive; one that runs after it is gone does
    // nothing.
    std::weak_ptr<ServerSocketManager> weak = weak_from_this();
    m_mainLoop.post([weak, state] {
        auto self = weak.lock();
        if (!self)
            return;
        // The delegate is read when the task runs, not when it was posted.
        auto delegate = self->delegate();
        if (!delegate)
            return;
        switch (state) {
        case kStateBound:
            delegate->onBindSuccess();
            break;
        case kStateClientConnected:
            delegate->onClientConnect();
            break;
        case kStateClientDisconnected:
            delegate->onClientDisconnect();
            break;
        case kStateClosed:
            delegate->onServerClosed();
            break;
        default:
            break;
        }
    });
}

// ---- Connections (I/O queue) --------------------------------------------------------------------

bool ServerSocketManager::acceptsPeer(const std::string& address) const
{
    // Set by listen: present only when the server listens off the default address.
    auto station = stationInterface();
    if (!station)
        return acceptsPeerAddress(address);
    return host::net::isAddressInSubnet(address, station->address, station->netmask);
}

std::optional<std::string> ServerSocketManager::addressForStations(const std::string& listenAddress)
{
    if (listenAddress != kDefaultListenAddress)
        return listenAddress;
    // For the default listen address the answer is whatever DataManager reports for the local
    // Wi-Fi address.
    return DataManager::sharedInstance().localWiFiIPAddress();
}

bool ServerSocketManager::acceptsPeerAddress(const std::string& address)
{
    if (host::net::isLoopbackAddress(address))
        return true;
    // The station joins the phone's Wi-Fi network: its peers come from that subnet.
    for (const auto& entry : host::device::Handset::current().networkInterfaces()) {
        // Only the IPv4 entry named en0 with an address counts; every other interface is skipped.
        if (entry.name != "en0" || entry.family != host::device::AddressFamily::IPv4 || entry.address.empty())
            continue;
        // An entry without a netmask is treated as 255.255.255.0.
        std::string mask = entry.netmask.empty() ? "255.255.255.0" : entry.netmask;
        if (host::net::isAddressInSubnet(address, entry.address, mask))
            return true;
    }
    return false;
}

void ServerSocketManager::accepted(const std::shared_ptr<host::net::TcpConnection>& connection)
{
    // Shared with the data handler, which keeps it for the life of the connection.
    auto state = std::make_shared<Connection>();
    state->connection = connection;
    state->peer = connection->remoteEndpoint();
    const std::string& hostText = state->peer.address;
    if (hostText.empty()) {
        LOG_ERROR("socket错误：Get host failed");
        connection->close();
        return;
    }
    // Loopback peers are never remembered as the last remote address.
    if (!hostText.starts_with("127.0.0.1")) {
        std::lock_guard lock(m_mutex);
        m_lastConnectedRemoteIp = hostText;
    }
    LOG_INFO("Accepted client {}:{}", hostText, state->peer.port);
    // Frames are small and each one is awaited: none may wait for the acknowledgement of the last.
    connection->setNoDelay(true);
    // Every reply goes to every connection: one that never reads must not hold them all.
    connection->setMaxQueuedWriteBytes(kMaxQueuedReplyBytes);

    std::weak_ptr<ServerSocketManager> weakSelf = weak_from_this();
    // Holds the connection state strongly and the server weakly, so a closed server's queued data
    // is dropped.
    connection->setDataHandler([weakSelf, state](const std::shared_ptr<host::net::TcpConnection>& c, std::string_view bytes) {
        auto self = weakSelf.lock();
        if (!self)
            return;
        // Body frames stamp the receipt time in the first callback; header arrivals stamp it in
        // the second, so replies carry the time of the latest one.
        bool ok = state->reader.feed(
            bytes,
            [&](StationFrame&& frame) {
                if (frame.body)
                    self->m_appReceivedDt = self->nowMillis();
                self->handleFrame(state, frame.header, frame.body);
            },
            [&](const TestHeader& header) {
                if (header.mSerialNo == 0)
                    LOG_WARN("获取header.mSerialNo异常");
                self->m_appReceivedDt = self->nowMillis();
            });
        // A reader error closes only this connection; the disconnect handler then reports it.
        if (!ok) {
            LOG_ERROR("socket错误：closing {}: {}", state->peer.toString(), state->reader.error());
            c->close();
        }
    });

    // The self-check's own client binds before it connects, so its port tells it apart from a station
    // that also comes over loopback.
    bool selfCheck = false;
    {
        std::lock_guard lock(m_mutex);
        // The self-check connects from the listen address itself.
        if (hostText == m_listenAddress && m_clientSocket && m_clientSocket->localPort() == state->peer.port) {
            selfCheck = true;
            // Remembered so disconnected can tell the check's close from a station's.
            m_retainedConnection = connection->id();
        }
    }
    state->selfCheck = selfCheck;
    // The self-check gets no settings write, no newest-station entry and no connected report.
    if (selfCheck)
        return;

    // A durable settings write may wait for the disk: not on the socket queue.
    m_mainLoop.post([hostText] { Util::saveForKeyWithStringValue("PC_Client_Ip", hostText); });
    {
        std::lock_guard lock(m_mutex);
        // Only the most recently accepted station is kept, and lastProcessedSn reads its filter.
        m_newestStation = state;
    }
    m_serverState = kStateClientConnected;
    reportState(kStateClientConnected);
}

void ServerSocketManager::disconnected(const std::shared_ptr<host::net::TcpConnection>& connection)
{
    LOG_INFO("断开连接：Client Disconnected  {}", connection->remoteEndpoint().toString());
    bool retained = false;
    {
        std::lock_guard lock(m_mutex);
        // An id of 0 means no self-check connection is held.
        if (m_retainedConnection != 0 && m_retainedConnection == connection->id()) {
            m_retainedConnection = 0;
            retained = true;
        }
        // Dropped only when its own connection has expired, not whenever any peer leaves.
        if (m_newestStation && m_newestStation->connection.expired())
            m_newestStation.reset();
    }
    // The check's own close reports nothing to the delegate.
    if (retained) {
        LOG_INFO("客户端socketDidDisconnect");
        return;
    }
    // A peer refused by the frame reader before it was ever a station still counts as one here.
    m_serverState = kStateClientDisconnected;
    reportState(kStateClientDisconnected);
}

void ServerSocketManager::handleFrame(const std::shared_ptr<Connection>& state, const TestHeader& header,
                                      const std::optional<std::string>& payload)
{
    bool heartbeat = header.mCommandId == station_command::kHeartbeat;
    bool passes = state->filter.shouldProcess(header);
    // A command for the handler is on its way to the main queue before this thread logs it: the
    // station waits for the reply, not for our log lines.
    bool posted = false;
    // Heartbeats and prepare-status requests are answered here rather than forwarded; every other
    // passing command is posted before logging.
    if (passes && !heartbeat && header.mCommandId != station_command::kPrepareStatus) {
        if (delegate()) {
            postToDelegate(header, payload);
            posted = true;
        }
    }
    if (!payload) {
        if (heartbeat)
            LOG_VERBOSE("pc >>> app appReceivedDt header sn = 【{}】result:【{}】", header.mSerialNo, header.mResult);
        else
            LOG_INFO("pc >>> app appReceivedDt header sn = 【{}】result:【{}】", header.mSerialNo, header.mResult);
    } else {
        LOG_INFO("pc >>> app appReceivedDt BODY = 【{}】{}", header.mSerialNo, m_appReceivedDt.load());
    }
    // A filtered frame gets no reply at all; 0xFFFF is printed when the filter has no last serial
    // number.
    if (!passes) {
        LOG_INFO("忽略的SerialNo =【{}】,lastProcessedSn =【{}】,mCommandId = {}", header.mSerialNo,
                 state->filter.lastProcessedSn().value_or(0xFFFF), header.mCommandId);
        return;
    }
    // posted stops onReceiveTestRequest from forwarding the same command twice.
    onReceiveTestRequest(header, payload, posted);
}

void ServerSocketManager::postToDelegate(const TestHeader& header, const std::optional<std::string>& payload)
{
    std::weak_ptr<ServerSocketManager> weak = weak_from_this();
    m_mainLoop.post([weak, header, payload] {
        auto self = weak.lock();
        if (!self)
            return;
        if (auto delegate = self->delegate())
            delegate->onReceiveCommands(header, payload);
    });
}

void ServerSocketManager::onReceiveTestRequest(const TestHeader& header, const std::optional<std::string>& payload,
                                               bool postedToDelegate)
{
    if (header.mCommandId == station_command::kHeartbeat) {
        // The heartbeat reply echoes the header with a success result and a body made only of the
        // two timestamps.
        TestHeader reply = header;
        reply.mResult = station_result::kSuccess;
        sendTestResponse(reply, std::nullopt);
        return;
    }
    LOG_DEBUG("onReceiveTestRequest");
    // Long payloads are logged only by a marker; shorter ones go through the mask first.
    if (payload && payload->size() > kLongPayload)
        LOG_INFO("onReceiveCommand:【{}】 {} payload:太长了", header.mSerialNo, header.mCommandId);
    else
        LOG_INFO("onReceiveCommand:【{}】 {} length:{} payload:{}", header.mSerialNo, header.mCommandId, header.mLength,
                 VeltraLogMask::forLog(payload.value_or("")));

    if (header.mCommandId == station_command::kPrepareStatus) {
        LOG_INFO("开始准备");
        processGetPrepareStatusReq(header);
        return;
    }
    if (postedToDelegate)
        return;
    // Without a delegate the station gets an immediate no-handler reply instead of silence.
    if (!delegate()) {
        TestHeader reply = header;
        reply.mResult = station_result::kNoHandler;
        sendTestResponse(reply, std::nullopt);
        return;
    }
    postToDelegate(header, payload);
}

void ServerSocketManager::processGetPrepareStatusReq(const TestHeader& header)
{
    LOG_INFO("App >>> PC 准备信息");
    TestHeader reply = header;
    // The header's result field carries the phone's prepare status.
    reply.mResult = static_cast<std::int16_t>(Util::getPhonePrepareStatus());

    auto& handset = host::device::Handset::current();
    // Monitoring is switched on before the level is read; a level of 0.8 is sent as "80.00%".
    handset.setBatteryMonitoringEnabled(true);
    auto& bundle = host::Bundle::main();
    nlohmann::json data = {
        {"result", "0"},
        {"batteryPower", fmt::format("{:.2f}%", handset.batteryLevel() * 100.0)},
        {"appVersion", fmt::format("v{}_{}", bundle.shortVersion(), bundle.buildVersion())},
        {"wifiChannel", ""},
        {"os", "iOS"},
        {"imei", Util::deStringValueForKey("IMEI").value_or("")},
    };
    nlohmann::json body = {{"data", std::move(data)}};
    sendFrame(reply, makeResponseBody(std::move(body)));
}

// ---- Sending ------------------------------------------------------------------------------------

std::string ServerSocketManager::makeResponseBody(const std::optional<std::string>& payload) const
{
    nlohmann::json object = nlohmann::json::object();
    // An empty or blank payload, bad JSON or a non-object all leave an empty object, so the reply
    // still carries the two timestamps.
    if (payload && !payload->empty()) {
        if (Util::isEmpty(std::string_view(*payload))) {
            LOG_INFO("Payload is empty");
        } else {
            // Parsing without exceptions: bad input yields a discarded value instead of throwing.
            auto parsed = nlohmann::json::parse(*payload, nullptr, false);
            if (parsed.is_discarded())
                LOG_ERROR("Parse json failed: {}", VeltraLogMask::forLog(*payload));
            else if (!parsed.is_object())
                LOG_ERROR("Parse json failed: not an object: {}", VeltraLogMask::forLog(*payload));
            else
                object = std::move(parsed);
        }
    }
    return makeResponseBody(std::move(object));
}

std::string ServerSocketManager::makeResponseBody(nlohmann::json object) const
{
    if (!object.is_object())
        object = nlohmann::json::object();
    // Both timestamps are added to every reply and overwrite keys of the same name from the
    // payload.
    object["appReceivedDt"] = m_appReceivedDt.load();
    object["appSentDt"] = nowMillis();
    // Compact output; invalid UTF-8 is replaced rather than making dump throw.
    return object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void ServerSocketManager::sendTestResponse(const TestHeader& header, const std::optional<std::string>& payload,
                                           const std::function<void(long)>& finishedBlock)
{
    if (m_serverState != kStateClientConnected) {
        LOG_WARN("出错了，无客户端连接error serverState: {}", m_serverState.load());
        if (finishedBlock)
            finishedBlock(3);
    }
    sendTestResponse(header, payload);
    if (finishedBlock)
        finishedBlock(0);
}

void ServerSocketManager::sendTestResponse(const TestHeader& header, const std::optional<std::string>& payload)
{
    sendFrame(header, makeResponseBody(payload));
}

void ServerSocketManager::sendTestResponseWithObject(const TestHeader& header, nlohmann::json object)
{
    // The command handler's replies: as with its text replies, a missing station is worth a line.
    if (m_serverState != kStateClientConnected)
        LOG_WARN("出错了，无客户端连接error serverState: {}", m_serverState.load());
    sendFrame(header, makeResponseBody(std::move(object)));
}

void ServerSocketManager::sendFrame(const TestHeader& header, const std::string& body)
{
    // Only command id, serial number and result are copied; every other field keeps its TestHeader
    // default.
    TestHeader wire;
    wire.mCommandId = header.mCommandId;
    wire.mSerialNo = header.mSerialNo;
    wire.mResult = header.mResult;
    // Out first, logged after: the station waits for the frame, not for its log line.
    std::size_t count = m_server->writeToAll(StationFrame::encode(wire, body));
    // The reply's text is logged here, once (the handler that made it does not repeat it). Every body
    // is made by makeResponseBody, compact: it is parsed back for masking only when it may need it.
    if (header.mCommandId != station_command::kHeartbeat) {
        // Heartbeat replies are never logged, so they do not flood the log.
        if (body.size() > kLongPayload)
            LOG_INFO("socket response【{}】{} payload:太长了 appReceivedDt：{}", header.mSerialNo, header.mCommandId,
                     m_appReceivedDt.load());
        else
            LOG_INFO("socket response【{}】{} payload:{}", header.mSerialNo, header.mCommandId,
                     VeltraLogMask::forLogDumped(body));
    }
    if (header.mSerialNo == 0)
        LOG_WARN("发送header.mSerialNo异常");
    if (header.mCommandId != station_command::kHeartbeat)
        LOG_DEBUG("Client Count = {}", count);

}

// ---- The loopback self-check ----------------------------------------------------------------------

void ServerSocketManager::startCheckServer(std::weak_ptr<StationCheckSocketDelegate> delegate)
{
    LOG_INFO("开始检测server状态");
    std::shared_ptr<StationCheckSocket> client;
    {
        std::lock_guard lock(m_mutex);
        // Created on the first check and reused afterwards; only its delegate changes per call.
        if (!m_clientSocket)
            m_clientSocket = std::make_shared<StationCheckSocket>(m_queue, m_mainLoop);
        client = m_clientSocket;
    }
    client->setDelegate(std::move(delegate));
    // listenAddress and port take m_mutex themselves, so they are called after the lock above is
    // released.
    auto result = client->connectToHost(listenAddress(), port());
    if (!result) {
        LOG_ERROR("connected = NO");
        LOG_ERROR("socket开启失败：error = {}", result.error().reason);
    }
}

std::shared_ptr<StationCheckSocket> ServerSocketManager::clientSocket() const
{
    std::lock_guard lock(m_mutex);
    return m_clientSocket;
}

void ServerSocketManager::setClientSocket(std::shared_ptr<StationCheckSocket> socket)
{
    std::shared_ptr<StationCheckSocket> replaced;
    {
        std::lock_guard lock(m_mutex);
        // replaced is destroyed when this function returns, after the lock is released.
        replaced = std::exchange(m_clientSocket, std::move(socket));
    }
    // The replaced socket closes on the station's I/O queue and waits for it: outside the lock, which
    // that queue takes as it accepts a connection (holding it here deadlocked the two).
}

bool ServerSocketManager::hasClientRetainedSock() const
{
    std::lock_guard lock(m_mutex);
    return m_retainedConnection != 0;
}

// ---- Descriptions -------------------------------------------------------------------------------------

std::uint16_t ServerSocketManager::lastProcessedSn() const
{
    std::shared_ptr<Connection> newest;
    {
        std::lock_guard lock(m_mutex);
        newest = m_newestStation;
    }
    if (!newest)
        return 0xFFFF;
    std::uint16_t value = 0xFFFF;
    // The filter is touched only on the I/O queue, so it is read through a blocking sync; 0xFFFF
    // means no station or no serial number yet.
    m_queue->sync([&] { value = newest->filter.lastProcessedSn().value_or(0xFFFF); });
    return value;
}

std::string ServerSocketManager::getLastConnectedRemoteIp()
{
    std::lock_guard lock(m_mutex);
    // A stored loopback address is cleared on read and an empty string returned.
    if (m_lastConnectedRemoteIp.starts_with("127.0.0.1"))
        m_lastConnectedRemoteIp.clear();
    return m_lastConnectedRemoteIp;
}

std::size_t ServerSocketManager::connectionCount() const { return m_server->connections().size(); }

std::string ServerSocketManager::socketDescription() const
{
    std::string list = "(";
    bool first = true;
    for (const auto& connection : m_server->connections()) {
        if (!first)
            list += ", ";
        list += connection->remoteEndpoint().toString();
        first = false;
    }
    list += ")";
    // "(null)" stands for a server that is not listening.
    std::string listener = m_server->isListening() ? listenAddress() + ":" + std::to_string(m_server->port()) : "(null)";
    return fmt::format("状态 连接socket：{}，是否在运行：{}，serverState：{}, listen: {}, 真实连接状态：{}", list,
                       stateName(m_isRunning), m_serverState.load(), listener, m_server->isListening() ? 1 : 0);
}

std::string ServerSocketManager::getSocketDescription() { return sharedInstance().socketDescription(); }
