#include "app/station/ZQHttpConnection.h"

#include "app/station/ZQFileManager.h"
#include "host/foundation/Log.h"

#include <fcntl.h>
#include <unistd.h>

ZQHttpConnection::ZQHttpConnection(std::filesystem::path documentsDirectory) : m_documents(std::move(documentsDirectory)) {}

std::optional<std::filesystem::path> ZQHttpConnection::servedFile(std::string_view path) const
{
    if (path.empty() || path.front() != '/')
        return std::nullopt;
    std::filesystem::path relative;
    std::size_t segments = 0;
    std::size_t pos = 0;
    while (pos <= path.size()) {
        std::size_t end = path.find('/', pos);
        if (end == std::string_view::npos)
            end = path.size();
        std::string_view segment = path.substr(pos, end - pos);
        pos = end + 1;
        if (segment.empty())
            continue;
        if (segment == "." || segment == ".." || segment.find('\0') != std::string_view::npos ||
            segment.find('\\') != std::string_view::npos)
            return std::nullopt;
        if (segments == 0 && segment != ZQFileManager::kFolderName)
            return std::nullopt;
        relative /= std::string(segment);
        ++segments;
    }
    if (segments < 2)
        return std::nullopt;

    std::error_code ec;
    auto root = std::filesystem::canonical(m_documents / std::string(ZQFileManager::kFolderName), ec);
    if (ec)
        return std::nullopt;
    auto real = std::filesystem::canonical(m_documents / relative, ec);
    if (ec)
        return std::nullopt;
    // Inside the folder after every link is resolved.
    auto [rootEnd, realIt] = std::mismatch(root.begin(), root.end(), real.begin(), real.end());
    if (rootEnd != root.end() || realIt == real.end())
        return std::nullopt;
    if (!std::filesystem::is_regular_file(real, ec))
        return std::nullopt;
    return real;
}

std::string ZQHttpConnection::contentTypeForPath(const std::filesystem::path& path)
{
    std::string ext = path.extension().string();
    for (auto& c : ext)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ext == ".jpg" || ext == ".jpeg")
        return "image/jpeg";
    if (ext == ".png")
        return "image/png";
    if (ext == ".mp4")
        return "video/mp4";
    if (ext == ".mov")
        return "video/quicktime";
    if (ext == ".wav")
        return "audio/wav";
    if (ext == ".txt" || ext == ".log")
        return "text/plain";
    if (ext == ".json")
        return "application/json";
    return "application/octet-stream";
}

std::optional<host::net::HttpServerResponse> ZQHttpConnection::httpResponseForMethod(std::string_view method,
                                                                                     std::string_view path) const
{
    LOG_INFO("method = {} path = {}", method, path);
    auto file = servedFile(path);
    if (!file)
        return std::nullopt;
    LOG_INFO("filePath = {}", file->string());
    host::net::HttpServerResponse response;
    response.status = 200;
    // Sent piece by piece from the file: a video is never read into memory whole.
    int fd = ::open(file->c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        LOG_ERROR("Failed to fetch file");
        response.setContent({}, contentTypeForPath(*file));
        return response;
    }
    ::close(fd);
    response.setFile(*file, contentTypeForPath(*file));
    return response;
}
