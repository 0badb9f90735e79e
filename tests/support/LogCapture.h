#pragma once
// Collects every log line written, at any level, while it lives.
#include "host/foundation/Log.h"

#include <spdlog/sinks/ostream_sink.h>

#include <memory>
#include <sstream>
#include <string>
#include <string_view>

namespace testsupport {

class LogCapture {
public:
    LogCapture() : m_sink(std::make_shared<spdlog::sinks::ostream_sink_mt>(m_lines))
    {
        host::Logger::current().addSink(m_sink, host::LogLevel::Verbose);
    }
    ~LogCapture() { host::Logger::current().removeSink(m_sink); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::string text() const { return m_lines.str(); }
    bool contains(std::string_view part) const { return text().find(part) != std::string::npos; }
    // How many times part was written.
    std::size_t count(std::string_view part) const
    {
        const std::string all = text();
        std::size_t n = 0;
        for (auto pos = all.find(part); pos != std::string::npos; pos = all.find(part, pos + part.size()))
            ++n;
        return n;
    }
    void clear() { m_lines.str(""); }

private:
    std::ostringstream m_lines;
    std::shared_ptr<spdlog::sinks::ostream_sink_mt> m_sink;
};

} // namespace testsupport
