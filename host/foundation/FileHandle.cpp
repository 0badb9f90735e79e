/*
 * Wraps one POSIX descriptor, with -1 meaning closed. The factories open an existing file with
 * close-on-exec and return null on failure. On a closed handle, every operation gives 0, false or
 * an empty string, and the destructor closes through closeFile().
 */
#include "host/foundation/FileHandle.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace host {

FileHandle::~FileHandle() { closeFile(); }

std::unique_ptr<FileHandle> FileHandle::forWritingAtPath(const std::filesystem::path& path)
{
    // Without O_CREAT a missing file makes open fail, so the factory returns null.
    int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    return fd < 0 ? nullptr : std::unique_ptr<FileHandle>(new FileHandle(fd));
}

std::unique_ptr<FileHandle> FileHandle::forReadingAtPath(const std::filesystem::path& path)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    return fd < 0 ? nullptr : std::unique_ptr<FileHandle>(new FileHandle(fd));
}

std::uint64_t FileHandle::seekToEndOfFile()
{
    if (m_fd < 0)
        return 0;
    off_t at = ::lseek(m_fd, 0, SEEK_END);
    // A failed lseek is reported as 0, the same as an empty file.
    return at < 0 ? 0 : static_cast<std::uint64_t>(at);
}

bool FileHandle::writeData(std::string_view bytes)
{
    if (m_fd < 0)
        return false;
    while (!bytes.empty()) {
        // A short write leaves the rest in bytes for the next pass; EINTR retries.
        ssize_t n = ::write(m_fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

bool FileHandle::synchronizeFile() { return m_fd >= 0 && ::fsync(m_fd) == 0; }

std::string FileHandle::readDataToEndOfFile()
{
    std::string out;
    if (m_fd < 0)
        return out;
    char buffer[8192];
    for (;;) {
        ssize_t n = ::read(m_fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        // Zero means end of file; other errors also end the read, keeping the bytes already
        // gathered.
        if (n <= 0)
            break;
        out.append(buffer, static_cast<std::size_t>(n));
    }
    return out;
}

void FileHandle::closeFile()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        // Resetting to -1 makes a later close, including the destructor's, do nothing.
        m_fd = -1;
    }
}

} // namespace host
