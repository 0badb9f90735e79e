#pragma once
// The usage-analytics client: events with a name, a time and properties (the registered super
// properties merged under the event's own) are queued and posted as one JSON array to the collection
// URL. With a bulk size of 0 or 1 every event is posted at once; a larger bulk size waits for that
// many. A flush interval above 0 also posts what is queued on that period. A post that fails puts its
// events back at the head of the queue for the next flush (at most kQueueLimit events are kept).
#include "host/foundation/Object.h"
#include "host/foundation/Timer.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

class ZQAnalyticsClient : public host::Object {
public:
    struct Options {
        std::string serverURL;
        nlohmann::json launchOptions;   // what the application was launched with (kept for the client)
        bool debugMode = false;
        double flushInterval = 0;   // seconds; 0: no periodic flush
        std::size_t flushBulkSize = 0;
    };
    // Event kinds of automatic tracking.
    static constexpr unsigned kAutoTrackAppStart = 1;
    static constexpr unsigned kAutoTrackAppEnd = 2;
    static constexpr unsigned kAutoTrackAppClick = 4;
    static constexpr unsigned kAutoTrackAppViewScreen = 8;
    static constexpr std::size_t kQueueLimit = 1000;
    // The user-defaults flag of the installation event.
    static constexpr std::string_view kInstallTrackedKey = "ZQAnalyticsInstallTracked";

    ZQAnalyticsClient();
    ~ZQAnalyticsClient() override;

    static ZQAnalyticsClient& sharedInstance();

    void start(Options options);
    bool isStarted() const;
    const Options& options() const { return m_options; }

    void registerSuperProperties(const nlohmann::json& properties);
    nlohmann::json superProperties() const;

    void track(const std::string& event, const nlohmann::json& properties = nlohmann::json::object());
    // The installation event, once per installation.
    void trackInstallation(const std::string& event);
    // Automatic tracking of the kinds in mask (application start is tracked at once).
    void enableAutoTrack(unsigned mask);
    unsigned autoTrackMask() const { return m_autoTrackMask; }
    void enableLog(bool enabled) { m_logEnabled = enabled; }

    // Posts what is queued (one post at a time).
    void flush();
    std::size_t queuedCount() const;
    // A post is on its way.
    bool isFlushing() const;

private:
    void flushIfDue();

    mutable std::mutex m_mutex;
    Options m_options;
    bool m_started = false;
    bool m_posting = false;
    bool m_logEnabled = false;
    unsigned m_autoTrackMask = 0;
    nlohmann::json m_superProperties = nlohmann::json::object();
    std::deque<nlohmann::json> m_queue;
    std::unique_ptr<host::Timer> m_timer;
};
