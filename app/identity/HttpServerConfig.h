#pragma once
// Reads the phone's serial number and IMEI without the operator typing them: a profile of the
// platform's profile service asks the phone for its UDID, IMEI and serial number; the application
// serves it from a small HTTP server on 127.0.0.1 and opens its address. The phone posts the signed
// answer to "/retrieve.html", which answers with a permanent redirect to
// "mireldaVeltra://serial:<serial>imei:<imei>"; the platform then opens the application with that
// address (AppDelegate::handleOpenURL), which takes it only while an exchange started here is pending.
// The server stops whenever the application returns to the foreground. Main thread, except the
// route, which runs on the server's own threads and touches nothing shared.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace host::net {
class HttpServer;
struct HttpServerRequest;
struct HttpServerResponse;
}

inline constexpr std::string_view kProfileRedirectFormat = "mireldaVeltra://serial:{}imei:{}";

class HttpServerConfig {
public:
    HttpServerConfig();
    ~HttpServerConfig();

    static HttpServerConfig& defaultHttpServerConfig();

    // Stops an earlier server, starts a new one with the route, writes the profile "<name>.mobileconfig"
    // and opens its address. NO (with "请联系客服" for 2 s, nothing opened) when the server cannot
    // start or the profile cannot be written.
    bool startHttpServerWithConfigName(const std::string& name);
    // Stops accepting connections, lets the open ones finish, and drops the server.
    void stopHttpServer();
    void setupRoutes();
    bool saveMBConifgModelToFile(const std::filesystem::path& path);
    nlohmann::json toDictionary();

    // The served folder, tmp/XMMBConfWeb of the container (made on first use).
    const std::filesystem::path& webConfigFolderPath();
    bool httpServerIsRunning() const { return m_running; }
    std::uint16_t port() const;

    // Whether an exchange started by this process still waits for its address; taking it ends it, so
    // only the first address after a start is accepted.
    bool isExchangePending() const { return m_exchangePending; }
    bool takePendingExchange();

    // From the first "<dict>" to the end of the first "</dict>" after it; nothing when either is missing.
    static std::optional<std::string> getAvailableInfoWith(std::string_view text);
    // The "Location" of the answer to a posted body: the serial number and the IMEI of its property list,
    // spaces removed; a value that is not only letters and digits counts as absent.
    static std::string redirectLocationForBody(std::string_view body);
    // Key and value texts of the property list's dictionary, each key paired with the element after
    // it; values that are not "string" elements make no entry.
    static std::vector<std::pair<std::string, std::string>> stringEntries(std::string_view plistDict);

private:
    void serveFile(const host::net::HttpServerRequest& request, host::net::HttpServerResponse& response) const;

    std::unique_ptr<host::net::HttpServer> m_httpServer;
    std::filesystem::path m_webConfigFolderPath;
    bool m_running = false;
    bool m_exchangePending = false;
};
