/*
 * Sends usage events and times test items. Every event goes through trackEventWithName, which
 * starts from basePara and adds the extra properties as one JSON text. The result goes to the test
 * tracker when one is set, and to the analytics client otherwise. Timing keeps millisecond
 * timestamps as decimal strings in m_beginTimeDict. recordBeginTime or recordTotalBeginTime must
 * run before uploadRecord or uploadTotalRecord, which send nothing when the start is missing. The
 * instance is a singleton of the current environment.
 */
#include "app/telemetry/ZQSensorManager.h"

#include "app/core/DataManager.h"
#include "app/core/Util.h"
#include "app/telemetry/ZQAnalyticsClient.h"
#include "app/telemetry/ZQTelemetrySettings.h"
#include "host/foundation/AppEnvironment.h"
#include "host/foundation/Log.h"

#include <cmath>
#include <cstdlib>

namespace {

std::int64_t nowMillis()
{
    // Seconds times 1000, rounded down: 1.2345 seconds gives 1234.
    return static_cast<std::int64_t>(std::floor(host::AppEnvironment::current().clock().secondsSince1970() * 1000));
}

} // namespace

ZQSensorManager& ZQSensorManager::shareManager() { return host::AppEnvironment::current().singleton<ZQSensorManager>(); }

void ZQSensorManager::startAnalytics(const nlohmann::json& superProperties, const nlohmann::json& launchOptions)
{
    auto& client = ZQAnalyticsClient::sharedInstance();
    ZQAnalyticsClient::Options options;
    options.serverURL = ZQTelemetrySettings::analyticsCollectionURL();
    options.launchOptions = launchOptions;
    options.debugMode = false;
    options.flushInterval = 0;
    options.flushBulkSize = 0;
    client.start(options);
    client.registerSuperProperties(superProperties);
    client.trackInstallation("AppInstall");
    client.enableAutoTrack(ZQAnalyticsClient::kAutoTrackAppStart | ZQAnalyticsClient::kAutoTrackAppEnd
                           | ZQAnalyticsClient::kAutoTrackAppClick | ZQAnalyticsClient::kAutoTrackAppViewScreen);
    client.enableLog(false);
}

nlohmann::json ZQSensorManager::basePara()
{
    // Built anew for each event, so a channel or app id that changes later reaches the next event;
    // missing values become empty strings.
    return {
        {"platform", "ios"},
        {"user_key", "0"},
        {"app_channel", DataManager::sharedInstance().getChannelName().value_or("")},
        {"app_id", Util::deStringValueForKey("ZQ_AppId").value_or("")},
        {"app_name", "vel_tra"},
    };
}

void ZQSensorManager::send(const std::string& name, const nlohmann::json& properties)
{
    // An empty Tracker counts as unset, so calling setTracker with an empty function brings the
    // analytics client back.
    if (m_tracker)
        m_tracker(name, properties);
    else
        ZQAnalyticsClient::sharedInstance().track(name, properties);
}

void ZQSensorManager::trackEventWithName(const std::optional<std::string>& name, const std::optional<nlohmann::json>& extPara)
{
    auto properties = basePara();
    // A JSON null counts as no extra properties. When objectToJson gives nothing, the event goes
    // out without properties_ext.
    if (extPara && !extPara->is_null()) {
        if (auto text = DataManager::objectToJson(*extPara))
            properties["properties_ext"] = *text;
    }
    // A missing name goes on as the empty name; whether it is accepted is the collection's matter.
    send(name.value_or(""), properties);
}

std::optional<std::string> ZQSensorManager::eventNameWith(std::int64_t eventNumber)
{
    if (eventNumber == 0)
        return std::string();
    if (eventNumber == 1)
        return std::string("checker_over");
    return std::nullopt;
}

void ZQSensorManager::track(std::int64_t eventNumber, const std::optional<nlohmann::json>& extPara)
{
    trackEventWithName(eventNameWith(eventNumber), extPara);
}

void ZQSensorManager::trackImei(const std::string& imei)
{
    trackEventWithName(std::string(kCustomDefinedEvent),
                       nlohmann::json{{"evnet_type", "normal"},
                                      {"sensors_event_name", "post_imei"},
                                      {"imei", nlohmann::json::array({imei, ""})}});
}

void ZQSensorManager::trackQuestionArray(const nlohmann::json& answers)
{
    trackEventWithName(std::string(kCustomDefinedEvent), answers);
}

std::string ZQSensorManager::getNowTimeTimestamp() { return std::to_string(nowMillis()); }

std::optional<std::string> ZQSensorManager::periodKey(const std::shared_ptr<host::Object>& object)
{
    // Only a BaseTestItem has a key. Any other object, null included, gives none, and the callers
    // then measure and send nothing.
    auto item = std::dynamic_pointer_cast<BaseTestItem>(object);
    if (!item)
        return std::nullopt;
    return item->jsonKey();
}

std::optional<std::int64_t> ZQSensorManager::testPeriod(const std::shared_ptr<host::Object>& item)
{
    auto key = periodKey(item);
    if (!key)
        return std::nullopt;
    auto it = m_beginTimeDict.find(*key);
    if (it == m_beginTimeDict.end())
        return std::nullopt;
    // Example: a start stored as "1000" with now at 4500 gives 3500 ms. The stored start is kept,
    // so a second upload measures from the same start.
    return nowMillis() - std::strtoll(it->second.c_str(), nullptr, 10);
}

void ZQSensorManager::recordBeginTime(const std::shared_ptr<host::Object>& item)
{
    auto key = periodKey(item);
    if (!key) {
        LOG_ERROR("没有获取到检测项的名称：{}", item ? item->className() : std::string("(null)"));
        return;
    }
    // A repeated start for the same key overwrites the earlier one.
    m_beginTimeDict[*key] = getNowTimeTimestamp();
}

void ZQSensorManager::uploadRecord(const std::shared_ptr<host::Object>& item)
{
    auto key = periodKey(item);
    if (!key) {
        LOG_ERROR("analytics record not sent: {} is not a test item", item ? item->className() : std::string("(null)"));
        return;
    }
    auto duration = testPeriod(item);
    // With no recorded start, nothing is sent and no error is logged.
    if (!duration)
        return;
    trackEventWithName(std::string(kCustomDefinedEvent),
                       nlohmann::json{{"check_gap_time", *duration}, {"sensors_click_name", *key}, {"event_type", "click"}});
}

void ZQSensorManager::recordTotalBeginTime()
{
    m_beginTimeDict[std::string(kTotalTimeKey)] = getNowTimeTimestamp();
    m_isShouldUploadDuration = true;
}

void ZQSensorManager::uploadTotalRecord()
{
    auto it = m_beginTimeDict.find(std::string(kTotalTimeKey));
    if (it == m_beginTimeDict.end())
        return;
    auto begin = std::strtoll(it->second.c_str(), nullptr, 10);
    // The start is read before the reset. The reset clears every item's start as well as the
    // total, so item uploads after this send nothing until their starts are recorded again.
    resetTimeDict();
    nlohmann::json properties = {
        {"event_type", "click"}, {"check_all_time", nowMillis() - begin}, {"sensors_click_name", "生成报告"}};
    LOG_INFO("检测用时：{}", properties.dump());
    trackEventWithName(std::string(kCustomDefinedEvent), properties);
}
