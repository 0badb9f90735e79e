#pragma once
// The application's levelled logger. Write lines with the macros, an fmt format string and its
// arguments; each line carries the source file, function and line of the call:
//
//     LOG_INFO("upload finished: {} bytes", size);
//
// The logger of the current AppEnvironment is used (a singleton there); with no environment
// installed the lines go to a console-only logger, so logging is always safe. A logger has a console
// sink (stderr, lines at or above its level, colours on a terminal) and, once installed, a rolling
// file sink that takes error, warning and info lines. Lines are written synchronously.
//
// This header stays light (fmt's core only): it is included nearly everywhere. Code that manages sinks
// includes host/foundation/RollingFileSink.h or spdlog's headers itself.
#include <fmt/core.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

namespace spdlog {
class logger;
namespace sinks {
class sink;
}
} // namespace spdlog

namespace host {

class AppEnvironment;
class AppContainer;
class Clock;
class RollingFileSink;

// From the most to the least severe.
enum class LogLevel { Error, Warning, Info, Debug, Verbose };

// Where a line was written from (filled by the macros).
struct LogSource {
    const char* file = nullptr;
    int line = 0;
    const char* function = nullptr;
};

class Logger {
public:
    using SinkPtr = std::shared_ptr<spdlog::sinks::sink>;

    // A console-only logger on the system clock (the fall-back when no environment is installed).
    Logger();
    // The environment's logger: lines are stamped with its clock; log files go to its container.
    explicit Logger(AppEnvironment& env);
    ~Logger();
    Logger(const Logger&) = delete;
    Logger& operator=(const Logger&) = delete;

    // The current environment's logger, or the console-only fall-back.
    static Logger& current();

    // "error", "warning" (or "warn"), "info", "debug", "verbose" in any case.
    static std::optional<LogLevel> parseLevel(std::string_view name);
    static std::string_view levelName(LogLevel level);

    bool shouldLog(LogLevel level) const;
    void log(LogLevel level, const LogSource& source, std::string_view message);

    template <class... Args>
    void logFormat(LogLevel level, const LogSource& source, fmt::format_string<Args...> format, Args&&... args)
    {
        if (!shouldLog(level))
            return;
        logFormatted(level, source, format, fmt::make_format_args(args...));
    }

    // The console sink: stderr by default, or the sink given (tests capture the console this way).
    // Its level is Verbose unless INSPECTION_LOG_LEVEL names another when the logger is made.
    void installConsoleSink(SinkPtr sink = nullptr);
    void removeConsoleSink();
    bool hasConsoleSink() const;
    void setConsoleLevel(LogLevel level);
    LogLevel consoleLevel() const;

    // Installs a rolling file sink for error, warning and info, replacing the one installed before.
    // The first form uses the application's limits in the container's Library/Caches/Logs.
    std::shared_ptr<RollingFileSink> installFileSink(std::string_view bundleId = {});
    std::shared_ptr<RollingFileSink> installFileSink(const std::shared_ptr<RollingFileSink>& sink);
    void removeFileSink();
    std::shared_ptr<RollingFileSink> fileSink() const;
    // The file sink's current file; empty without a file sink.
    std::filesystem::path currentLogFilePath() const;
    // The application's log directory in the container (empty for the fall-back logger).
    std::filesystem::path logsDirectory() const;

    // Any other sink, taking lines at or above minimum.
    void addSink(SinkPtr sink, LogLevel minimum);
    void removeSink(const SinkPtr& sink);
    // Removes every sink, the console and the file sink included.
    void removeAllSinks();

    // Writes out what the sinks hold, synchronously (before the process ends after a crash).
    void flush();

private:
    struct Entry {
        SinkPtr sink;
        LogLevel minimum;
    };

    void logFormatted(LogLevel level, const LogSource& source, fmt::string_view format, fmt::format_args args);
    void addSinkLocked(SinkPtr sink, LogLevel minimum);
    void removeSinkLocked(const SinkPtr& sink);
    void updateLevelLocked();

    std::shared_ptr<Clock> m_clock;
    std::filesystem::path m_logsDirectory;
    mutable std::shared_mutex m_mutex; // guards the sink list against lines written meanwhile
    std::unique_ptr<spdlog::logger> m_logger;
    std::vector<Entry> m_entries;
    SinkPtr m_consoleSink;
    std::shared_ptr<RollingFileSink> m_fileSink;
    LogLevel m_consoleLevel = LogLevel::Verbose;
    std::atomic<int> m_lowestLevel{-1}; // the least severe level any sink takes; -1 without sinks
};

// Text from outside (a station's frames, a server's answers) as it may go into a log line: control
// characters are escaped ("\n", "\r", "\t", "\x1b"), so it can neither forge lines nor move the
// terminal, and it is cut after limit bytes (at a character boundary) with the full size named, so
// a peer cannot roll the log history away with a few large frames.
inline constexpr std::size_t kLogTextLimit = 4096;
std::string escapeForLog(std::string_view text, std::size_t limit = kLogTextLimit);

} // namespace host

// The arguments are evaluated only when some sink takes the level.
#define HOST_LOG_AT_(level, ...)                                                                                       \
    do {                                                                                                               \
        ::host::Logger& hostLogger_ = ::host::Logger::current();                                                       \
        if (hostLogger_.shouldLog(level))                                                                              \
            hostLogger_.logFormat(                                                                                     \
                level, ::host::LogSource{__FILE__, __LINE__, static_cast<const char*>(__func__)}, __VA_ARGS__);        \
    } while (false)

#define LOG_ERROR(...) HOST_LOG_AT_(::host::LogLevel::Error, __VA_ARGS__)
#define LOG_WARN(...) HOST_LOG_AT_(::host::LogLevel::Warning, __VA_ARGS__)
#define LOG_INFO(...) HOST_LOG_AT_(::host::LogLevel::Info, __VA_ARGS__)
#define LOG_DEBUG(...) HOST_LOG_AT_(::host::LogLevel::Debug, __VA_ARGS__)
#define LOG_VERBOSE(...) HOST_LOG_AT_(::host::LogLevel::Verbose, __VA_ARGS__)
