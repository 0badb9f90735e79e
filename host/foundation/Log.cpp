/*
 * Wraps one spdlog logger whose sink list is mirrored by m_entries, each entry recording the least
 * severe level its sink takes. Sinks are added and removed through the Locked helpers under the
 * exclusive lock. Each helper recomputes m_lowestLevel, so shouldLog can reject a line with one
 * atomic load before any formatting or locking. Writing a line takes only the shared lock, so
 * threads log together while sink changes wait. The console and file sinks are also remembered by
 * kind, so each can be replaced or removed on its own.
 */
#include "host/foundation/Log.h"

#include "host/foundation/AppEnvironment.h"
#include "host/foundation/RollingFileSink.h"

#include <spdlog/logger.h>
#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/stdout_color_sinks.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <mutex>

namespace host {

namespace {

// Verbose maps to spdlog's trace; the return after the switch covers values outside the enum.
spdlog::level::level_enum toSpdlog(LogLevel level)
{
    switch (level) {
    case LogLevel::Error:
        return spdlog::level::err;
    case LogLevel::Warning:
        return spdlog::level::warn;
    case LogLevel::Info:
        return spdlog::level::info;
    case LogLevel::Debug:
        return spdlog::level::debug;
    case LogLevel::Verbose:
        return spdlog::level::trace;
    }
    return spdlog::level::trace;
}

// Names a line by its spdlog level: critical also reads ERROR, and trace or any other level reads
// VERBOSE.
std::string_view lineLabel(spdlog::level::level_enum level)
{
    switch (level) {
    case spdlog::level::critical:
    case spdlog::level::err:
        return "ERROR";
    case spdlog::level::warn:
        return "WARN";
    case spdlog::level::info:
        return "INFO";
    case spdlog::level::debug:
        return "DEBUG";
    default:
        return "VERBOSE";
    }
}

// Our level names rather than spdlog's ("trace" is our verbose).
class LevelLabelFlag final : public spdlog::custom_flag_formatter {
public:
    void format(const spdlog::details::log_msg& message, const std::tm&, spdlog::memory_buf_t& dest) override
    {
        const std::string_view label = lineLabel(message.level);
        dest.append(label.data(), label.data() + label.size());
    }
    std::unique_ptr<custom_flag_formatter> clone() const override { return std::make_unique<LevelLabelFlag>(); }
};

// "2024-05-01 10:00:00.123 [INFO] [Uploader.cpp:42 upload] message"
std::unique_ptr<spdlog::formatter> makeFormatter()
{
    auto formatter = std::make_unique<spdlog::pattern_formatter>();
    // The '*' flag prints the label from lineLabel. Between %^ and %$ a colour sink colours the
    // text. %s, %# and %! print the source file's base name, line and function, %e the
    // milliseconds and %v the message.
    formatter->add_flag<LevelLabelFlag>('*').set_pattern("%Y-%m-%d %H:%M:%S.%e [%^%*%$] [%s:%# %!] %v");
    return formatter;
}

LogLevel initialConsoleLevel()
{
    // An unset, empty or unrecognised value leaves the console at Verbose; parseLevel ignores
    // case, so "WARN" works as well as "warning".
    if (const char* name = std::getenv("INSPECTION_LOG_LEVEL"); name && *name) {
        if (auto level = Logger::parseLevel(name))
            return *level;
    }
    return LogLevel::Verbose;
}

} // namespace

Logger::Logger()
    : m_clock(std::make_shared<SystemClock>()),
      m_logger(std::make_unique<spdlog::logger>("app")),
      m_consoleLevel(initialConsoleLevel())
{
    installConsoleSink();
}

// Only this constructor sets m_logsDirectory, which installFileSink(bundleId) needs; lines are
// stamped with the environment's clock.
Logger::Logger(AppEnvironment& env)
    : m_clock(env.clockPtr()),
      m_logsDirectory(RollingFileSink::defaultDirectory(env.container())),
      m_logger(std::make_unique<spdlog::logger>("app")),
      m_consoleLevel(initialConsoleLevel())
{
    installConsoleSink();
}

Logger::~Logger()
{
    // A destructor must not throw, so a flush that fails at teardown is dropped.
    try {
        flush();
    } catch (...) {
    }
}

Logger& Logger::current()
{
    if (auto* env = AppEnvironment::currentOrNull())
        return env->singleton<Logger>();
    // Never destroyed: lines may still come from static destructors at exit.
    static Logger* fallback = new Logger();
    return *fallback;
}

std::optional<LogLevel> Logger::parseLevel(std::string_view name)
{
    std::string lower(name);
    // Going through unsigned char keeps tolower defined for bytes above 0x7F.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    if (lower == "error")
        return LogLevel::Error;
    if (lower == "warning" || lower == "warn")
        return LogLevel::Warning;
    if (lower == "info")
        return LogLevel::Info;
    if (lower == "debug")
        return LogLevel::Debug;
    if (lower == "verbose")
        return LogLevel::Verbose;
    return std::nullopt;
}

std::string_view Logger::levelName(LogLevel level)
{
    switch (level) {
    case LogLevel::Error:
        return "error";
    case LogLevel::Warning:
        return "warning";
    case LogLevel::Info:
        return "info";
    case LogLevel::Debug:
        return "debug";
    case LogLevel::Verbose:
        return "verbose";
    }
    return "verbose";
}

bool Logger::shouldLog(LogLevel level) const
{
    // Levels run from Error = 0 to Verbose = 4, so a line passes when its value is no greater than
    // the least severe level any sink takes; the -1 stored without sinks rejects every level.
    return static_cast<int>(level) <= m_lowestLevel.load(std::memory_order_relaxed);
}

void Logger::log(LogLevel level, const LogSource& source, std::string_view message)
{
    if (!shouldLog(level))
        return;
    const spdlog::source_loc location{source.file, source.line, source.function};
    // The level check above runs without a lock; the shared lock only keeps the sink list from
    // changing while spdlog walks it.
    std::shared_lock lock(m_mutex);
    // The timestamp comes from m_clock, not from spdlog's own clock, so lines carry the logger's
    // clock.
    m_logger->log(m_clock->wallNow(), location, toSpdlog(level), spdlog::string_view_t(message.data(), message.size()));
}

void Logger::logFormatted(LogLevel level, const LogSource& source, fmt::string_view format, fmt::format_args args)
{
    std::string message;
    try {
        message = fmt::vformat(format, args);
    } catch (const std::exception& error) {
        // A line that cannot be formatted must not take the caller down; keep its format for the record.
        message = "unformattable log line \"" + std::string(format.data(), format.size()) + "\": " + error.what();
    }
    log(level, source, message);
}

void Logger::installConsoleSink(SinkPtr sink)
{
    // A null sink means a stderr colour sink that colours only when stderr is a terminal.
    if (!sink)
        sink = std::make_shared<spdlog::sinks::stderr_color_sink_mt>(spdlog::color_mode::automatic);
    std::unique_lock lock(m_mutex);
    // The old console sink is dropped before the new one is added, so there is only ever one
    // console sink.
    if (m_consoleSink)
        removeSinkLocked(m_consoleSink);
    m_consoleSink = sink;
    addSinkLocked(std::move(sink), m_consoleLevel);
}

void Logger::removeConsoleSink()
{
    std::unique_lock lock(m_mutex);
    if (m_consoleSink)
        removeSinkLocked(m_consoleSink);
    m_consoleSink.reset();
}

bool Logger::hasConsoleSink() const
{
    std::shared_lock lock(m_mutex);
    return m_consoleSink != nullptr;
}

void Logger::setConsoleLevel(LogLevel level)
{
    std::unique_lock lock(m_mutex);
    m_consoleLevel = level;
    // Only the console's entry changes. Its recorded minimum and the sink's own spdlog level are
    // kept equal so both filters agree. The logger's overall level is then recomputed.
    for (auto& entry : m_entries) {
        if (entry.sink == m_consoleSink) {
            entry.minimum = level;
            entry.sink->set_level(toSpdlog(level));
        }
    }
    updateLevelLocked();
}

LogLevel Logger::consoleLevel() const
{
    std::shared_lock lock(m_mutex);
    return m_consoleLevel;
}

std::shared_ptr<RollingFileSink> Logger::installFileSink(std::string_view bundleId)
{
    // The fall-back logger has no logs directory, so no file sink can be made and null is
    // returned.
    if (m_logsDirectory.empty())
        return nullptr;
    RollingFileSink::Options options;
    options.directory = m_logsDirectory;
    // An empty bundle id leaves the default of the options in place.
    if (!bundleId.empty())
        options.bundleId = std::string(bundleId);
    options.clock = m_clock;
    return installFileSink(std::make_shared<RollingFileSink>(std::move(options)));
}

std::shared_ptr<RollingFileSink> Logger::installFileSink(const std::shared_ptr<RollingFileSink>& sink)
{
    if (!sink)
        return nullptr;
    std::unique_lock lock(m_mutex);
    if (m_fileSink)
        removeSinkLocked(m_fileSink);
    m_fileSink = sink;
    // Debug and verbose lines stay out of the file.
    addSinkLocked(sink, LogLevel::Info);
    return sink;
}

// The sink is flushed only after the lock is released, so writing out its buffer does not hold up
// other logging; the local reference keeps it alive until then.
void Logger::removeFileSink()
{
    std::shared_ptr<RollingFileSink> removed;
    {
        std::unique_lock lock(m_mutex);
        if (!m_fileSink)
            return;
        removeSinkLocked(m_fileSink);
        removed = std::move(m_fileSink);
    }
    removed->flush();
}

std::shared_ptr<RollingFileSink> Logger::fileSink() const
{
    std::shared_lock lock(m_mutex);
    return m_fileSink;
}

std::filesystem::path Logger::currentLogFilePath() const
{
    auto sink = fileSink();
    return sink ? sink->currentLogFilePath() : std::filesystem::path();
}

std::filesystem::path Logger::logsDirectory() const { return m_logsDirectory; }

void Logger::addSink(SinkPtr sink, LogLevel minimum)
{
    if (!sink)
        return;
    std::unique_lock lock(m_mutex);
    addSinkLocked(std::move(sink), minimum);
}

// Removing the console or file sink here also forgets it, so hasConsoleSink and fileSink match the
// sink list.
void Logger::removeSink(const SinkPtr& sink)
{
    std::unique_lock lock(m_mutex);
    removeSinkLocked(sink);
    if (sink == m_consoleSink)
        m_consoleSink.reset();
    if (sink == m_fileSink)
        m_fileSink.reset();
}

void Logger::removeAllSinks()
{
    std::unique_lock lock(m_mutex);
    // Buffered lines are written out before the sinks are dropped.
    m_logger->flush();
    m_entries.clear();
    m_logger->sinks().clear();
    m_consoleSink.reset();
    m_fileSink.reset();
    updateLevelLocked();
}

void Logger::flush()
{
    std::shared_lock lock(m_mutex);
    m_logger->flush();
}

void Logger::addSinkLocked(SinkPtr sink, LogLevel minimum)
{
    // Removing first turns adding a sink that is already present into a replacement rather than a
    // second entry; its formatter and level are then set afresh.
    removeSinkLocked(sink);
    sink->set_formatter(makeFormatter());
    sink->set_level(toSpdlog(minimum));
    m_logger->sinks().push_back(sink);
    m_entries.push_back(Entry{std::move(sink), minimum});
    updateLevelLocked();
}

void Logger::removeSinkLocked(const SinkPtr& sink)
{
    if (!sink)
        return;
    auto& sinks = m_logger->sinks();
    sinks.erase(std::remove(sinks.begin(), sinks.end(), sink), sinks.end());
    std::erase_if(m_entries, [&](const Entry& entry) { return entry.sink == sink; });
    updateLevelLocked();
}

void Logger::updateLevelLocked()
{
    // Takes the maximum over the entries, starting from -1. With console Verbose (4) and file Info
    // (2) it is 4. With the file sink alone it is 2, so debug lines are rejected before
    // formatting. Without entries spdlog is switched off.
    int lowest = -1;
    for (const auto& entry : m_entries)
        lowest = std::max(lowest, static_cast<int>(entry.minimum));
    m_lowestLevel.store(lowest, std::memory_order_relaxed);
    m_logger->set_level(lowest < 0 ? spdlog::level::off : toSpdlog(static_cast<LogLevel>(lowest)));
}

std::string escapeForLog(std::string_view text, std::size_t limit)
{
    // When the text is cut, end steps back while text[end] is a continuation byte (10xxxxxx). For
    // "abcdéf" with limit 5, é fills bytes 4 and 5, text[5] is a continuation byte, so end becomes
    // 4 and é is left out whole.
    std::size_t end = std::min(text.size(), limit);
    // Never cut a UTF-8 sequence in half: step back over continuation bytes.
    if (end < text.size()) {
        while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
            --end;
    }
    std::string out;
    out.reserve(end + 16);
    for (std::size_t i = 0; i < end; ++i) {
        // Runs of plain characters are copied whole.
        std::size_t plain = i;
        // Bytes from 0x20 up, except DEL, pass unchanged; this includes every byte of a UTF-8
        // multibyte sequence, which are all 0x80 or above.
        while (plain < end && static_cast<unsigned char>(text[plain]) >= 0x20 && static_cast<unsigned char>(text[plain]) != 0x7F)
            ++plain;
        if (plain > i) {
            out.append(text.data() + i, plain - i);
            // After a run, i rests on the control byte that ended it, which the switch below
            // handles in the same pass.
            i = plain;
            if (i == end)
                break;
        }
        const auto c = static_cast<unsigned char>(text[i]);
        switch (c) {
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            // Other control bytes become two hex digits, so ESC is written as \x1b.
            if (c < 0x20 || c == 0x7F)
                out += fmt::format("\\x{:02x}", c);
            else
                out += static_cast<char>(c);
        }
    }
    // The note names the original byte count, not the number of bytes kept.
    if (end < text.size())
        out += fmt::format("…(cut, {} bytes in all)", text.size());
    return out;
}

} // namespace host
