/*
 * Builds and sends test failure events. properties copies para and sets type, channel, imei and
 * sn, overwriting any keys of the same name in para. track logs a masked copy and then passes the
 * unmasked properties to the sensor manager.
 */
#include "app/telemetry/ZQTestFailEvent.h"

#include "app/core/DataManager.h"
#include "app/core/Util.h"
#include "app/request/VeltraLogMask.h"
#include "app/telemetry/ZQSensorManager.h"
#include "host/foundation/Log.h"

nlohmann::json ZQTestFailEvent::properties(std::string_view type, const nlohmann::json& para)
{
    // A para that is not an object, such as an array or null, is dropped rather than wrapped.
    nlohmann::json event = para.is_object() ? para : nlohmann::json::object();
    event["type"] = std::string(type);
    event["channel"] = DataManager::sharedInstance().getChannelName().value_or("unknown");
    const auto imei = Util::deStringValueForKey("IMEI");
    event["imei"] = Util::isEmpty(imei) ? std::string("unknown") : *imei;
    const auto serial = Util::deStringValueForKey("SERIAL");
    event["sn"] = Util::isEmpty(serial) ? std::string("unknown") : *serial;
    return event;
}

void ZQTestFailEvent::track(std::string_view eventName, std::string_view type, const nlohmann::json& para)
{
    const nlohmann::json event = properties(type, para);
    LOG_INFO("{}: {}", eventName, VeltraLogMask::maskJson(event).dump());
    ZQSensorManager::shareManager().trackEventWithName(std::string(eventName), event);
}
