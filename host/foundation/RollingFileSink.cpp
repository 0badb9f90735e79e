/*
 * Writes spdlog lines into one log file at a time and rolls to a new file when the current one
 * passes its size or age limit. Each line goes through sink_it_, which checks the age, opens a
 * file with openIfNeeded and writes it through stdio. Lines are flushed at once or later by the
 * flusher thread, always under the base sink's mutex_. The first file of a sink may continue the
 * directory's newest file, but every later file is created fresh. After a file is opened,
 * deleteFilesBeyondLimit trims the directory to maxFileCount using the order that logFiles gives.
 */
#include "host/foundation/RollingFileSink.h"

#include "host/foundation/AppEnvironment.h"
#include "host/foundation/DateFormat.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace host {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kDatePattern = "yyyy-MM-dd--HH-mm-ss-SSS";
constexpr std::size_t kDateLength = 24; // the pattern's output length
constexpr std::string_view kExtension = ".log";

struct ParsedName {
    Clock::WallTime time;
    int attempt = 1;
};

// "<bundle id> <date>[ <attempt>].log" -> the date and attempt; nothing for other files.
std::optional<ParsedName> parseFileName(std::string_view name, std::string_view bundleId, const DateFormat& format)
{
    // The shortest valid name is the bundle id, a space, the 24-character date and ".log". A
    // 3-character bundle id therefore needs at least 32 characters.
    if (name.size() < bundleId.size() + 1 + kDateLength + kExtension.size())
        return std::nullopt;
    if (name.substr(0, bundleId.size()) != bundleId || name[bundleId.size()] != ' ')
        return std::nullopt;
    if (name.substr(name.size() - kExtension.size()) != kExtension)
        return std::nullopt;
    // rest holds the date followed by an optional " <attempt>" suffix.
    std::string_view rest = name.substr(bundleId.size() + 1, name.size() - bundleId.size() - 1 - kExtension.size());
    ParsedName parsed;
    const auto time = format.parse(rest.substr(0, kDateLength));
    if (!time)
        return std::nullopt;
    parsed.time = *time;
    rest.remove_prefix(kDateLength);
    // The suffix must be one space followed only by digits, with a value of at least 2. A " 1"
    // suffix is rejected because fileNameFor never writes attempt 1, so each accepted name matches
    // what this sink could have produced.
    if (!rest.empty()) {
        if (rest.front() != ' ' || rest.size() < 2)
            return std::nullopt;
        rest.remove_prefix(1);
        auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), parsed.attempt);
        if (ec != std::errc() || end != rest.data() + rest.size() || parsed.attempt < 2)
            return std::nullopt;
    }
    return parsed;
}

// A new DateFormat is built for each call. logFiles builds one and reuses it for the whole
// directory scan.
DateFormat nameDateFormat() { return DateFormat(kDatePattern); }

} // namespace

RollingFileSink::RollingFileSink(Options options) : m_options(std::move(options))
{
    if (!m_options.clock)
        m_options.clock = std::make_shared<SystemClock>();
    if (m_options.bundleId.empty())
        m_options.bundleId = std::string(kDefaultBundleId);
    // The flusher thread is started only for a positive interval. With a zero interval, sink_it_
    // flushes every line itself.
    if (m_options.flushInterval > std::chrono::milliseconds::zero())
        m_flusher = std::thread([this] { runFlusher(); });
}

RollingFileSink::~RollingFileSink()
{
    {
        std::lock_guard lock(m_flusherMutex);
        // m_stopping is set under the flusher's own mutex, and the notify cuts the wait short. The
        // thread is joined before closeFile, so the flusher never touches m_file after it is
        // closed.
        m_stopping = true;
    }
    m_flusherCv.notify_all();
    if (m_flusher.joinable())
        m_flusher.join();
    std::lock_guard lock(mutex_);
    closeFile();
}

void RollingFileSink::runFlusher()
{
    std::unique_lock lock(m_flusherMutex);
    while (!m_stopping) {
        // The wait ends on timeout, on the destructor's notify, or spuriously. Each wake flushes
        // once, so the last flush runs after m_stopping is set and before the loop exits.
        m_flusherCv.wait_for(lock, m_options.flushInterval);
        // The flusher mutex is released before mutex_ is taken, so the two locks are never held
        // together. The destructor can therefore set m_stopping even while this thread waits
        // behind a logging thread.
        lock.unlock();
        {
            std::lock_guard sinkLock(mutex_);
            flushBuffered();
        }
        lock.lock();
    }
}

