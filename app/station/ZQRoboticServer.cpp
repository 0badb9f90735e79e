/*
 * Keeps the station's local file server running and checks it on a loop. setup creates the server
 * under the mutex on its first call, starts the check loop and then starts the server.
 * checkRecursively waits the interval on the main loop, then fetches the check file from the
 * global queue through checkComplete, whose reply arrives on the serial queue. handleCheck
 * restarts a server that refuses connections, schedules the next check and then tells the
 * observer. The mutex guards the server pointer, the listen address, the port choice and the
 * observer, and the callbacks hold this object weakly so that releasing it ends the loop.
 */
#include "app/station/ZQRoboticServer.h"

#include "host/foundation/AppEnvironment.h"
#include "host/foundation/DispatchQueue.h"
#include "host/foundation/Log.h"
#include "host/net/HttpClient.h"
#include "host/net/NetError.h"

#include <fmt/format.h>

ZQRoboticServer::ZQRoboticServer(host::AppEnvironment& env)
    : m_mainLoop(env.mainLoop()),
      m_queue(host::DispatchQueue::createSerial(kQueueLabel)),
      m_documents(env.container().documents())
{
    // The server's threads and the self-check log and download until this object stops them: made
    // first, those services are torn down after it.
    env.singleton<host::Logger>();
    env.singleton<host::net::HttpClient>();
}

ZQRoboticServer::~ZQRoboticServer()
{
    // The server is moved out under the lock and stopped after the lock is released, so stop never
    // runs while m_mutex is held.
    std::shared_ptr<ZQLocalFileServer> server;
    {
        std::lock_guard lock(m_mutex);
        server = std::move(m_httpServer);
    }
    if (server)
        server->stop();
}

ZQRoboticServer& ZQRoboticServer::sharedServer() { return host::AppEnvironment::current().singleton<ZQRoboticServer>(); }

std::shared_ptr<ZQRoboticServer> ZQRoboticServer::sharedServerPtr()
{
    return host::AppEnvironment::current().singletonPtr<ZQRoboticServer>();
}

void ZQRoboticServer::setListenAddress(std::string address)
{
    std::lock_guard lock(m_mutex);
    m_listenAddress = std::move(address);
}

std::string ZQRoboticServer::listenAddress() const
{
    std::lock_guard lock(m_mutex);
    // Once a server exists, its own interface is reported; before that, the address the next setup
    // will use.
    return m_httpServer ? m_httpServer->interfaceAddress() : m_listenAddress;
}

std::uint16_t ZQRoboticServer::servingPort() const
{
    std::lock_guard lock(m_mutex);
    return m_httpServer ? m_httpServer->port() : ZQLocalFileServer::kPort;
}

void ZQRoboticServer::setUsesEphemeralPort(bool ephemeral)
{
    std::lock_guard lock(m_mutex);
    m_ephemeral = ephemeral;
}

std::shared_ptr<ZQLocalFileServer> ZQRoboticServer::httpServer() const
{
    std::lock_guard lock(m_mutex);
    return m_httpServer;
}

void ZQRoboticServer::setHttpServer(std::shared_ptr<ZQLocalFileServer> server)
{
    std::lock_guard lock(m_mutex);
    m_httpServer = std::move(server);
}

void ZQRoboticServer::setCheckObserver(CheckBlock observer)
{
    std::lock_guard lock(m_mutex);
    m_checkObserver = std::move(observer);
}

void ZQRoboticServer::setup()
{
    std::shared_ptr<ZQLocalFileServer> server;
    bool created = false;
    {
        std::lock_guard lock(m_mutex);
        // Only the first call creates the server, so a later setListenAddress or
        // setUsesEphemeralPort does not change it; port 0 lets the system choose the port.
        if (!m_httpServer) {
            m_httpServer = std::make_shared<ZQLocalFileServer>(m_documents);
            m_httpServer->setInterface(m_listenAddress);
            if (m_ephemeral)
                m_httpServer->setPort(0);
            created = true;
        }
        server = m_httpServer;
    }
    // created is true only on the call that made the server, so repeated setup calls never start a
    // second check loop.
    if (created)
        checkRecursively();
    if (server->isRunning()) {
        LOG_INFO("file server 已开启 不重新开启");
        return;
    }
    // A failed start is only logged; the self-check retries the start only after a refused
    // connection.
    auto started = server->start();
    if (started)
        LOG_INFO("_httpServer listeningPort : {}", server->listeningPort());
    else
        LOG_ERROR("httpserver start error: {}", started.error().reason);
}

void ZQRoboticServer::checkRecursively()
{
    // The weak reference lets pending checks end quietly once the server object is gone.
    std::weak_ptr<ZQRoboticServer> weak = weak_from_this();
    // The interval runs on the application's clock; the check itself goes to the global queue.
    m_mainLoop.postAfter(m_autoCheckInterval, [weak] {
        host::DispatchQueue::global().async([weak] {
            auto self = weak.lock();
            if (!self)
                return;
            self->checkComplete([weak](const std::optional<host::Error>& error) {
                if (auto strong = weak.lock())
                    strong->handleCheck(error);
            });
        });
    });
}

std::string ZQRoboticServer::checkURL() const
{
    auto server = httpServer();
    std::string address = server ? server->interfaceAddress() : std::string("127.0.0.1");
    if (address == "0.0.0.0" || address.empty())
        address = "127.0.0.1";
    std::uint16_t port = server ? server->port() : ZQLocalFileServer::kPort;
    return fmt::format("http://{}:{}/{}", address, port, "fakeFileName");
}

void ZQRoboticServer::checkComplete(CheckBlock block)
{
    host::net::HttpRequest request("GET", checkURL());
    request.timeout = host::Seconds(5.0);
    request.headers.set("Cache-Control", "no-cache");
    host::net::HttpClient::shared().send(std::move(request), m_queue, [block](const host::net::HttpResponse& response) {
        std::optional<host::Error> error;
        // Only a transport error is passed on; an HTTP status such as 404 still leaves error
        // empty.
        if (response.error) {
            LOG_ERROR("check download fail : {}", response.error->description);
            LOG_ERROR("check response = {}", response.statusCode);
            error = response.error->toError();
        }
        if (block)
            block(error);
    });
}

void ZQRoboticServer::handleCheck(const std::optional<host::Error>& error)
{
    if (error) {
        // Only a refused connection triggers the restart; timeouts and other errors are just
        // logged.
        if (error->code == static_cast<int>(host::net::NetErrorCode::CannotConnectToHost)) {
            LOG_ERROR("error.code == -1004");
            if (auto server = httpServer()) {
                server->stop();
                auto started = server->start();
                if (!started)
                    LOG_ERROR("check httpserver start error: {}", started.error().reason);
            }
        }
        LOG_ERROR("check api error = {}", error->reason);
    }
    // The next check is scheduled before the observer hears of this one: whoever it tells may move
    // the clock on at once and expects that check to come.
    checkRecursively();
    // The observer is copied under the lock and called outside it, so it may call setCheckObserver
    // itself without deadlocking.
    CheckBlock observer;
    {
        std::lock_guard lock(m_mutex);
        observer = m_checkObserver;
    }
    if (observer)
        observer(error);
}
