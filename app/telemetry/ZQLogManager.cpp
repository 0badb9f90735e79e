/*
 * Sets up the logger's sinks when the manager is made, then serves log uploads. Each upload packs
 * the current log file into a temporary zip, reads the bytes back and deletes the file, then sends
 * the bytes to object storage. Most upload kinds then announce the storage URL through
 * ZQUploadLogApi before the completion is delivered. The path is pack → uploadPacked → the storage
 * callbacks → announce → deliver, and deliver posts the completion to the main queue. m_fileLogger
 * supplies the log path and is replaced by clearLog. m_crashLogUnsent is set by uploadPacked and
 * read by start(). The captured request records sit behind a mutex and are trimmed from the front.
 */
#include "app/telemetry/ZQLogManager.h"

#include "app/core/DataManager.h"
#include "app/request/OSSUploadManager.h"
#include "app/telemetry/ZQLogArchive.h"
#include "app/telemetry/ZQReqLogURLProtocol.h"
#include "app/telemetry/ZQLogViewController.h"
#include "app/telemetry/ZQRequestLogViewController.h"
#include "host/device/Handset.h"
#include "host/foundation/AppEnvironment.h"
#include "host/foundation/Bundle.h"
#include "host/foundation/ClassRegistry.h"
#include "host/foundation/DispatchQueue.h"
#include "host/foundation/Log.h"
#include "host/foundation/RollingFileSink.h"
#include "host/foundation/UserDefaults.h"
#include "host/foundation/Uuid.h"
#include "host/ui/ViewController.h"

#include <cstdio>
#include <fstream>
#include <iterator>

namespace {

// Only a JSON string yields text here, so any other kind of value falls through to 0 in
// integerValue.
std::optional<std::string> integerText(const nlohmann::json& value)
{
    if (value.is_string())
        return value.get<std::string>();
    return std::nullopt;
}

// The platform's integer reading of a reply value: numbers as such, texts by their leading digits,
// anything else (absent included) as 0.
long long integerValue(const nlohmann::json& object, const char* key)
{
    auto it = object.find(key);
    if (it == object.end())
        return 0;
    if (it->is_number_integer())
        return it->get<long long>();
    // A non-integer number is truncated toward zero: 2.9 reads as 2 and -1.5 as -1.
    if (it->is_number())
        return static_cast<long long>(it->get<double>());
    if (it->is_boolean())
        return it->get<bool>() ? 1 : 0;
    // strtoll skips leading whitespace and reads an optional sign and the leading digits: "12abc"
    // gives 12, and "abc" gives 0.
    if (auto text = integerText(*it))
        return std::strtoll(text->c_str(), nullptr, 10);
    return 0;
}

// Absent and non-string values both give nullopt, so a numeric "errmsg" reads as absent.
std::optional<std::string> textValue(const nlohmann::json& object, const char* key)
{
    auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        return std::nullopt;
    return it->get<std::string>();
}

} // namespace

ZQLogManager::ZQLogManager()
{
    auto& logger = host::Logger::current();
    // A console sink is added only when the logger has none, so making a second manager does not
    // double the console output.
    if (!logger.hasConsoleSink())
        logger.installConsoleSink();
    // The file sink is kept so that currentLogFilePath and clearLog can reach it; code here checks
    // it for null before use.
    m_fileLogger = logger.installFileSink();
}

ZQLogManager::~ZQLogManager() = default;

ZQLogManager& ZQLogManager::sharedManager() { return host::AppEnvironment::current().singleton<ZQLogManager>(); }

std::shared_ptr<ZQLogManager> ZQLogManager::sharedManagerPtr()
{
    return host::AppEnvironment::current().singletonPtr<ZQLogManager>();
}

// The flag is only read here; start() is what clears it.
bool ZQLogManager::isCrashed() { return host::UserDefaults::standard().boolForKey(kIsCrashedKey); }

void ZQLogManager::start()
{
    // m_crashLogUnsent is set only by uploadPacked, so the crash flag survives only if packing the
    // crash log failed before this call.
    if (m_crashLogUnsent) {
        LOG_WARN("崩溃日志压缩失败，下次启动再上传");
    } else {
        auto& defaults = host::UserDefaults::standard();
        defaults.setBool(kIsCrashedKey, false);
        // The cleared flag is written out right away, so a crash later in this run starts from
        // false.
        defaults.synchronize();
    }

    auto& handset = host::device::Handset::current();
    auto identity = handset.identity();
    // A missing channel name prints as an empty field instead of stopping the banner.
    LOG_INFO("【Dorvane】iOS App Started Log \nversion:{} \nchannel:{} \nosVersion:{}",
             host::Bundle::main().shortVersion(), DataManager::sharedInstance().getChannelName().value_or(""),
             identity.systemName + " " + handset.systemVersion());
    handset.setBatteryMonitoringEnabled(true);
    // Monitoring is switched on just before the reading; the level is scaled by 100, so 0.8 logs
    // as "80.00%".
    LOG_INFO("当前电量:{:.2f}%", handset.batteryLevel() * 100);
}

