#include "app/station/ZQFileManager.h"

#include "app/core/DataManager.h"
#include "app/station/ServerSocketManager.h"
#include "app/station/ZQRoboticServer.h"
#include "host/foundation/AppEnvironment.h"
#include "host/foundation/Log.h"
#include "host/net/HttpClient.h"

#include <fmt/format.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

std::filesystem::path ZQFileManager::roboticFolder()
{
    return host::AppEnvironment::current().container().documents() / std::string(kFolderName);
}

namespace {

// Writes all of data to a new file; false (and nothing left behind) when that fails. EEXIST is
// reported through exists so the caller can pick the next name.
bool writeNewFile(const std::filesystem::path& path, std::string_view data, bool& exists)
{
    exists = false;
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        exists = errno == EEXIST;
        return false;
    }
    const char* p = data.data();
    std::size_t left = data.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ::close(fd);
            ::unlink(path.c_str());
            return false;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    if (::close(fd) != 0) {
        ::unlink(path.c_str());
        return false;
    }
    return true;
}

} // namespace

std::optional<std::string> ZQFileManager::saveFile(std::string_view data, std::string_view fileSuffix,
                                                   std::string_view namePrefix)
{
    const auto plain = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); };
    std::string suffix;
    for (char c : fileSuffix)
        if (plain(c))
            suffix.push_back(c);
    std::string prefix;
    for (char c : namePrefix)
        if (plain(c) || c == '_')
            prefix.push_back(c);
    if (!prefix.empty())
        prefix.push_back('_');
    auto folder = roboticFolder();
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        LOG_ERROR("cannot create {}: {}", folder.string(), ec.message());
        return std::nullopt;
    }
    auto millis = static_cast<std::int64_t>(host::AppEnvironment::current().clock().secondsSince1970() * 1000.0);
    for (int attempt = 0; attempt < 1000; ++attempt, ++millis) {
        std::string name = suffix.empty() ? fmt::format("{}{}", prefix, millis) : fmt::format("{}{}.{}", prefix, millis, suffix);
        bool exists = false;
        if (writeNewFile(folder / name, data, exists)) {
            LOG_INFO("文件保存成功，文件名：{}，大小：{:.2f}MB", name, static_cast<double>(data.size()) / (1024.0 * 1024.0));
            return std::string(kFolderName) + "/" + name;
        }
        if (!exists) {
            LOG_ERROR("cannot write {}: {}", (folder / name).string(), std::strerror(errno));
            return std::nullopt;
        }
    }
    LOG_ERROR("cannot find a free name for a station file in {}", folder.string());
    return std::nullopt;
}

std::string ZQFileManager::stationFileURL(std::string_view relativePath)
{
    // On one of this machine's interfaces the file server is reached where it listens; on 127.0.0.1
    // it stands for the simulated phone, whose Wi-Fi address stations are given.
    auto& files = ZQRoboticServer::sharedServer();
    std::string listen = files.listenAddress();
    if (listen != ServerSocketManager::kDefaultListenAddress)
        return fmt::format("http://{}:{}/{}", listen, files.servingPort(), relativePath);
    std::string address = DataManager::sharedInstance().localWiFiIPAddress();
    // The simulated phone's address is no address of this machine: the phone's own requests to it
    // (a screen checking that its file can be fetched) reach the file server on loopback.
    if (address != "error")
        host::net::HttpClient::shared().mapAddress(address, kStationFilePort, listen, files.servingPort());
    return fmt::format("http://{}:{}/{}", address, kStationFilePort, relativePath);
}
