#pragma once
// The application's logging set-up and its log uploads. It installs the console sink and the rolling
// file sink, keeps the crash flag that carries a crash into the next launch, writes the start banner,
// packs the current log file into a zip archive, puts it into object storage and announces it in the
// business's group chat (ZQUploadLogApi). It also keeps the request log's captured requests.
//
// Archives are packed in the container's tmp/ and removed once their bytes are in hand: Documents/
// is what the station's file server shares. Every completion runs on the main thread, also for a
// failure to pack the log (so no overlay waits for a call that never comes).
#include "app/telemetry/ZQNetLogInfo.h"
#include "app/telemetry/ZQUploadLogApi.h"
#include "host/foundation/Object.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace host {
class RollingFileSink;
namespace ui {
class ViewController;
}
} // namespace host

// The plain user-defaults flag set by the crash record and cleared by start().
inline constexpr std::string_view kIsCrashedKey = "isCrashed";
// The message of a completion when the log could not be packed.
inline constexpr std::string_view kLogPackFailedMessage = "日志压缩失败";

class ZQLogManager : public host::Object {
public:
    // (the archive's storage URL, nil) on success; (nil, a message or nil) on failure.
    using Completion = std::function<void(std::optional<std::string> url, std::optional<std::string> message)>;
    // (the archive's bytes, its file name) or (nil, nil).
    using ZipCompletion =
        std::function<void(std::optional<std::vector<std::uint8_t>> data, std::optional<std::string> fileName)>;

    static constexpr std::size_t kRequestLogLimit = 100;

    // Installs the sinks (see sharedManager()).
    ZQLogManager();
    ~ZQLogManager() override;

    // The environment's manager, made on first use.
    static ZQLogManager& sharedManager();
    static std::shared_ptr<ZQLogManager> sharedManagerPtr();

    static bool isCrashed();
    // Clears the crash flag and writes the start banner and the battery level. The flag stays when
    // this run could not pack the crashed run's log (kind 3), so that the next launch tries again.
    void start();
    // Removes every sink and installs a fresh file sink on a new current file (no console sink until
    // the next launch; the old files stay).
    void clearLog();

    // The log file viewer on currentLogFilePath(), titled "Debug日志".
    std::shared_ptr<host::ui::ViewController> logViewController();
    // The request log list, titled "网络请求".
    std::shared_ptr<host::ui::ViewController> requestLogViewController();
    // Switches request capture on (a developer's switch).
    void enableRequestLog();

    void uploadWithAiReportId(const std::string& reportId, Completion complete);
    void uploadLog(const std::string& text, std::int64_t type, Completion complete);
    void uploadWithHint(const std::string& text, Completion complete);
    void uploadWithSerialNo(const std::string& serialNo, Completion complete);
    // Packs the current log file; name is not used.
    void zipData(const std::string& name, ZipCompletion complete);

    // ---- Captured requests (oldest first, at most kRequestLogLimit) ----
    std::vector<ZQNetLogInfoPtr> requestLogArr() const;
    void setRequestLogArr(std::vector<ZQNetLogInfoPtr> records);
    void appendRequestLog(ZQNetLogInfoPtr record);

    const std::shared_ptr<host::RollingFileSink>& fileLogger() const { return m_fileLogger; }
    std::filesystem::path currentLogFilePath() const;

    // ---- Naming ----
    // The report id up to its first "." with only [A-Za-z0-9_-] kept, then ".zip"; a UUID name when
    // nothing is left.
    static std::string archiveNameForReportId(std::string_view reportId);
    // A new UUID, "_", now in milliseconds ("%.f"), ".zip".
    static std::string uniqueArchiveName();
    // Only [A-Za-z0-9_-] of text.
    static std::string sanitizedName(std::string_view text);

private:
    struct Packed {
        std::vector<std::uint8_t> bytes;
        std::string fileName;
    };
    // Packs the current log into tmp/<archiveName>, reads it back and removes it.
    std::optional<Packed> pack(const std::string& archiveName);
    void uploadPacked(std::optional<Packed> packed, const std::string& text, std::int64_t type, Completion complete);
    static void announce(const std::string& url, const std::string& text, std::int64_t type, Completion complete);
    static void deliver(Completion complete, std::optional<std::string> url, std::optional<std::string> message);

    std::shared_ptr<host::RollingFileSink> m_fileLogger;
    // A crash log (kind 3) could not be packed in this run.
    bool m_crashLogUnsent = false;
    mutable std::mutex m_requestLogMutex;
    std::vector<ZQNetLogInfoPtr> m_requestLogArr;
};
