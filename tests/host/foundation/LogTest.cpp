/*
 * Tests Logger and RollingFileSink: per-sink level filtering, source location and manual-clock
 * timestamps, format errors, and lazy evaluation of arguments. It also covers sink removal, the
 * default file sink's limits and names, flush timing, rolling by size, age and count, reuse of the
 * newest file, concurrent writers, the fallback logger, and escapeForLog. The LogTest fixture sets
 * the environment's manual clock to kStart and captures console output in a string stream. Its
 * installSink builds a file sink in Caches/Logs that runs on the same clock.
 */
#include "host/foundation/AppEnvironment.h"
#include "host/foundation/DateFormat.h"
#include "host/foundation/FileManager.h"
#include "host/foundation/Log.h"
#include "host/foundation/RollingFileSink.h"

#include <spdlog/sinks/ostream_sink.h>

#include <gtest/gtest.h>

#include <sstream>
#include <thread>

namespace {

using host::Logger;
using host::LogLevel;
using host::RollingFileSink;
namespace fs = std::filesystem;

// Reads the whole file, where a missing file gives no lines. getline drops each newline.
std::vector<std::string> linesOf(const fs::path& path)
{
    std::vector<std::string> lines;
    std::istringstream in(host::FileManager::readString(path).value_or(""));
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

bool contains(const std::string& haystack, std::string_view needle) { return haystack.find(needle) != std::string::npos; }

// 2001-09-09 01:46:40 UTC, far from the real date so that stamps from the wrong clock show.
const host::Clock::WallTime kStart = host::Clock::WallTime(std::chrono::seconds(1000000000));

class LogTest : public testing::Test {
protected:
    // Outlives the environment, whose logger writes to it until the end.
    std::shared_ptr<std::ostringstream> console = std::make_shared<std::ostringstream>();
    // Declared after console, so the environment is destroyed before the stream it writes to.
    host::ScopedAppEnvironment env;

    void SetUp() override
    {
        // The clock is set before any sink exists, so file names and timestamps all derive from
        // kStart.
        env.clock().setWallTime(kStart);
        logger().installConsoleSink(std::make_shared<spdlog::sinks::ostream_sink_mt>(*console));
        logger().setConsoleLevel(LogLevel::Verbose);
    }

    Logger& logger() { return Logger::current(); }

    fs::path logsDir() const { return env.container().caches() / "Logs"; }

    // Write-through unless told otherwise: these tests read the files right after logging.
    std::shared_ptr<RollingFileSink> installSink(std::uint64_t maxSize, double maxAgeSeconds, std::size_t maxCount,
                                                 std::chrono::milliseconds flushInterval = std::chrono::milliseconds(0))
    {
        RollingFileSink::Options options;
        options.directory = logsDir();
        options.bundleId = "com.example.test";
        options.maxFileSize = maxSize;
        options.maxAge = host::Seconds(maxAgeSeconds);
        options.maxFileCount = maxCount;
        // The sink takes the environment's clock, so env.advance drives the age-based rolls below.
        options.clock = env.env().clockPtr();
        options.flushInterval = flushInterval;
        return logger().installFileSink(std::make_shared<RollingFileSink>(options));
    }
};

TEST_F(LogTest, LevelsGoToTheirSinks)
{
    ASSERT_TRUE(logger().installFileSink());
    LOG_ERROR("line {}", "error");
    LOG_WARN("line {}", "warning");
    LOG_INFO("line {}", "info");
    LOG_DEBUG("line {}", "debug");
    LOG_VERBOSE("line {}", "verbose");

    const std::string shown = console->str();
    const auto fileLines = linesOf(logger().currentLogFilePath());
    struct Case {
        const char* text;
        const char* label;
        bool inFile;
    };
    const Case cases[] = {
        {"line error", "[ERROR]", true},
        {"line warning", "[WARN]", true},
        {"line info", "[INFO]", true},
        {"line debug", "[DEBUG]", false},
        {"line verbose", "[VERBOSE]", false},
    };
    // The file holds only the three lines at info level or above, while the console, set to
    // Verbose, shows all five.
    ASSERT_EQ(fileLines.size(), 3u);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_TRUE(contains(shown, std::string(c.label) + " "));
        EXPECT_TRUE(contains(shown, c.text));
        bool inFile = false;
        for (const auto& line : fileLines)
            inFile = inFile || (contains(line, c.text) && contains(line, c.label));
        EXPECT_EQ(inFile, c.inFile);
    }

    // The console level filters the console only.
    logger().setConsoleLevel(LogLevel::Warning);
    console->str("");
    LOG_INFO("quiet on the console");
    LOG_WARN("loud on the console");
    EXPECT_FALSE(contains(console->str(), "quiet on the console"));
    EXPECT_TRUE(contains(console->str(), "loud on the console"));
    // After the three earlier lines, the info line is the file's fourth (index 3) and the warning
    // is its last, so only the console filtered the info line.
    EXPECT_TRUE(contains(linesOf(logger().currentLogFilePath()).back(), "loud on the console"));
    EXPECT_TRUE(contains(linesOf(logger().currentLogFilePath()).at(3), "quiet on the console"));
}

// __LINE__ + 1 records the line of the LOG call in uploadStep, so the two lines must stay
// adjacent.
const int kUploadStepLine = __LINE__ + 1;
void uploadStep(int size) { LOG_INFO("uploaded {} bytes", size); }

TEST_F(LogTest, LinesCarrySourceFileFunctionLineAndTheEnvironmentsTime)
{
    uploadStep(42);
    const std::string shown = console->str();
    EXPECT_TRUE(contains(shown, "[LogTest.cpp:" + std::to_string(kUploadStepLine) + " uploadStep] uploaded 42 bytes")) << shown;
    // Stamped with the manual clock's calendar time (in local time), not the real one.
    EXPECT_TRUE(contains(shown, "2001-09-")) << shown;
}

TEST_F(LogTest, BadFormatIsLoggedNotThrown)
{
    // fmt::runtime defers the format check to run time. Argument 5 does not exist, and the logger
    // writes a notice instead of throwing.
    EXPECT_NO_THROW(LOG_INFO(fmt::runtime("{0} and {5}"), 1));
    EXPECT_TRUE(contains(console->str(), "unformattable log line \"{0} and {5}\"")) << console->str();
}

TEST_F(LogTest, ArgumentsAreNotEvaluatedForLevelsNoSinkTakes)
{
    logger().setConsoleLevel(LogLevel::Info);
    int evaluated = 0;
    auto expensive = [&] { return ++evaluated; };
    // With the console at Info and no file sink, debug and verbose calls must not evaluate their
    // arguments, so the counter stays at 0.
    LOG_DEBUG("{}", expensive());
    LOG_VERBOSE("{}", expensive());
    EXPECT_EQ(evaluated, 0);
    LOG_INFO("{}", expensive());
    EXPECT_EQ(evaluated, 1);
}

TEST_F(LogTest, AfterRemovingAllSinksOnlyTheFreshFileSinkWrites)
{
    logger().installFileSink();
    logger().removeAllSinks();
    EXPECT_FALSE(logger().hasConsoleSink());
    // With no sinks at all, no level is logged.
    EXPECT_FALSE(logger().shouldLog(LogLevel::Error));
    LOG_ERROR("nobody hears this");

    logger().installFileSink();
    LOG_INFO("only in the file");
    EXPECT_EQ(console->str().find("only in the file"), std::string::npos);
    EXPECT_TRUE(contains(linesOf(logger().currentLogFilePath()).back(), "only in the file"));
    for (const auto& line : linesOf(logger().currentLogFilePath()))
        EXPECT_FALSE(contains(line, "nobody hears this"));
}

TEST_F(LogTest, DefaultFileSinkUsesTheApplicationsLimitsAndNames)
{
    // The defaults: 5242880 = 5 × 1024 × 1024 bytes, 604800 = 7 × 24 × 3600 seconds, and 7 files.
    EXPECT_EQ(RollingFileSink::kDefaultMaxFileSize, 5242880u);
    EXPECT_EQ(RollingFileSink::kDefaultMaxAgeSeconds, 604800);
    EXPECT_EQ(RollingFileSink::kDefaultMaxFileCount, 7u);

    auto sink = logger().installFileSink();
    ASSERT_TRUE(sink);
    EXPECT_EQ(sink->options().maxFileSize, 5242880u);
    EXPECT_EQ(sink->options().maxAge, host::Seconds(604800));
    EXPECT_EQ(sink->options().maxFileCount, 7u);
    EXPECT_EQ(logger().fileSink(), sink);

    const fs::path path = logger().currentLogFilePath();
    EXPECT_EQ(path.parent_path(), logsDir());
    // The default name is the shipped bundle identifier, a space, the creation time in the pattern
    // yyyy-MM-dd--HH-mm-ss-SSS, and ".log".
    EXPECT_EQ(path.filename().string(),
        "com.zenko.veltra " + host::DateFormat::formatTime(kStart, "yyyy-MM-dd--HH-mm-ss-SSS") + ".log");

    // Installing again with another identifier replaces the sink, and the new file carries that
    // identifier.
    auto named = logger().installFileSink("com.example.other");
    EXPECT_NE(named, sink);
    EXPECT_TRUE(contains(logger().currentLogFilePath().filename().string(), "com.example.other "));

    logger().removeFileSink();
    EXPECT_EQ(logger().fileSink(), nullptr);
    EXPECT_TRUE(logger().currentLogFilePath().empty());
}

// Warnings and errors are in the file at once (with every line before them); info lines follow
// within the flush interval, without anyone flushing.
TEST_F(LogTest, ErrorsReachTheFileAtOnceAndInfoLinesWithinTheInterval)
{
    // The 50 ms flush interval is short enough for the polling loop below to see the info line.
    auto sink = installSink(0, 0, 0, std::chrono::milliseconds(50));
    const fs::path path = sink->currentLogFilePath();
    LOG_INFO("routine line");
    LOG_ERROR("crash record");
    // Read by another handle at once: a killed process would have lost neither.
    auto lines = linesOf(path);
    // The error line must be in the file at once, together with the info line logged before it.
    ASSERT_GE(lines.size(), 2u);
    EXPECT_TRUE(contains(lines[lines.size() - 2], "routine line"));
    EXPECT_TRUE(contains(lines.back(), "crash record"));

    LOG_INFO("quiet line");
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Polls for up to 5 seconds, without flushing, until the info line appears.
    while (!contains(linesOf(path).back(), "quiet line") && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    EXPECT_TRUE(contains(linesOf(path).back(), "quiet line"));
}

TEST_F(LogTest, RollsBySize)
{
    auto sink = installSink(300, 0, 0);
    const fs::path first = sink->currentLogFilePath();
    int written = 0;
    // Logs until the sink moves to a new file, giving up after 100 lines.
    while (sink->currentLogFilePath() == first && written < 100)
        LOG_INFO("line number {} with some padding to fill the file", written++);
    ASSERT_LT(written, 100);
    const fs::path second = sink->currentLogFilePath();
    EXPECT_NE(second, first);

    // The line that crossed the limit stayed in the first file, whole.
    const auto size = host::FileManager::fileSize(first).value();
    EXPECT_GE(size, 300u);
    // The file may pass 300 bytes by at most one line, and each line is under 150 bytes.
    EXPECT_LT(size, 300u + 150u);
    EXPECT_TRUE(contains(linesOf(first).back(), "line number " + std::to_string(written - 1) + " "));

    // Same millisecond on the manual clock: the second file's name gets a counter.
    EXPECT_EQ(second.filename().string(), first.stem().string() + " 2.log");
    LOG_INFO("goes to the second file");
    EXPECT_EQ(linesOf(second).size(), 1u);
    // sortedLogFilePaths lists the newest file first.
    EXPECT_EQ(sink->sortedLogFilePaths(), (std::vector<fs::path>{second, first}));
}

TEST_F(LogTest, RollsByAgeOnTheEnvironmentsClock)
{
    auto sink = installSink(0, 60, 0);
    LOG_INFO("at start");
    const fs::path first = sink->currentLogFilePath();
    // At 59 s the file is still inside its 60 s age. At exactly 60 s it rolls.
    env.advance(host::Seconds(59));
    LOG_INFO("59 s later");
    EXPECT_EQ(sink->currentLogFilePath(), first);
    env.advance(host::Seconds(1));
    LOG_INFO("60 s later");
    const fs::path second = sink->currentLogFilePath();
    EXPECT_NE(second, first);
    EXPECT_EQ(linesOf(first).size(), 2u);
    ASSERT_EQ(linesOf(second).size(), 1u);
    EXPECT_TRUE(contains(linesOf(second)[0], "60 s later"));
    EXPECT_EQ(second.filename().string(),
        "com.example.test " + host::DateFormat::formatTime(kStart + std::chrono::seconds(60), "yyyy-MM-dd--HH-mm-ss-SSS")
            + ".log");

    // Asking for the current file after the age passed also rolls: it names where the next line goes.
    env.advance(host::Seconds(61));
    EXPECT_NE(sink->currentLogFilePath(), second);
}

TEST_F(LogTest, KeepsAtMostTheFileCountAndOnlyTouchesItsOwnFiles)
{
    host::FileManager::createDirectory(logsDir());
    host::FileManager::writeAtomically(logsDir() / "notes.txt", "mine");
    host::FileManager::writeAtomically(logsDir() / "com.example.other 2000-01-01--00-00-00-000.log", "other app");

    // Keeps at most 3 files. Five are created, so the two oldest must be deleted, while the
    // unrelated text file and the other identifier's log stay.
    auto sink = installSink(0, 0, 3);
    std::vector<fs::path> created;
    for (int i = 0; i < 5; ++i) {
        // Forces a new file on each pass. The one-second advance at the end of the pass gives each
        // file a distinct time.
        sink->rollLogFile();
        LOG_INFO("file {}", i);
        created.push_back(sink->currentLogFilePath());
        env.advance(host::Seconds(1));
    }
    EXPECT_EQ(sink->sortedLogFilePaths(), (std::vector<fs::path>{created[4], created[3], created[2]}));
    EXPECT_FALSE(fs::exists(created[0]));
    EXPECT_FALSE(fs::exists(created[1]));
    EXPECT_TRUE(fs::exists(logsDir() / "notes.txt"));
    EXPECT_TRUE(fs::exists(logsDir() / "com.example.other 2000-01-01--00-00-00-000.log"));

    const auto files = RollingFileSink::logFiles(logsDir(), "com.example.test");
    ASSERT_EQ(files.size(), 3u);
    // files[0] is the newest, created on the fifth pass after four one-second advances, at kStart
    // + 4 s.
    EXPECT_EQ(files[0].creationDate, kStart + std::chrono::seconds(4));
    EXPECT_GT(files[0].size, 0u);
}

TEST_F(LogTest, NewSinkContinuesTheNewestFileWhileWithinLimits)
{
    auto first = installSink(10000, 600, 7);
    LOG_INFO("before the crash");
    const fs::path path = first->currentLogFilePath();

    // The next launch (a fresh sink) goes on in the same file, so the crashed run's lines travel with it.
    auto second = installSink(10000, 600, 7);
    EXPECT_EQ(second->currentLogFilePath(), path);
    LOG_INFO("after the relaunch");
    EXPECT_EQ(linesOf(path).size(), 2u);

    // Too old: a new file, stamped with the new time.
    env.advance(host::Seconds(600));
    auto third = installSink(10000, 600, 7);
    EXPECT_NE(third->currentLogFilePath(), path);
    const fs::path aged = third->currentLogFilePath();

    // Too big: a new file as well.
    installSink(10, 600, 7);
    LOG_INFO("this line is longer than ten bytes");
    auto fourth = installSink(10, 600, 7);
    EXPECT_NE(fourth->currentLogFilePath(), aged);
}

TEST_F(LogTest, ConcurrentLinesStayWhole)
{
    auto sink = installSink(0, 0, 0);
    // The console is removed, so only the file receives lines, and their count can be checked
    // exactly.
    logger().removeConsoleSink();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < 300; ++i)
                LOG_INFO("thread {} line {} end", t, i);
        });
    }
    // Sinks change while lines are written.
    for (int i = 0; i < 50; ++i) {
        auto extra = std::make_shared<spdlog::sinks::ostream_sink_mt>(*console);
        logger().addSink(extra, LogLevel::Verbose);
        logger().removeSink(extra);
    }
    for (auto& thread : threads)
        thread.join();
    const auto lines = linesOf(sink->currentLogFilePath());
    // 4 threads × 300 lines = 1200 lines. Each one ending in " end" shows that no two lines were
    // interleaved.
    ASSERT_EQ(lines.size(), 1200u);
    for (const auto& line : lines)
        ASSERT_TRUE(line.size() > 4 && line.substr(line.size() - 4) == " end") << line;
}