void ZQLogManager::clearLog()
{
    auto& logger = host::Logger::current();
    // This also removes the console sink, and nothing here puts it back.
    logger.removeAllSinks();
    m_fileLogger = logger.installFileSink();
    // A new current file: a fresh sink would otherwise carry on with the newest file, and the cleared
    // log would come back whole at the next opening. The old files stay (their limits remove them).
    if (m_fileLogger)
        m_fileLogger->rollLogFile();
}

std::shared_ptr<host::ui::ViewController> ZQLogManager::logViewController()
{
    auto screen = ZQLogViewController::initWithFilepath(currentLogFilePath());
    screen->setTitle("Debug日志");
    return screen;
}

std::shared_ptr<host::ui::ViewController> ZQLogManager::requestLogViewController()
{
    auto screen = std::make_shared<ZQRequestLogViewController>();
    screen->setTitle("网络请求");
    return screen;
}

void ZQLogManager::enableRequestLog() { ZQReqLogURLProtocol::startFetch(); }

std::filesystem::path ZQLogManager::currentLogFilePath() const
{
    // An empty path means there is no file sink, and pack reports that as "no log file".
    return m_fileLogger ? m_fileLogger->currentLogFilePath() : std::filesystem::path();
}

std::string ZQLogManager::sanitizedName(std::string_view text)
{
    std::string out;
    // Each byte is tested alone, so the bytes of a multi-byte UTF-8 character are all dropped:
    // "ab.c/d" becomes "abcd".
    for (char c : text) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-')
            out += c;
    }
    return out;
}

std::string ZQLogManager::archiveNameForReportId(std::string_view reportId)
{
    // find gives npos when there is no ".", and substr then keeps the whole id. "R-12.log" gives
    // "R-12.zip", while ".x" leaves nothing and falls back to a unique name.
    auto stem = sanitizedName(reportId.substr(0, reportId.find('.')));
    if (stem.empty())
        return uniqueArchiveName();
    return stem + ".zip";
}

std::string ZQLogManager::uniqueArchiveName()
{
    char millis[64];
    // "%.f" has precision 0, so the milliseconds print rounded, with no decimal point.
    std::snprintf(millis, sizeof millis, "%.f", host::AppEnvironment::current().clock().secondsSince1970() * 1000);
    return host::Uuid::generateString() + "_" + millis + ".zip";
}

std::optional<ZQLogManager::Packed> ZQLogManager::pack(const std::string& archiveName)
{
    auto logPath = currentLogFilePath();
    std::error_code error;
    // file_size is asked only for a non-empty path; its error covers a log file that is missing or
    // unreadable.
    auto size = logPath.empty() ? 0 : std::filesystem::file_size(logPath, error);
    if (logPath.empty() || error) {
        LOG_ERROR("日志压缩失败: no log file");
        return std::nullopt;
    }
    LOG_INFO("日志大小 = {:.2f} kb", static_cast<double>(size) / 1024);

    auto& container = host::AppEnvironment::current().container();
    std::filesystem::create_directories(container.tmp(), error);
    auto archivePath = container.tmp() / archiveName;
    auto packed = ZQLogArchive::packFile(logPath, archivePath);
    std::optional<Packed> result;
    if (packed) {
        LOG_INFO("日志压缩成功");
        std::ifstream in(archivePath, std::ios::binary);
        Packed out;
        // The whole archive is read into memory, because the uploaders take the bytes and not a
        // path.
        out.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        out.fileName = archiveName;
        // An archive that reads back empty is treated as a failure, the same as a stream error.
        if (in.bad() || out.bytes.empty())
            LOG_ERROR("日志压缩失败: cannot read the archive");
        else
            result = std::move(out);
    } else {
        LOG_ERROR("日志压缩失败: {}", packed.error().reason);
    }
    // The archive is deleted on success and on failure alike. A remove that returns false without
    // an error means the file was already gone and is not logged.
    if (std::filesystem::exists(archivePath, error) && !std::filesystem::remove(archivePath, error) && error)
        LOG_INFO("删除zip失败：{}", error.message());
    return result;
}

// An empty completion is dropped. Otherwise it is posted to the main queue even from the main
// thread, so callers always get it asynchronously.
void ZQLogManager::deliver(Completion complete, std::optional<std::string> url, std::optional<std::string> message)
{
    if (!complete)
        return;
    host::DispatchQueue::main().async(
        [complete = std::move(complete), url = std::move(url), message = std::move(message)] { complete(url, message); });
}

void ZQLogManager::uploadWithAiReportId(const std::string& reportId, Completion complete)
{
    // The report id is used twice: as the source of the archive name and as the text sent with the
    // announcement.
    uploadPacked(pack(archiveNameForReportId(reportId)), reportId, static_cast<std::int64_t>(ZQUploadLogType::ReportId),
                 std::move(complete));
}

void ZQLogManager::uploadLog(const std::string& text, std::int64_t type, Completion complete)
{
    uploadPacked(pack(uniqueArchiveName()), text, type, std::move(complete));
}

