/*
 * Implements the static file operations with std::filesystem, plus raw POSIX calls where
 * durability or atomicity matter. Every result goes through report(), which stores the code when
 * the caller passed a pointer and returns true only when there is no error. Writes go to a hidden
 * temporary sibling, which is fsynced, renamed over the target, and followed by a sync of its
 * directory. Moves try a rename that refuses to replace the destination, and across file systems
 * they fall back to copy then remove.
 */
#include "host/foundation/FileManager.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace host {

namespace fs = std::filesystem;

namespace {

bool report(std::error_code* out, std::error_code ec)
{
    if (out)
        *out = ec;
    return !ec;
}

// Must run straight after the failing system call, before anything else can overwrite errno.
std::error_code lastError() { return std::error_code(errno, std::generic_category()); }

bool writeAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

// The rename is durable only once the directory entry itself is on disk.
void syncDirectory(const fs::path& dir)
{
    // Failures here are ignored: the rename has already happened, so only its durability is at
    // stake.
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

bool readAll(const fs::path& path, std::string& out, std::error_code& ec)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        ec = lastError();
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) == 0) {
        if (S_ISDIR(st.st_mode)) {
            ::close(fd);
            ec = std::make_error_code(std::errc::is_a_directory);
            return false;
        }
        if (st.st_size > 0)
            out.reserve(static_cast<std::size_t>(st.st_size));
    }
    // Read to the end rather than trust the size: the file may grow while being read.
    char buffer[64 * 1024];
    while (true) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            ec = lastError();
            ::close(fd);
            return false;
        }
        if (got == 0)
            break;
        out.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    ec.clear();
    return true;
}

// symlink_status looks at the link itself, so a dangling link counts as present here although
// fileExists says no.
bool existsNoFollow(const fs::path& path)
{
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

} // namespace

bool FileManager::fileExists(const Path& path)
{
    std::error_code ec;
    return fs::exists(path, ec);
}

bool FileManager::isDirectory(const Path& path)
{
    std::error_code ec;
    return fs::is_directory(path, ec);
}

bool FileManager::createDirectory(const Path& path, std::error_code* error)
{
    std::error_code ec;
    fs::create_directories(path, ec);
    // A path that ends up as something other than a directory becomes not_a_directory; an error
    // from is_directory itself is kept instead.
    if (!ec && !fs::is_directory(path, ec) && !ec)
        ec = std::make_error_code(std::errc::not_a_directory);
    return report(error, ec);
}

std::vector<std::string> FileManager::contentsOfDirectory(const Path& path, std::error_code* error)
{
    std::vector<std::string> names;
    std::error_code ec;
    fs::directory_iterator it(path, ec);
    // increment(ec) puts an iteration error into ec instead of throwing.
    for (; !ec && it != fs::directory_iterator(); it.increment(ec))
        names.push_back(it->path().filename().string());
    // A partial listing is never returned: on any error the result is empty.
    if (ec)
        names.clear();
    std::sort(names.begin(), names.end());
    report(error, ec);
    return names;
}

bool FileManager::writeAtomically(const Path& path, std::string_view data, std::error_code* error)
{
    if (path.filename().empty())
        return report(error, std::make_error_code(std::errc::invalid_argument));
    // A bare name such as "cfg.json" has no parent, so the temporary file goes in "."; staying in
    // the target's directory keeps the rename on one file system.
    const fs::path dir = path.parent_path().empty() ? fs::path(".") : path.parent_path();

    mode_t mode = 0644;
    struct stat existing {};
    if (::stat(path.c_str(), &existing) == 0) {
        if (S_ISDIR(existing.st_mode))
            return report(error, std::make_error_code(std::errc::is_a_directory));
        // The replacement keeps all 07777 bits of the old file; a new file gets 0644 instead of
        // the 0600 that mkostemp creates with.
        mode = existing.st_mode & 07777;
    }

    // mkostemp replaces the six X's in place, e.g. "/data/cfg.json" gives
    // "/data/.cfg.json.tmp-Ab12Cd".
    std::string tempName = (dir / ("." + path.filename().string() + ".tmp-XXXXXX")).string();
    const int fd = ::mkostemp(tempName.data(), O_CLOEXEC);
    if (fd < 0)
        return report(error, lastError());

    std::error_code ec;
    // Short-circuit order: chmod and fsync run only after every byte is written, and fsync comes
    // before the rename so the name never points at unflushed data.
    if (!writeAll(fd, data.data(), data.size()) || ::fchmod(fd, mode) != 0 || ::fsync(fd) != 0)
        ec = lastError();
    if (::close(fd) != 0 && !ec)
        ec = lastError();
    // Any earlier error skips the rename; the temporary file is then unlinked.
    if (!ec && ::rename(tempName.c_str(), path.c_str()) != 0)
        ec = lastError();
    if (ec) {
        ::unlink(tempName.c_str());
        return report(error, ec);
    }
    syncDirectory(dir);
    return report(error, {});
}

