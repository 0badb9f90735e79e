#pragma once
// The robotic file server: the HTTP server from which the station fetches the phone's station files,
// and its self-check. From the first setup on, every 10 seconds the phone downloads
// "/fakeFileName" from its own server; when the connection is refused (-1004) the server is stopped
// and started again on its queue "com.zenko.fileServer". A reply of any status counts as healthy.
#include "app/station/ZQLocalFileServer.h"
#include "host/foundation/Clock.h"
#include "host/foundation/ErrorOr.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace host {
class AppEnvironment;
class DispatchQueue;
class RunLoop;
} // namespace host

class ZQRoboticServer : public std::enable_shared_from_this<ZQRoboticServer> {
public:
    using CheckBlock = std::function<void(const std::optional<host::Error>& error)>;

    static constexpr const char* kQueueLabel = "com.zenko.fileServer";

    explicit ZQRoboticServer(host::AppEnvironment& env);
    ~ZQRoboticServer();
    ZQRoboticServer(const ZQRoboticServer&) = delete;
    ZQRoboticServer& operator=(const ZQRoboticServer&) = delete;

    static ZQRoboticServer& sharedServer();
    static std::shared_ptr<ZQRoboticServer> sharedServerPtr();

    // Where the server listens (before the first setup). An ephemeral port is for tests.
    void setListenAddress(std::string address);
    std::string listenAddress() const;
    void setUsesEphemeralPort(bool ephemeral);
    // The port the server listens on (10125, or the ephemeral port once bound).
    std::uint16_t servingPort() const;

    // First call: creates the server and starts the self-check loop. Starts the server unless it runs.
    void setup();
    // Schedules one self-check after the interval (the loop reschedules itself).
    void checkRecursively();
    // Downloads the check file from this server (5 s, no cache) and calls block on the server's queue
    // with the transport error, or nothing when a reply came.
    void checkComplete(CheckBlock block);

    std::shared_ptr<ZQLocalFileServer> httpServer() const;
    void setHttpServer(std::shared_ptr<ZQLocalFileServer> server);
    host::Seconds autoCheckInterval() const { return m_autoCheckInterval; }
    // The address a check downloads ("http://127.0.0.1:10125/fakeFileName").
    std::string checkURL() const;

    // Told on the server's queue when a self-check has been handled (after any restart).
    void setCheckObserver(CheckBlock observer);

private:
    void handleCheck(const std::optional<host::Error>& error);

    host::RunLoop& m_mainLoop;
    std::shared_ptr<host::DispatchQueue> m_queue;
    host::Seconds m_autoCheckInterval{10.0};
    std::filesystem::path m_documents;
    mutable std::mutex m_mutex;
    std::shared_ptr<ZQLocalFileServer> m_httpServer;
    std::string m_listenAddress = "127.0.0.1";
    bool m_ephemeral = false;
    CheckBlock m_checkObserver;
};
