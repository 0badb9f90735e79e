#include "app/station/ZQHttpConnection.h"

#include "app/station/ZQFileManager.h"
#include "host/foundation/Log.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Opens the names from first to last one below the other, starting in dir (which it closes), and
// follows none of them if it is a link: folders on the way, a file at the end. -1 with errno set.
int openNamesBelow(int dir, std::filesystem::path::iterator first, std::filesystem::path::iterator last)
{
    while (first != last) {
        const auto name = *first;
        const bool file = ++first == last;
        if (name.empty() || name == "." || name == "..") {
            ::close(dir);
            errno = ESTALE;
            return -1;
        }
        // O_NONBLOCK: a pipe put in the file's place must not hold the server's thread.
        int flags = file ? (O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK)
                         : (O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        int next = ::openat(dir, name.c_str(), flags);
        int err = errno;
        ::close(dir);
        errno = err;
        if (next < 0 || file)
            return next;
        dir = next;
    }
    ::close(dir);
    errno = ENOENT;
    return -1;
}

} // namespace

ZQHttpConnection::ZQHttpConnection(std::filesystem::path documentsDirectory) : m_documents(std::move(documentsDirectory)) {}

std::optional<std::filesystem::path> ZQHttpConnection::requestedPath(std::string_view path)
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
    return relative;
}

std::optional<std::filesystem::path> ZQHttpConnection::servedFile(std::string_view path) const
{
    auto relative = requestedPath(path);
    if (!relative)
        return std::nullopt;
    std::error_code ec;
    auto root = std::filesystem::canonical(m_documents / std::string(ZQFileManager::kFolderName), ec);
    if (ec)
        return std::nullopt;
    auto real = std::filesystem::canonical(m_documents / *relative, ec);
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

int ZQHttpConnection::openServedFile(const std::filesystem::path& realPath) const
{
    std::error_code ec;
    auto root = std::filesystem::canonical(m_documents / std::string(ZQFileManager::kFolderName), ec);
    if (ec) {
        errno = ENOENT;
        return -1;
    }
    struct stat checked {};
    if (::stat(realPath.c_str(), &checked) != 0)
        return -1;
    if (!S_ISREG(checked.st_mode)) {
        errno = ESTALE;
        return -1;
    }
    auto relative = realPath.lexically_relative(root);
    int dir = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir < 0)
        return -1;
    int fd = openNamesBelow(dir, relative.begin(), relative.end());
    if (fd < 0)
        return -1;
    struct stat opened {};
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) || opened.st_dev != checked.st_dev ||
        opened.st_ino != checked.st_ino) {
        ::close(fd);
        errno = ESTALE;
        return -1;
    }
    // Reads from a regular file do not block; the flag only guarded the open.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

int ZQHttpConnection::openWithoutLinks(const std::filesystem::path& relative) const
{
    auto part = relative.begin();
    if (part == relative.end())
        return -1;
    // The folder itself is reached as the slower check reaches it (links above it followed);
    // everything below it is opened one name at a time, none of them a link.
    int dir = ::open((m_documents / *part).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return -1;
    int fd = openNamesBelow(dir, ++part, relative.end());
    if (fd < 0)
        return -1;
    struct stat opened {};
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
        ::close(fd);
        return -1;
    }
    // Reads from a regular file do not block; the flag only guarded the open (and no other
    // status flag was asked for).
    ::fcntl(fd, F_SETFL, 0);
    return fd;
}

std::optional<host::net::HttpServerResponse> ZQHttpConnection::httpResponseForMethod(std::string_view method,
                                                                                     std::string_view path) const
{
    LOG_INFO("method = {} path = {}", method, path);
    host::net::HttpServerResponse response;
    response.status = 200;
    // Most requests name a file that the application saved itself, with no link on the way: opened
    // that way, it is under the folder and checked by construction, with a handful of calls. Only
    // when something on the way is not a plain folder or file does the request take the longer
    // path, which resolves links and then makes sure the opened file is the one checked.
    if (auto relative = requestedPath(path)) {
        if (int fd = openWithoutLinks(*relative); fd >= 0) {
            auto file = m_documents / *relative;
            LOG_INFO("filePath = {}", file.string());
            response.setOpenFile(fd, contentTypeForPath(file));
            return response;
        }
    }
    auto file = servedFile(path);
    if (!file)
        return std::nullopt;
    LOG_INFO("filePath = {}", file->string());
    int fd = openServedFile(*file);
    if (fd < 0) {
        // Swapped for a link or another file since the check: not the file that was asked for.
        if (errno == ELOOP || errno == ESTALE || errno == ENOENT || errno == ENOTDIR)
            return std::nullopt;
        LOG_ERROR("Failed to fetch file");
        response.setContent({}, contentTypeForPath(*file));
        return response;
    }
    // Sent from this descriptor, piece by piece: a video is never read into memory whole.
    response.setOpenFile(fd, contentTypeForPath(*file));
    return response;
}
