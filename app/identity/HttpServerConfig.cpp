/*
 * Runs a short profile exchange on the loopback address. startHttpServerWithConfigName starts a
 * server on a free port and writes a profile asking the phone to post its UDID, IMEI and serial
 * back to /retrieve.html on that port. It then opens the profile's address. serveFile answers file
 * requests from one temporary folder. The posted body passes through getAvailableInfoWith,
 * stringEntries and identityValue, and the reply is a 301 to kProfileRedirectFormat filled with
 * the serial and IMEI. takePendingExchange tells the caller, once, that an exchange was started.
 */
#include "app/identity/HttpServerConfig.h"

#include "app/core/Util.h"
#include "app/request/VeltraLogMask.h"
#include "app/sharedui/HUDCategory.h"
#include "app/station/ZQDataCategory.h"
#include "host/device/Handset.h"
#include "host/foundation/AppEnvironment.h"
#include "host/foundation/Bundle.h"
#include "host/foundation/Log.h"
#include "host/net/HttpServer.h"

#include <fmt/format.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <cctype>
#include <limits>

namespace {

// A posted answer is a small signed property list; anything larger is refused unread.
constexpr std::size_t kMaxBodyBytes = 1024 * 1024;

// Strips only space, tab, newline and carriage return from both ends, so " A1\n" becomes "A1"
// while other whitespace stays.
std::string trimmed(std::string_view text)
{
    auto isSpace = [](unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!text.empty() && isSpace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && isSpace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    return std::string(text);
}

std::string elementText(xmlNode* node)
{
    // xmlNodeGetContent returns an allocated copy that the unique_ptr frees with xmlFree; null
    // content gives an empty string.
    std::unique_ptr<xmlChar, void (*)(void*)> content(xmlNodeGetContent(node), xmlFree);
    return content ? trimmed(reinterpret_cast<const char*>(content.get())) : std::string();
}

// A value as the redirect carries it: without spaces, letters and digits only (so that it can
// neither add a header line nor pose as another part of the address); "" otherwise.
std::string identityValue(const std::vector<std::pair<std::string, std::string>>& entries, std::string_view key)
{
    for (const auto& [name, value] : entries) {
        if (name != key)
            continue;
        std::string out = value;
        // Only the first entry with the key counts. Spaces are removed before checking, so "AB 12"
        // yields "AB12", while "AB-12" yields an empty string.
        std::erase(out, ' ');
        const bool clean =
            std::all_of(out.begin(), out.end(), [](unsigned char c) { return c < 0x80 && std::isalnum(c); });
        if (!clean) {
            LOG_WARN("描述文件回传的{}含有非法字符，已置空：{}", key, VeltraLogMask::maskValue(out));
            return "";
        }
        return out;
    }
    return "";
}

} // namespace

HttpServerConfig::HttpServerConfig() = default;

// Stops the server before the members go, since its fallback handler captures this.
HttpServerConfig::~HttpServerConfig() { stopHttpServer(); }

HttpServerConfig& HttpServerConfig::defaultHttpServerConfig()
{
    return host::AppEnvironment::current().singleton<HttpServerConfig>();
}

const std::filesystem::path& HttpServerConfig::webConfigFolderPath()
{
    // Created once and cached. A creation error is not reported, and the path is kept either way.
    if (m_webConfigFolderPath.empty()) {
        m_webConfigFolderPath = host::AppEnvironment::current().container().tmp() / "XMMBConfWeb";
        std::error_code ec;
        std::filesystem::create_directories(m_webConfigFolderPath, ec);
    }
    return m_webConfigFolderPath;
}

std::uint16_t HttpServerConfig::port() const { return m_httpServer ? m_httpServer->port() : 0; }

bool HttpServerConfig::takePendingExchange()
{
    // Read-and-clear: after one true, later calls return false until the next profile is written.
    const bool pending = m_exchangePending;
    m_exchangePending = false;
    return pending;
}

void HttpServerConfig::stopHttpServer()
{
    m_running = false;
    if (m_httpServer) {
        m_httpServer->stop();
        m_httpServer.reset();
    }
}

void HttpServerConfig::setupRoutes()
{
    if (!m_httpServer) {
        host::net::HttpServer::Options options;
        options.threads = 4;
        // One request per connection: nothing stays open for the stop on return to the foreground to wait for.
        options.maxRequestsPerConnection = 1;
        options.keepAliveSeconds = 0;
        options.maxBodyBytes = kMaxBodyBytes;
        options.name = "profile-server";
        m_httpServer = std::make_unique<host::net::HttpServer>(host::net::HttpServerEngine::General, options);
        // serveFile is const and reads m_webConfigFolderPath directly, so the path must be filled
        // in before any request arrives.
        webConfigFolderPath();
        m_httpServer->setFallbackHandler([this](const host::net::HttpServerRequest& request,
                                                host::net::HttpServerResponse& response) { serveFile(request, response); });
    }
    // The path is a pattern with the dot escaped, so only a POST to /retrieve.html matches.
    m_httpServer->route("POST", "/retrieve\\.html", [](const host::net::HttpServerRequest& request,
                                                        host::net::HttpServerResponse& response) {
        response.status = 301;
        response.headers.set("Location", redirectLocationForBody(request.body));
    });
}

void HttpServerConfig::serveFile(const host::net::HttpServerRequest& request, host::net::HttpServerResponse& response) const
{
    // Only regular files inside the folder: no listing, no ".." and no link that leads out of it.
    response.status = 404;
    if (request.method != "GET" && request.method != "HEAD")
        return;
    std::string_view path = request.path;
    if (path.empty() || path.front() != '/')
        return;
    path.remove_prefix(1);
    // "/a/../b.mobileconfig" normalizes to "b.mobileconfig", while "/../x" stays "../x" and is
    // refused on the next line.
    const std::filesystem::path relative = std::filesystem::path(std::string(path)).lexically_normal();
    if (relative.empty() || relative.is_absolute() || *relative.begin() == "..")
        return;
    std::error_code ec;
    // Both sides are made canonical, so links are resolved before the containment test.
    const auto root = std::filesystem::canonical(m_webConfigFolderPath, ec);
    if (ec)
        return;
    const auto real = std::filesystem::canonical(root / relative, ec);
    if (ec || !std::filesystem::is_regular_file(real, ec))
        return;
    // Every component of root must prefix real. A link inside the folder that resolves into a
    // sibling folder differs at root's last component, so the request gets 404.
    auto [rootEnd, realAt] = std::mismatch(root.begin(), root.end(), real.begin(), real.end());
    if (rootEnd != root.end())
        return;
    response.status = 200;
    response.file = real;
}

nlohmann::json HttpServerConfig::toDictionary()
{
    // The URL uses port(), so this must run after the server starts. Each call also makes a new
    // PayloadUUID.
    return nlohmann::json{
        {"PayloadContent",
         {{"URL", fmt::format("http://127.0.0.1:{}/retrieve.html", port())},
          {"DeviceAttributes", nlohmann::json::array({"UDID", "IMEI", "SERIAL"})}}},
        {"PayloadOrganization", "Veltra"},
        {"PayloadDisplayName", "查询设备UDID"},
        {"PayloadVersion", 1},
        {"PayloadUUID", Util::generateRandomGUID()},
        {"PayloadIdentifier", "127.0.0.1"},
        {"PayloadDescription", "本文件仅用来获取设备ID"},
        {"PayloadType", "Profile Service"},
    };
}

bool HttpServerConfig::saveMBConifgModelToFile(const std::filesystem::path& path)
{
    return host::Bundle::writePlist(path, toDictionary());
}

bool HttpServerConfig::startHttpServerWithConfigName(const std::string& name)
{
    stopHttpServer();
    setupRoutes();
    // On 127.0.0.1, where the profile says the answer goes; nothing is announced on the network.
    auto started = m_httpServer->start("127.0.0.1", 0);
    if (!started) {
        // A profile naming a server that is not there would send the phone nowhere: say so instead.
        LOG_ERROR("描述文件服务启动失败：{}", started.error().reason);
        stopHttpServer();
        HUDCategory::showErrorWithStatus("请联系客服", 2);
        return false;
    }
    m_running = true;
    // For the name "abc" the file is abc.mobileconfig, which the phone fetches through serveFile.
    const std::string fileName = name + ".mobileconfig";
    const auto path = webConfigFolderPath() / fileName;
    if (!saveMBConifgModelToFile(path)) {
        HUDCategory::showErrorWithStatus("请联系客服", 2);
        return false;
    }
    // Set only once the profile file exists, and before the phone is sent to it.
    m_exchangePending = true;
    host::device::Handset::current().openURL(fmt::format("http://localhost:{}/{}", port(), fileName));
    return true;
}

std::optional<std::string> HttpServerConfig::getAvailableInfoWith(std::string_view text)
{
    constexpr std::string_view open = "<dict>";
    constexpr std::string_view close = "</dict>";
    // Returns the text from the first <dict> through the first </dict> after it, tags included. If
    // either tag is missing, the result is nullopt.
    const auto start = text.find(open);
    if (start == std::string_view::npos)
        return std::nullopt;
    const auto end = text.find(close, start);
    if (end == std::string_view::npos)
        return std::nullopt;
    return std::string(text.substr(start, end + close.size() - start));
}

std::vector<std::pair<std::string, std::string>> HttpServerConfig::stringEntries(std::string_view plistDict)
{
    std::vector<std::pair<std::string, std::string>> entries;
    // xmlReadMemory takes an int length, so larger input is refused rather than cast down; empty
    // input gives no entries.
    if (plistDict.empty() || plistDict.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        return entries;
    // Outside input: no DTD is loaded, no entity expanded, nothing fetched.
    std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> doc(
        xmlReadMemory(plistDict.data(), static_cast<int>(plistDict.size()), nullptr, "UTF-8",
                      XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING),
        &xmlFreeDoc);
    if (!doc)
        return entries;
    xmlNode* dict = xmlDocGetRootElement(doc.get());
    if (!dict || std::string_view(reinterpret_cast<const char*>(dict->name)) != "dict")
        return entries;
    std::vector<xmlNode*> elements;
    // Only element nodes count, so whitespace text between tags does not break key and value
    // adjacency.
    for (xmlNode* node = dict->children; node; node = node->next)
        if (node->type == XML_ELEMENT_NODE)
            elements.push_back(node);
    // Pairs a key with the element right after it. For
    // <key>IMEI</key><string>1</string><key>N</key><integer>2</integer> only IMEI is kept, because
    // an integer follows the second key.
    for (std::size_t i = 0; i + 1 < elements.size(); ++i) {
        if (std::string_view(reinterpret_cast<const char*>(elements[i]->name)) != "key")
            continue;
        xmlNode* value = elements[i + 1];
        if (std::string_view(reinterpret_cast<const char*>(value->name)) != "string")
            continue;
        std::string key = elementText(elements[i]);
        std::string text = elementText(value);
        // Pairs whose key or value is empty after trimming are dropped, but their elements are
        // still consumed.
        if (!key.empty() && !text.empty())
            entries.emplace_back(std::move(key), std::move(text));
        ++i;
    }
    return entries;
}

std::string HttpServerConfig::redirectLocationForBody(std::string_view body)
{
    const std::string text = zq_utf8String(body);
    std::vector<std::pair<std::string, std::string>> entries;
    if (auto dict = getAvailableInfoWith(text))
        entries = stringEntries(*dict);
    // SERIAL, then IMEI, fill the format; a missing or refused value leaves its place empty.
    return fmt::format(kProfileRedirectFormat, identityValue(entries, "SERIAL"), identityValue(entries, "IMEI"));
}
