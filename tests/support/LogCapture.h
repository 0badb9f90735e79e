#pragma once
// Collects every log line written, at any level, while it lives. Lines come from any thread (the
// station server logs on its I/O thread) while the test reads them: both go through the sink's lock.
#include "host/foundation/Log.h"

#include <spdlog/sinks/base_sink.h>

#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace testsupport {

class LogCapture {
public:
    LogCapture() : m_sink(std::make_shared<Sink>()) { host::Logger::current().addSink(m_sink, host::LogLevel::Verbose); }
    ~LogCapture() { host::Logger::current().removeSink(m_sink); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::string text() const { return m_sink->text(); }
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
    void clear() { m_sink->clear(); }

private:
    class Sink : public spdlog::sinks::base_sink<std::mutex> {
    public:
        std::string text()
        {
            std::lock_guard lock(mutex_);
            return m_text;
        }
        void clear()
        {
            std::lock_guard lock(mutex_);
            m_text.clear();
        }

    protected:
        void sink_it_(const spdlog::details::log_msg& msg) override
        {
            spdlog::memory_buf_t formatted;
            formatter_->format(msg, formatted);
            m_text.append(formatted.data(), formatted.size());
        }
        void flush_() override {}

    private:
        std::string m_text;
    };
    std::shared_ptr<Sink> m_sink;
};

} // namespace testsupport
