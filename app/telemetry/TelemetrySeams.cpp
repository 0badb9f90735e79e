#include "app/telemetry/TelemetrySeams.h"

#include "app/core/AppSeam.h"
#include "app/core/ZQUsageEvents.h"
#include "app/request/VeltraLogUploader.h"
#include "app/telemetry/ZQLogManager.h"
#include "app/telemetry/ZQSensorManager.h"

namespace {

// The request layer's log upload is the log manager's.
class LogManagerUploader : public VeltraLogUploader {
public:
    void uploadLog(const std::string& hint, int kind, Completion completion) override
    {
        ZQLogManager::sharedManager().uploadLog(hint, kind, std::move(completion));
    }
};

// The inspection record's usage events go through the analytics wrapper.
class SensorManagerUsageEvents : public ZQUsageEvents {
public:
    void track(int kind, const nlohmann::json& properties) override { ZQSensorManager::shareManager().track(kind, properties); }
};

} // namespace

void installTelemetrySeams()
{
    AppSeam<VeltraLogUploader>::install(std::make_shared<LogManagerUploader>());
    AppSeam<ZQUsageEvents>::install(std::make_shared<SensorManagerUsageEvents>());
}
