#pragma once
// The one way usage events leave the application: every event gets the same base properties, its own
// properties travel as one JSON text ("properties_ext"), and the durations of test items and of a
// whole inspection are measured here. Main thread only.
#include "app/core/BaseTestItem.h"
#include "host/foundation/Object.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

class ZQSensorManager : public host::Object {
public:
    static constexpr std::string_view kCustomDefinedEvent = "CustomDefined";
    static constexpr std::string_view kTotalTimeKey = "totalTime";

    static ZQSensorManager& shareManager();

    // Starts the analytics client as the application does: the collection URL with the launch options,
    // no batching, the super properties given (the application delegate decides them), the
    // installation event "AppInstall", automatic tracking of every kind and the client's own log off.
    static void startAnalytics(const nlohmann::json& superProperties, const nlohmann::json& launchOptions);

    void trackEventWithName(const std::optional<std::string>& name, const std::optional<nlohmann::json>& extPara);
    void track(std::int64_t eventNumber, const std::optional<nlohmann::json>& extPara);
    // 0 the empty name, 1 "checker_over", any other nothing.
    static std::optional<std::string> eventNameWith(std::int64_t eventNumber);
    void trackImei(const std::string& imei);
    void trackQuestionArray(const nlohmann::json& answers);

    // Remembers now under the item's key; logs and remembers nothing for an object without one.
    void recordBeginTime(const std::shared_ptr<host::Object>& item);
    void uploadRecord(const std::shared_ptr<host::Object>& item);
    void recordTotalBeginTime();
    void uploadTotalRecord();

    // Now in milliseconds since 1970 ("%lld").
    static std::string getNowTimeTimestamp();
    static std::optional<std::string> periodKey(const std::shared_ptr<host::Object>& object);
    std::optional<std::int64_t> testPeriod(const std::shared_ptr<host::Object>& item);
    static nlohmann::json basePara();

    std::map<std::string, std::string>& beginTimeDict() { return m_beginTimeDict; }
    void setBeginTimeDict(std::map<std::string, std::string> times) { m_beginTimeDict = std::move(times); }
    void resetTimeDict() { m_beginTimeDict.clear(); }
    bool isShouldUploadDuration() const { return m_isShouldUploadDuration; }
    void setIsShouldUploadDuration(bool value) { m_isShouldUploadDuration = value; }

    // The analytics client's track operation is used unless a test gives another.
    using Tracker = std::function<void(const std::string& event, const nlohmann::json& properties)>;
    void setTracker(Tracker tracker) { m_tracker = std::move(tracker); }

private:
    void send(const std::string& name, const nlohmann::json& properties);

    std::map<std::string, std::string> m_beginTimeDict;
    bool m_isShouldUploadDuration = false;
    Tracker m_tracker;
};