void RollingFileSink::flushBuffered()
{
    // fflush only hands the stdio buffer to the kernel. flush_ adds fdatasync. The caller must
    // hold mutex_.
    if (m_file && m_dirty)
        std::fflush(m_file);
    m_dirty = false;
}

fs::path RollingFileSink::defaultDirectory(const AppContainer& container) { return container.caches() / "Logs"; }

std::string RollingFileSink::fileNameFor(std::string_view bundleId, Clock::WallTime time, int attempt)
{
    std::string name(bundleId);
    name += ' ';
    name += nameDateFormat().format(time);
    if (attempt > 1)
        name += ' ' + std::to_string(attempt);
    name += kExtension;
    return name;
}

std::vector<RollingFileSink::LogFile> RollingFileSink::logFiles(const fs::path& directory, std::string_view bundleId)
{
    struct Entry {
        LogFile file;
        int attempt;
    };
    std::vector<Entry> entries;
    const DateFormat format = nameDateFormat();
    std::error_code ec;
    // An error on the directory, such as a missing one, ends the scan quietly. The result is then
    // empty or partial.
    for (fs::directory_iterator it(directory, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::error_code statusError;
        if (!it->is_regular_file(statusError))
            continue;
        const std::string name = it->path().filename().string();
        const auto parsed = parseFileName(name, bundleId, format);
        if (!parsed)
            continue;
        std::error_code sizeError;
        const auto size = it->file_size(sizeError);
        // A size that cannot be read counts as 0.
        entries.push_back(Entry{LogFile{it->path(), name, parsed->time, sizeError ? 0 : size}, parsed->attempt});
    }
    // Newest name time comes first, then the higher attempt. For files started in the same
    // millisecond, the order is " 3", then " 2", then the unsuffixed file.
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        if (a.file.creationDate != b.file.creationDate)
            return a.file.creationDate > b.file.creationDate;
        if (a.attempt != b.attempt)
            return a.attempt > b.attempt;
        return a.file.fileName > b.file.fileName;
    });
    std::vector<LogFile> files;
    files.reserve(entries.size());
    for (auto& entry : entries)
        files.push_back(std::move(entry.file));
    return files;
}

std::vector<RollingFileSink::LogFile> RollingFileSink::sortedLogFiles() const
{
    {
        // The lines still in the buffer belong in the files the caller is about to read.
        auto* self = const_cast<RollingFileSink*>(this);
        // const_cast is used because flushing changes the sink's state inside a const reader.
        std::lock_guard lock(self->mutex_);
        self->flushBuffered();
    }
    return logFiles(m_options.directory, m_options.bundleId);
}

std::vector<fs::path> RollingFileSink::sortedLogFilePaths() const
{
    std::vector<fs::path> paths;
    for (auto& file : sortedLogFiles())
        paths.push_back(std::move(file.path));
    return paths;
}

fs::path RollingFileSink::currentLogFilePath()
{
    std::lock_guard lock(mutex_);
    // The current file is the one the next line goes to, so an expired file is rolled here as well.
    if (m_file && currentFileTooOld())
        closeFile();
    flushBuffered();
    // The result is an empty path when no file could be reused or created.
    return openIfNeeded() ? m_path : fs::path();
}

void RollingFileSink::rollLogFile()
{
    std::lock_guard lock(mutex_);
    // A roll always creates a new file and never reuses one, because createNewFile is called
    // directly.
    closeFile();
    createNewFile();
}

void RollingFileSink::sink_it_(const spdlog::details::log_msg& message)
{
    // The age is checked before writing, so no line lands in an expired file.
    if (m_file && currentFileTooOld())
        closeFile();
    // When no file can be opened, the line is dropped. createNewFile reports the failure only
    // once.
    if (!openIfNeeded())
        return;
    spdlog::memory_buf_t line;
    formatter_->format(message, line);
    const std::size_t written = std::fwrite(line.data(), 1, line.size(), m_file);
    m_dirty = true;
    // Lines at warning level or above are written out at once.
    if (message.level >= spdlog::level::warn || m_options.flushInterval <= std::chrono::milliseconds::zero())
        flushBuffered();
    m_size += written;
    // The line that reaches the limit stays in this file; the next one starts a new file.
    if (m_options.maxFileSize > 0 && m_size >= m_options.maxFileSize)
        closeFile();
}

