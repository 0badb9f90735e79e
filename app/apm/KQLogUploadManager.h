#pragma once
// Collects the monitoring records and posts them as one JSON array to the collector of the
// monitoring state, at once when it is made and then every 10 seconds. The list is taken and emptied
// in one step under its lock, so no record is sent twice; a failed post loses its records. The list
// keeps at most kLimit records (the oldest go first) while no collector is set.
#include "host/foundation/Timer.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <mutex>
#include <vector>

class KQLogUploadManager {
public:
    static constexpr std::size_t kLimit = 1000;
    static constexpr double kIntervalSeconds = 10;

    KQLogUploadManager();
    ~KQLogUploadManager();

    static KQLogUploadManager& sharedManager();

    void inserQtObject(nlohmann::json record);
    bool isNeedUpload() const;
    // Posts what is listed (when a collector is set).
    void uploadPerformanceMetrics();
    static std::string createBodyWithParameters(const nlohmann::json& records);

    std::vector<nlohmann::json> qt() const;

private:
    mutable std::mutex m_mutex;
    std::vector<nlohmann::json> m_qt;
    std::unique_ptr<host::Timer> m_timer;
};