void ZQLogManager::uploadWithHint(const std::string& text, Completion complete)
{
    uploadLog(text, static_cast<std::int64_t>(ZQUploadLogType::Feedback), std::move(complete));
}

void ZQLogManager::uploadPacked(std::optional<Packed> packed, const std::string& text, std::int64_t type,
                                Completion complete)
{
    if (!packed) {
        // A crashed run's log that did not go up is tried again at the next launch.
        if (type == static_cast<std::int64_t>(ZQUploadLogType::Crash))
            m_crashLogUnsent = true;
        deliver(std::move(complete), std::nullopt, std::string(kLogPackFailedMessage));
        return;
    }
    // Both storage callbacks hold the same completion through one shared pointer.
    auto shared = std::make_shared<Completion>(std::move(complete));
    OSSUploadManager::create()->uploadToALiData(
        std::move(packed->bytes), packed->fileName, "",
        [text, type, shared](const std::string& url) {
            // Success hops to the main queue before announcing; announce's own callbacks then
            // deliver through deliver.
            host::DispatchQueue::main().async([url, text, type, shared] {
                if (type == static_cast<std::int64_t>(ZQUploadLogType::ReportId))
                    LOG_INFO("上传阿里云成功");
                announce(url, text, type, *shared);
            });
        },
        [shared](const host::Error& error) {
            LOG_INFO("日志上传失败:{}", error.reason);
            // The storage error's reason becomes the completion's message.
            deliver(*shared, std::nullopt, error.reason);
        });
}

void ZQLogManager::announce(const std::string& url, const std::string& text, std::int64_t type, Completion complete)
{
    auto api = ZQUploadLogApi::initWithLogUrl(url, text, type);
    api->start(
        [url, type, complete](VeltraBaseApi& request) {
            const auto& reply = request.responseJSONObject();
            if (!reply.is_object()) {
                // Only an object can carry the chat service's verdict.
                deliver(complete, std::nullopt, std::nullopt);
                return;
            }
            // The success rule depends on the kind. A ReportId upload needs errmsg to be exactly
            // "ok", so "OK" fails. Every other kind needs StatusCode to read as 0, so
            // {"StatusCode":"0"} succeeds and so does a reply with no StatusCode.
            bool success = type == static_cast<std::int64_t>(ZQUploadLogType::ReportId)
                ? textValue(reply, "errmsg") == std::optional<std::string>("ok")
                : integerValue(reply, "StatusCode") == 0;
            if (success)
                deliver(complete, url, std::nullopt);
            else
                deliver(complete, std::nullopt, textValue(reply, "errmsg"));
        },
        [complete](VeltraBaseApi& request) { deliver(complete, std::nullopt, request.errorDescription()); });
}

void ZQLogManager::uploadWithSerialNo(const std::string& serialNo, Completion complete)
{
    // The serial number keeps only [A-Za-z0-9_-] before it is used in the storage upload.
    auto serial = sanitizedName(serialNo);
    zipData("log", [serial, complete = std::move(complete)](std::optional<std::vector<std::uint8_t>> data,
                                                           std::optional<std::string> fileName) {
        if (!data || !fileName) {
            deliver(complete, std::nullopt, std::string(kLogPackFailedMessage));
            return;
        }
        OSSUploadManager::create()->tarvo_uploadToALiData(
            std::move(*data), serial, *fileName,
            [complete](const std::string& url) {
                // Only a non-empty URL is passed on.
                if (!url.empty())
                    deliver(complete, url, std::nullopt);
            },
            [complete] { deliver(complete, std::nullopt, std::string("Tarvo日志上传失败")); });
    });
}

void ZQLogManager::zipData(const std::string& /*name*/, ZipCompletion complete)
{
    // Packing runs before the completion is checked, so the temporary archive is made and removed
    // even without a listener. The completion runs synchronously on the caller's thread, not
    // through deliver.
    auto packed = pack(uniqueArchiveName());
    if (!complete)
        return;
    if (packed)
        complete(std::move(packed->bytes), std::move(packed->fileName));
    else
        complete(std::nullopt, std::nullopt);
}

std::vector<ZQNetLogInfoPtr> ZQLogManager::requestLogArr() const
{
    std::lock_guard lock(m_requestLogMutex);
    // A copy is returned while the lock is held, so callers can go through it without the lock.
    return m_requestLogArr;
}

void ZQLogManager::setRequestLogArr(std::vector<ZQNetLogInfoPtr> records)
{
    std::lock_guard lock(m_requestLogMutex);
    m_requestLogArr = std::move(records);
    // Records are dropped from the front, so the oldest go first: 105 records lose their first 5.
    while (m_requestLogArr.size() > kRequestLogLimit)
        m_requestLogArr.erase(m_requestLogArr.begin());
}

void ZQLogManager::appendRequestLog(ZQNetLogInfoPtr record)
{
    std::lock_guard lock(m_requestLogMutex);
    m_requestLogArr.push_back(std::move(record));
    // After an append the list is at most one over the limit, so one erase restores it.
    while (m_requestLogArr.size() > kRequestLogLimit)
        m_requestLogArr.erase(m_requestLogArr.begin());
}
