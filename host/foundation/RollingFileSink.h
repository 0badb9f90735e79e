#pragma once
// The logger's file sink: one log file at a time in a directory of its own, rolled to a new file when
// the current one reaches its size limit or its age limit, with the oldest files deleted beyond a
// count. Files are named "<bundle id> <yyyy-MM-dd--HH-mm-ss-SSS>.log" after the (clock's) time they
// were started, in the device's time zone; a second file started in the same millisecond gets " 2"
// before ".log", and so on. A new sink continues the newest file of the directory while that one is
// still within both limits, so the lines of a run that crashed and of the next launch share a file.
//
// Lines are buffered and written out in batches: at once for a warning or an error, otherwise within
// the flush interval (a thread of the sink's own), and whenever the logger is flushed (at exit and
// in the crash handler). Writing each line through cost a system call per line on the station's hot
// path. Readers of the files (currentLogFilePath, sortedLogFiles) get them written out first.
#include "host/foundation/Clock.h"

#include <spdlog/sinks/base_sink.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace host {

class AppContainer;
class DateFormat;

class RollingFileSink final : public spdlog::sinks::base_sink<std::mutex> {
public:
    static constexpr std::uint64_t kDefaultMaxFileSize = 5'242'880; // 5 MiB
    static constexpr double kDefaultMaxAgeSeconds = 604'800;       // 7 days
    static constexpr std::size_t kDefaultMaxFileCount = 7;
    static constexpr std::string_view kDefaultBundleId = "com.zenko.veltra";

    struct Options {
        std::filesystem::path directory;                // created when missing
        std::string bundleId{kDefaultBundleId};         // the files' name prefix
        std::uint64_t maxFileSize = kDefaultMaxFileSize; // 0: no size limit
        Seconds maxAge{kDefaultMaxAgeSeconds};           // 0: no age limit
        std::size_t maxFileCount = kDefaultMaxFileCount; // 0: keep every file
        std::shared_ptr<Clock> clock;                    // a SystemClock when null
        // Longest time (real time) an info line waits in the buffer; 0 writes every line through.
        std::chrono::milliseconds flushInterval{500};
    };

    struct LogFile {
        std::filesystem::path path;
        std::string fileName;
        Clock::WallTime creationDate; // from the file's name
        std::uint64_t size = 0;
    };

    explicit RollingFileSink(Options options);
    ~RollingFileSink() override;

    const Options& options() const { return m_options; }

    // The file lines go to now, started on demand; empty when the directory cannot be written.
    std::filesystem::path currentLogFilePath();
    // Starts a new file for the next line.
    void rollLogFile();
    // The log files of this sink's directory and bundle id, newest first (the current one included).
    std::vector<LogFile> sortedLogFiles() const;
    std::vector<std::filesystem::path> sortedLogFilePaths() const;

    // The log files in directory named for bundleId, newest first; other files are left out.
    static std::vector<LogFile> logFiles(const std::filesystem::path& directory, std::string_view bundleId);
    // The name a file started at time gets (attempt 2 and on add " <attempt>").
    static std::string fileNameFor(std::string_view bundleId, Clock::WallTime time, int attempt = 1);
    // Where the application keeps its log files: Library/Caches/Logs in the container.
    static std::filesystem::path defaultDirectory(const AppContainer& container);

protected:
    void sink_it_(const spdlog::details::log_msg& message) override;
    void flush_() override;

private:
    bool openIfNeeded();
    bool reuseNewestFile();
    bool createNewFile();
    void closeFile();
    void deleteFilesBeyondLimit();
    bool currentFileTooOld() const;
    void flushBuffered();
    void runFlusher();

    Options m_options;
    std::FILE* m_file = nullptr;
    std::filesystem::path m_path;
    Clock::WallTime m_createdAt{};
    std::uint64_t m_size = 0;
    bool m_reportedFailure = false;
    bool m_dirty = false; // lines in the buffer not yet written (guarded by mutex_)

    std::mutex m_flusherMutex;
    std::condition_variable m_flusherCv;
    bool m_stopping = false;
    std::thread m_flusher;
};

} // namespace host