TEST(LogFallbackTest, WithoutAnEnvironmentLinesGoToTheConsole)
{
    // Outside any environment, Logger::current() is a fallback logger that can write to the
    // console but cannot install a file sink.
    ASSERT_EQ(host::AppEnvironment::currentOrNull(), nullptr);
    Logger& fallback = Logger::current();
    auto console = std::make_shared<std::ostringstream>();
    fallback.installConsoleSink(std::make_shared<spdlog::sinks::ostream_sink_mt>(*console));
    LOG_WARN("no environment {}", 1);
    EXPECT_TRUE(contains(console->str(), "[WARN] [LogTest.cpp:")) << console->str();
    EXPECT_TRUE(contains(console->str(), "no environment 1"));
    EXPECT_EQ(fallback.installFileSink(), nullptr);
    EXPECT_TRUE(fallback.currentLogFilePath().empty());
    // Restores the stderr console sink, so later tests do not write into this local stream.
    fallback.installConsoleSink(); // back to stderr
    {
        host::ScopedAppEnvironment env;
        // While an environment exists, it supplies its own logger. After the environment's scope
        // ends, the fallback logger is current again.
        EXPECT_NE(&Logger::current(), &fallback);
    }
    EXPECT_EQ(&Logger::current(), &fallback);
}

} // namespace