void RollingFileSink::flush_()
{
    m_dirty = false;
    if (!m_file)
        return;
    // fdatasync is called so that the flushed lines reach storage, which matters when the flush
    // comes from the crash handler.
    std::fflush(m_file);
    ::fdatasync(::fileno(m_file));
}

bool RollingFileSink::currentFileTooOld() const
{
    // The age is measured from m_createdAt, which comes from the name, not the file's timestamps.
    // A zero maxAge disables the check.
    return m_options.maxAge > Seconds::zero() && m_options.clock->wallNow() - m_createdAt >= m_options.maxAge;
}

bool RollingFileSink::openIfNeeded()
{
    if (m_file)
        return true;
    // Before the first file of this sink, carry on with the newest file when it is still within its limits.
    if (m_path.empty() && reuseNewestFile())
        return true;
    return createNewFile();
}

bool RollingFileSink::reuseNewestFile()
{
    const auto files = logFiles(m_options.directory, m_options.bundleId);
    if (files.empty())
        return false;
    const LogFile& newest = files.front();
    if (m_options.maxFileSize > 0 && newest.size >= m_options.maxFileSize)
        return false;
    if (m_options.maxAge > Seconds::zero() && m_options.clock->wallNow() - newest.creationDate >= m_options.maxAge)
        return false;
    // O_APPEND keeps writes at the end of existing content. O_NOFOLLOW refuses a symlink as the
    // final path component.
    const int fd = ::open(newest.path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    m_file = ::fdopen(fd, "a");
    if (!m_file) {
        ::close(fd);
        return false;
    }
    m_path = newest.path;
    m_createdAt = newest.creationDate;
    // m_size starts from the size the directory scan read, so the size limit covers lines from the
    // earlier run.
    m_size = newest.size;
    deleteFilesBeyondLimit();
    return true;
}

bool RollingFileSink::createNewFile()
{
    std::error_code ec;
    // A failure here is ignored. It surfaces as an open error below.
    fs::create_directories(m_options.directory, ec);
    // Names carry milliseconds, as the clock gives them.
    const auto now = std::chrono::floor<std::chrono::milliseconds>(m_options.clock->wallNow());
    int error = 0;
    for (int attempt = 1; attempt <= 1000; ++attempt) {
        const fs::path path = m_options.directory / fileNameFor(m_options.bundleId, now, attempt);
        // O_EXCL makes a taken name fail with EEXIST, which moves to the next attempt and its "
        // <n>" suffix. Any other error ends the search.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC, 0644);
        if (fd < 0) {
            error = errno;
            if (error == EEXIST)
                continue;
            break;
        }
        m_file = ::fdopen(fd, "a");
        if (!m_file) {
            error = errno;
            ::close(fd);
            break;
        }
        m_path = path;
        m_createdAt = now;
        m_size = 0;
        // Clearing the flag after a success lets a later failure be reported again.
        m_reportedFailure = false;
        deleteFilesBeyondLimit();
        return true;
    }
    // Logging must go on without its file; say so once rather than on every line.
    if (!m_reportedFailure) {
        m_reportedFailure = true;
        std::fprintf(stderr, "log: cannot create a log file in %s: %s\n", m_options.directory.c_str(),
            std::strerror(error ? error : EEXIST));
    }
    return false;
}

void RollingFileSink::closeFile()
{
    // fclose writes out the stdio buffer, so nothing stays dirty. m_path is kept so that
    // openIfNeeded will not reuse a file.
    m_dirty = false;
    if (m_file) {
        std::fclose(m_file);
        m_file = nullptr;
    }
}

void RollingFileSink::deleteFilesBeyondLimit()
{
    if (m_options.maxFileCount == 0)
        return;
    // The current file always stays; the newest others fill the remaining places.
    const std::size_t othersAllowed = m_options.maxFileCount - 1;
    std::size_t kept = 0;
    for (const auto& file : logFiles(m_options.directory, m_options.bundleId)) {
        if (file.path == m_path)
            continue;
        if (kept < othersAllowed) {
            ++kept;
            continue;
        }
        std::error_code ec;
        fs::remove(file.path, ec);
    }
}

} // namespace host