std::optional<std::vector<std::uint8_t>> FileManager::readData(const Path& path, std::error_code* error)
{
    auto bytes = readString(path, error);
    if (!bytes)
        return std::nullopt;
    return std::vector<std::uint8_t>(bytes->begin(), bytes->end());
}

std::optional<std::string> FileManager::readString(const Path& path, std::error_code* error)
{
    std::string bytes;
    std::error_code ec;
    if (!readAll(path, bytes, ec)) {
        report(error, ec);
        return std::nullopt;
    }
    report(error, {});
    return bytes;
}

bool FileManager::removeItem(const Path& path, std::error_code* error)
{
    // The explicit check is needed because remove_all reports no error when nothing is there.
    if (!existsNoFollow(path))
        return report(error, std::make_error_code(std::errc::no_such_file_or_directory));
    std::error_code ec;
    fs::remove_all(path, ec);
    return report(error, ec);
}

bool FileManager::moveItem(const Path& from, const Path& to, std::error_code* error)
{
    if (!existsNoFollow(from))
        return report(error, std::make_error_code(std::errc::no_such_file_or_directory));
    // RENAME_NOREPLACE refuses an existing destination without the race of a separate check.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return report(error, {});
    std::error_code ec = lastError();
    // These errors mean the no-replace flag is unsupported; this fallback checks, then renames,
    // with a window between the two.
    if (ec == std::errc::invalid_argument || ec == std::errc::function_not_supported) {
        // File systems without RENAME_NOREPLACE.
        if (existsNoFollow(to))
            return report(error, std::make_error_code(std::errc::file_exists));
        if (::rename(from.c_str(), to.c_str()) == 0)
            return report(error, {});
        ec = lastError();
    }
    // Only a cross-device error leads to copy-then-remove; every other error is returned as is.
    if (ec != std::errc::cross_device_link)
        return report(error, ec);
    if (!copyItem(from, to, &ec))
        return report(error, ec);
    // When the source cannot be removed (or only in part) the whole copy stays at the destination:
    // reporting the error beats losing the files that did go.
    removeItem(from, &ec);
    return report(error, ec);
}

bool FileManager::copyItem(const Path& from, const Path& to, std::error_code* error)
{
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(from, ec);
    if (ec || !fs::exists(status))
        return report(error, ec ? ec : std::make_error_code(std::errc::no_such_file_or_directory));
    if (existsNoFollow(to))
        return report(error, std::make_error_code(std::errc::file_exists));
    // Links are copied as links, never followed, also inside directory trees through
    // copy_symlinks.
    if (fs::is_symlink(status))
        fs::copy_symlink(from, to, ec);
    else if (fs::is_directory(status))
        fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
    else
        fs::copy_file(from, to, fs::copy_options::none, ec);
    if (ec) {
        // A half-made copy would pass for a whole one.
        std::error_code ignored;
        fs::remove_all(to, ignored);
    }
    return report(error, ec);
}

std::optional<std::uint64_t> FileManager::fileSize(const Path& path, std::error_code* error)
{
    std::error_code ec;
    const auto size = fs::file_size(path, ec);
    if (ec) {
        report(error, ec);
        return std::nullopt;
    }
    report(error, {});
    return static_cast<std::uint64_t>(size);
}

std::optional<std::chrono::system_clock::time_point> FileManager::modificationDate(const Path& path,
    std::error_code* error)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        report(error, lastError());
        return std::nullopt;
    }
    report(error, {});
    // duration_cast truncates whenever system_clock ticks are coarser than a nanosecond.
    const auto since = std::chrono::seconds(st.st_mtim.tv_sec) + std::chrono::nanoseconds(st.st_mtim.tv_nsec);
    return std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(since));
}

} // namespace host