TEST(EscapeForLogTest, OutsideTextCannotForgeLinesAndIsCutAtACharacterBoundary)
{
    struct Case {
        const char* name;
        std::string text;
        std::size_t limit;
        std::string expected;
    };
    // Control bytes become \n, \r, \t or \xNN. The limit counts input bytes, and a cut is marked
    // with the total byte count. For "ab收c" with limit 3: a and b take 2 bytes, and 收's 3 bytes
    // would pass the limit, so the cut falls after "ab", out of 6 bytes in all.
    const Case cases[] = {
        {"plain and Chinese text stay", "收到 {\"a\":1}", 100, "收到 {\"a\":1}"},
        {"a forged line", "ok\n[2026-12-14 10:00:00.000] [info] forged", 100, "ok\\n[2026-12-14 10:00:00.000] [info] forged"},
        {"carriage return, tab, escape, bell, delete", std::string("a\rb\tc\x1b[2Jd\x07\x7f", 12), 100, "a\\rb\\tc\\x1b[2Jd\\x07\\x7f"},
        {"a zero byte", std::string("a\0b", 3), 100, "a\\x00b"},
        {"cut after the limit", std::string(10, 'x'), 4, "xxxx…(cut, 10 bytes in all)"},
        // "收" is three bytes: a limit inside it keeps the whole character out.
        {"never half a character", "ab收c", 3, "ab…(cut, 6 bytes in all)"},
        {"exactly the limit is not cut", "abcd", 4, "abcd"},
        {"a control character last", "abc\n", 100, "abc\\n"},
        {"a control character first", "\tabc", 100, "\\tabc"},
        {"cut right after a control character", "ab\ncd", 3, "ab\\n…(cut, 5 bytes in all)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(host::escapeForLog(c.text, c.limit), c.expected);
    }
    // The default limit is a few kB whatever arrives.
    auto line = host::escapeForLog(std::string(1 << 20, '\n'));
    EXPECT_LT(line.size(), 16u * 1024);
    EXPECT_EQ(line.find('\n'), std::string::npos);
}
