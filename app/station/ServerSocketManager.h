#pragma once
// The phone's end of the station link: a TCP server that stations connect to. Every message either
// way is one frame (TestHeader, then a JSON body). The server answers the heartbeat (10000) and the
// prepare-status query (10001) itself, drops repeated and stale commands by serial number, hands every
// other command to its delegate on the main queue, and frames the replies it is given to every
// connected station.
//
// Socket work runs on the serial I/O queue "com.zenko.socket". Frames are assembled per connection,
// and each connection has its own duplicate filter, so stations never mix their bytes or serials, and
// a slow or silent peer holds up nobody else. A header with a length of 0 or less is a frame without
// body; one announcing a body above 1 MiB closes that connection. Memory stays bounded whatever the
// peers do: a body's buffer grows with the bytes that arrive, at most kMaxConnections are open (more
// are refused and logged), and the replies waiting for one connection are capped
// (kMaxQueuedReplyBytes): a peer that reads nothing is closed and logged once past it.
//
// The server listens on 127.0.0.1 unless told otherwise (the simulated phone's traffic stays on this
// machine). There, stations are let in from loopback and from the subnet of the simulated phone's
// Wi-Fi address. Told to listen on another address (one of this machine's interfaces, for stations
// on the local network), it lets in the subnet of that interface as the system reports it, and only
// that. Other peers are closed at once.
#include "app/station/ServerSocketManagerDelegate.h"
#include "app/station/StationCheckSocket.h"
#include "app/station/TestHeader.h"
#include "host/net/NetworkInterfaces.h"

#include <nlohmann/json_fwd.hpp>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace host {
class AppEnvironment;
class Clock;
class RunLoop;
} // namespace host
namespace host::net {
class IoQueue;
class TcpConnection;
class TcpServer;
struct TcpEndpoint;
} // namespace host::net

class ServerSocketManager : public std::enable_shared_from_this<ServerSocketManager> {
public:
    enum State : long { kStateCreated = 0, kStateBound = 1, kStateClientConnected = 2, kStateClientDisconnected = 3, kStateClosed = 4 };

    static constexpr std::uint16_t kDefaultPort = 10123;
    static constexpr std::uint16_t kRoboticPort = 10124;
    static constexpr const char* kQueueLabel = "com.zenko.socket";
    static constexpr const char* kDefaultListenAddress = "127.0.0.1";
    // A station or two and the self-check connect, a rig of many stations a few hundred; far more is a
    // peer flooding the port.
    static constexpr std::size_t kMaxConnections = 256;
    // Replies are a few hundred bytes each; this much unread is a peer that stopped reading.
    static constexpr std::size_t kMaxQueuedReplyBytes = 2 * 1024 * 1024;

    // Which interface of this machine holds an address (the system's interface list by default).
    using InterfaceLookup = std::function<std::optional<host::net::InterfaceAddress>(const std::string& address)>;

    explicit ServerSocketManager(host::AppEnvironment& env);
    ~ServerSocketManager();
    ServerSocketManager(const ServerSocketManager&) = delete;
    ServerSocketManager& operator=(const ServerSocketManager&) = delete;

    // The one server of the environment, created on first use; creating it does not listen.
    static ServerSocketManager& sharedInstance();
    static std::shared_ptr<ServerSocketManager> sharedInstancePtr();

    // Where to listen. Tests ask for an ephemeral port: the bound port then becomes port().
    void setListenAddress(std::string address);
    std::string listenAddress() const;
    void setUsesEphemeralPort(bool ephemeral);
    void setInterfaceLookup(InterfaceLookup lookup);
    // The interface whose subnet stations come from while listening on another address than
    // 127.0.0.1; nothing otherwise.
    std::optional<host::net::InterfaceAddress> stationInterface() const;

    // Whether a peer at this address may connect to a server on 127.0.0.1: loopback, or the subnet of
    // the phone's Wi-Fi address (en0's IPv4 address and mask; a missing mask counts as 255.255.255.0).
    static bool acceptsPeerAddress(const std::string& address);
    // The same for this server as it listens now.
    bool acceptsPeer(const std::string& address) const;
    // The phone's address as a station reaches a server listening on listenAddress: that address
    // when it is not 127.0.0.1, else the simulated phone's Wi-Fi address (nothing without one).
    static std::optional<std::string> addressForStations(const std::string& listenAddress);
    static std::uint16_t defaultPortForBundleIdentifier(std::string_view bundleIdentifier);

    // The station port: 10124 when the bundle identifier contains "robotic", else 10123 (chosen when
    // first asked for after a stop).
    std::uint16_t port();
    void setPort(std::uint16_t port);

    void startServer();
    // The same with its own log texts; whether listening succeeded.
    bool reStartServer();
    void stopServer();
    long getServerSocketState() const { return m_serverState; }
    bool isRunning() const { return m_isRunning; }

