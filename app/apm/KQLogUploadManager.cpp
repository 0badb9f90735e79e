#include "app/apm/KQLogUploadManager.h"

#include "app/apm/KQApmSDK.h"
#include "app/telemetry/ZQTelemetrySettings.h"
#include "host/foundation/AppEnvironment.h"
#include "host/foundation/DispatchQueue.h"
#include "host/foundation/Log.h"
#include "host/net/HttpClient.h"

KQLogUploadManager::KQLogUploadManager()
{
    m_qt.reserve(5);
    LOG_INFO("APM 定时任务: 初始化成功");
    // The timer runs on the main loop: the firing only takes the list and hands a post to the
    // network thread, and it follows the loop's clock (a ManualClock in tests).
    m_timer = host::Timer::scheduled(host::Seconds(kIntervalSeconds), true, [](host::Timer&) {
        if (auto* env = host::AppEnvironment::currentOrNull())
            env->singleton<KQLogUploadManager>().uploadPerformanceMetrics();
    }, &host::AppEnvironment::current().mainLoop());
    // The first firing comes at once.
    host::DispatchQueue::main().async([] {
        if (auto* env = host::AppEnvironment::currentOrNull())
            env->singleton<KQLogUploadManager>().uploadPerformanceMetrics();
    });
}

KQLogUploadManager::~KQLogUploadManager() = default;

KQLogUploadManager& KQLogUploadManager::sharedManager()
{
    return host::AppEnvironment::current().singleton<KQLogUploadManager>();
}

void KQLogUploadManager::inserQtObject(nlohmann::json record)
{
    std::lock_guard lock(m_mutex);
    m_qt.push_back(std::move(record));
    if (m_qt.size() > kLimit)
        m_qt.erase(m_qt.begin(), m_qt.begin() + static_cast<std::ptrdiff_t>(m_qt.size() - kLimit));
}

bool KQLogUploadManager::isNeedUpload() const
{
    std::lock_guard lock(m_mutex);
    return !m_qt.empty();
}

std::vector<nlohmann::json> KQLogUploadManager::qt() const
{
    std::lock_guard lock(m_mutex);
    return m_qt;
}

std::string KQLogUploadManager::createBodyWithParameters(const nlohmann::json& records)
{
    // Records carry reply headers (sw-tid) as the server sent them: a stray non-UTF-8 byte must not
    // throw out of the timer, so it goes out as U+FFFD.
    return records.dump(4, ' ', false, nlohmann::json::error_handler_t::replace);
}

void KQLogUploadManager::uploadPerformanceMetrics()
{
    if (!isNeedUpload())
        return;
    auto url = ZQTelemetrySettings::monitoringCollectorURL(KQApmSDK::shared().serverState());
    if (url.empty())
        return;
    nlohmann::json records = nlohmann::json::array();
    {
        std::lock_guard lock(m_mutex);
        for (auto& record : m_qt)
            records.push_back(std::move(record));
        m_qt.clear();
    }
    host::net::HttpRequest request("POST", url);
    request.setRawBody(createBodyWithParameters(records));
    request.timeout = host::Seconds(30);
    host::net::HttpClient::shared().send(std::move(request), [](const host::net::HttpResponse&) {});
}
