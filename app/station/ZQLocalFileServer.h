#pragma once
// The HTTP server behind the robotic file server: port 10125, every request answered by
// ZQHttpConnection over the documents folder. The server listens on 127.0.0.1 unless told
// otherwise (the simulated phone's traffic stays on this machine) and announces nothing.
#include "app/station/ZQHttpConnection.h"
#include "host/foundation/ErrorOr.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

namespace host::net {
class HttpServer;
}

class ZQLocalFileServer {
public:
    static constexpr std::uint16_t kPort = 10125;
    static constexpr const char* kServiceType = "_http._tcp.";

    explicit ZQLocalFileServer(std::filesystem::path documentsDirectory);
    ~ZQLocalFileServer();
    ZQLocalFileServer(const ZQLocalFileServer&) = delete;
    ZQLocalFileServer& operator=(const ZQLocalFileServer&) = delete;

    const std::string& type() const { return m_type; }
    void setType(std::string type) { m_type = std::move(type); }
    std::uint16_t port() const { return m_port; }
    // 0: an ephemeral port, kept for every later start once bound.
    void setPort(std::uint16_t port) { m_port = port; }
    const std::string& interfaceAddress() const { return m_address; }
    void setInterface(std::string address) { m_address = std::move(address); }

    host::ErrorOr<void> start();
    void stop();
    bool isRunning() const;
    std::uint16_t listeningPort() const;

    const ZQHttpConnection& connection() const { return m_connection; }

private:
    std::string m_type = kServiceType;
    std::atomic<std::uint16_t> m_port{kPort};
    std::string m_address = "127.0.0.1";
    ZQHttpConnection m_connection;
    mutable std::mutex m_mutex;
    std::unique_ptr<host::net::HttpServer> m_server;
};