    void setDelegate(std::weak_ptr<ServerSocketManagerDelegate> delegate);
    std::shared_ptr<ServerSocketManagerDelegate> delegate() const;

    // Frames the reply (the caller's command id, serial and result; body = payload plus the time
    // stamps) and writes it to every connection. The block hears 3 first when no station is
    // connected, then 0; the frame goes out in every state.
    void sendTestResponse(const TestHeader& header, const std::optional<std::string>& payload,
                          const std::function<void(long)>& finishedBlock);
    void sendTestResponse(const TestHeader& header, const std::optional<std::string>& payload);
    // The same for a payload the caller holds as an object (null: no payload): the body is made
    // from it once, compact, without a round through text.
    void sendTestResponseWithObject(const TestHeader& header, nlohmann::json object);

    // The pairing screen's self-check: connects the client socket to the listen address (127.0.0.1
    // unless told otherwise) on port(), from that same address;
    // the outcome reaches the given delegate on the main queue.
    void startCheckServer(std::weak_ptr<StationCheckSocketDelegate> delegate);
    std::shared_ptr<StationCheckSocket> clientSocket() const;
    void setClientSocket(std::shared_ptr<StationCheckSocket> socket);
    bool closeManually() const { return m_closeManually; }
    void setCloseManually(bool value) { m_closeManually = value; }
    bool serverChecking() const { return m_serverChecking; }
    void setServerChecking(bool value) { m_serverChecking = value; }
    // Whether the self-check's connection is currently accepted on the server side.
    bool hasClientRetainedSock() const;

    // The last processed serial number of the newest station connection; 0xFFFF before its first.
    std::uint16_t lastProcessedSn() const;
    // Peer address of the last accepted station (never a loopback one).
    std::string getLastConnectedRemoteIp();
    // "状态 连接socket：..." for the monitor's log lines.
    static std::string getSocketDescription();
    std::string socketDescription() const;

    // Connections open now (stations and the self-check).
    std::size_t connectionCount() const;
    // Milliseconds since 1970 of the last completed header or body read.
    std::int64_t appReceivedDt() const { return m_appReceivedDt; }

    // The server's body of a reply: payload (a JSON object text, or none / empty) plus "appReceivedDt"
    // and "appSentDt". Text that is no JSON object gives an object with the stamps alone.
    std::string makeResponseBody(const std::optional<std::string>& payload) const;
    std::string makeResponseBody(nlohmann::json object) const;

private:
    struct Connection;

    bool listen(bool restart);
    // body: made by makeResponseBody.
    void sendFrame(const TestHeader& header, const std::string& body);
    void reportState(long state);
    void accepted(const std::shared_ptr<host::net::TcpConnection>& connection);
    void disconnected(const std::shared_ptr<host::net::TcpConnection>& connection);
    void handleFrame(const std::shared_ptr<Connection>& state, const TestHeader& header,
                     const std::optional<std::string>& payload);
    // postedToDelegate: the command is on its way to the delegate already (handleFrame sends it off
    // before logging it).
    void onReceiveTestRequest(const TestHeader& header, const std::optional<std::string>& payload, bool postedToDelegate);
    void postToDelegate(const TestHeader& header, const std::optional<std::string>& payload);
    void processGetPrepareStatusReq(const TestHeader& header);
    std::int64_t nowMillis() const;
    void stopWithEnvironment();

    host::AppEnvironment& m_env;
    host::RunLoop& m_mainLoop;
    std::shared_ptr<host::Clock> m_clock;
    std::string m_bundleIdentifier;
    std::shared_ptr<host::net::IoQueue> m_queue;
    std::unique_ptr<host::net::TcpServer> m_server;

    mutable std::mutex m_mutex;
    std::weak_ptr<ServerSocketManagerDelegate> m_delegate;
    std::string m_listenAddress = kDefaultListenAddress;
    InterfaceLookup m_interfaceLookup;
    std::optional<host::net::InterfaceAddress> m_stationInterface;
    bool m_ephemeral = false;
    std::uint16_t m_port = 0;
    std::uint16_t m_boundEphemeralPort = 0;
    std::string m_lastConnectedRemoteIp;
    std::shared_ptr<StationCheckSocket> m_clientSocket;
    std::uint64_t m_retainedConnection = 0;
    std::shared_ptr<Connection> m_newestStation;

    std::atomic<bool> m_isRunning{false};
    std::atomic<long> m_serverState{kStateCreated};
    std::atomic<std::int64_t> m_appReceivedDt{0};
    std::atomic<bool> m_closeManually{false};
    std::atomic<bool> m_serverChecking{false};
    std::once_flag m_stopsWithEnvironment;
};
