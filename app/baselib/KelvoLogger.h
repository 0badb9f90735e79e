#pragma once
// The base library's append-only text file in Documents (not a log of the application: that is the
// levelled logger). Writes from any thread are serialised by the logger's lock, each moved to the end
// of the file and flushed to storage, so texts never interleave.
#include "app/baselib/KelvoBaseModel.h"
#include "host/foundation/FileHandle.h"

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

class KelvoLogger : public JsonModelOf<KelvoLogger, KelvoBaseModel> {
public:
    static const JsonSchema& schema();

    KelvoLogger() = default;
    KelvoLogger(const KelvoLogger& other) : JsonModelOf(other), m_logPath(other.m_logPath) {}

    // Documents/<name>, created empty when missing; nothing when the name leads out of Documents or the
    // file cannot be made.
    static std::shared_ptr<KelvoLogger> initWithfile(std::string_view fileName);

    const std::optional<std::string>& logPath() const { return m_logPath; }
    void writeLog(std::string_view text);
    // The whole file as text (read afresh).
    std::string readLog() const;

private:
    std::optional<std::string> m_logPath;
    std::shared_ptr<host::FileHandle> m_file;
    std::mutex m_lock;
};
