/*
 * Downloads a URL into the app's caches directory, handling the reply on a global queue.
 * download() sends a GET with a time limit and a size limit. Its completion names the file through
 * suggestedFilename(), from Content-Disposition or the final URL, and writes the body to a file it
 * creates itself. Every failure is only logged; nothing reports back to the caller.
 */
#include "app/request/ZQDownloader.h"

#include "host/foundation/AppEnvironment.h"
#include "host/foundation/DispatchQueue.h"
#include "host/foundation/Log.h"
#include "host/net/HttpClient.h"
#include "host/net/Url.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>

namespace {

std::string safeFileName(std::string name)
{
    // Keeps only the last path component, so "../../etc/x" becomes "x" and a name cannot leave the
    // caches directory.
    auto slash = name.find_last_of("/\\");
    if (slash != std::string::npos)
        name = name.substr(slash + 1);
    std::string out;
    for (char c : name)
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f)
            out += c;
    // An empty name, or one that names a directory, falls back to "download".
    if (out.empty() || out == "." || out == "..")
        return "download";
    return out;
}

std::string describe(const host::net::HttpResponse& response)
{
    return "<HTTPResponse " + std::to_string(response.statusCode) + " " + response.effectiveUrl + ">";
}

} // namespace

std::string ZQDownloader::suggestedFilename(const std::string& url, std::optional<std::string_view> contentDisposition)
{
    if (contentDisposition) {
        static const std::regex quoted(R"re(filename\s*=\s*"([^"]*)")re", std::regex::icase);
        static const std::regex bare(R"re(filename\s*=\s*([^;\s]+))re", std::regex::icase);
        std::string text(*contentDisposition);
        std::smatch match;
        // The quoted form is tried first: 'attachment; filename="a b.pdf"' gives "a b.pdf", and
        // 'filename=report.csv; size=1' gives "report.csv" through the bare pattern.
        if (std::regex_search(text, match, quoted) || std::regex_search(text, match, bare))
            return safeFileName(match[1].str());
    }
    if (auto parsed = host::net::Url::parse(url)) {
        auto path = parsed->path();
        // Trailing slashes are dropped so ".../files/" gives "files"; a root path ends up empty
        // and becomes "download".
        while (!path.empty() && path.back() == '/')
            path.pop_back();
        // If percent-decoding fails, the raw path is used.
        return safeFileName(host::net::percentDecode(path).value_or(path));
    }
    return "download";
}

void ZQDownloader::download(const std::string& url)
{
    LOG_INFO("download: {}", url);
    host::net::HttpRequest request("GET", url);
    request.timeout = host::Seconds(kTimeoutSeconds);
    request.maxResponseBytes = kMaxFileBytes;
    request.headers.set("Cache-Control", "no-cache");
    auto caches = host::AppEnvironment::current().container().caches();
    host::net::HttpClient::shared().send(std::move(request), host::DispatchQueue::global(),
                                         [url, caches](const host::net::HttpResponse& response) {
        LOG_INFO("response = {}", describe(response));
        if (response.error) {
            LOG_INFO("download fail : {}", response.error->description);
            return;
        }
        // The effective URL, when the response has one, names the file in place of the requested
        // URL.
        auto name = suggestedFilename(response.effectiveUrl.empty() ? url : response.effectiveUrl,
                                      response.headers.get("Content-Disposition"));
        std::error_code error;
        std::filesystem::create_directories(caches, error);
        auto destination = caches / name;
        // Created exclusively: an existing file of that name stays as it is.
        int fd = ::open(destination.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        // Because of O_EXCL, an existing file of the same name makes open fail (EEXIST), and this
        // download is discarded.
        if (fd < 0) {
            LOG_INFO("moveError : {}", std::strerror(errno));
            return;
        }
        const char* data = response.body.data();
        std::size_t left = response.body.size();
        bool ok = true;
        // write may take fewer bytes than asked, so the loop advances until everything is written.
        // EINTR retries; any other error, or a write of zero bytes, stops the loop.
        while (left > 0) {
            auto written = ::write(fd, data, left);
            if (written <= 0) {
                if (written < 0 && errno == EINTR)
                    continue;
                ok = false;
                break;
            }
            data += written;
            left -= static_cast<std::size_t>(written);
        }
        ::close(fd);
        if (!ok) {
            LOG_INFO("moveError : {}", std::strerror(errno));
            // The partial file is removed so that a later download can create the same name again.
            std::filesystem::remove(destination, error);
            return;
        }
        // If file_size fails, it returns the largest uintmax_t, which is logged as -1.
        auto size = std::filesystem::file_size(destination, error);
        LOG_INFO("download success : {} {}", name, static_cast<long>(size));
    });
}
