#pragma once
// Helpers the core library's tests share: a log capture and handset changes.
#include "host/device/Handset.h"
#include "host/foundation/Log.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <spdlog/sinks/ostream_sink.h>

#include <memory>
#include <sstream>
#include <string>

namespace core_test {

// Collects every log line written while it lives.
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
    bool contains(const std::string& part) const { return text().find(part) != std::string::npos; }
    void clear() { m_lines.str(""); }

private:
    std::ostringstream m_lines;
    std::shared_ptr<spdlog::sinks::ostream_sink_mt> m_sink;
};

inline void applyHandset(const nlohmann::json& patch)
{
    auto applied = host::device::Handset::current().apply(patch);
    ASSERT_TRUE(applied.ok()) << applied.error().reason;
}

} // namespace core_test
