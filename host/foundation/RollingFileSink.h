#pragma once
// The logger's file sink: one log file at a time in a directory of its own, rolled to a new file when
// the current one reaches its size limit or its age limit, with the oldest files deleted beyond a
// count. Files are named "<bundle id> <yyyy-MM-dd--HH-mm-ss-SSS>.log" after the (clock's) time they
// were started, in the device's time zone; a second file started in the same millisecond gets " 2"
// before ".log", and so on. A new sink continues the newest file of the directory while that one is
// still within both limits, so the lines of a run that crashed and of the next launch share a file.
//
// Every line is written through to the file at once: a crash or a killed process loses nothing that
// was logged before it.
#include "host/foundation/Clock.h"

#include <spdlog/sinks/base_sink.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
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

    Options m_options;
    std::FILE* m_file = nullptr;
    std::filesystem::path m_path;
    Clock::WallTime m_createdAt{};
    std::uint64_t m_size = 0;
    bool m_reportedFailure = false;
};

} // namespace host
