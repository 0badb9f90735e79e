/*
 * Collects analytics events in a bounded queue and posts them in batches. track merges the super
 * properties with the event's own, stamps the time in milliseconds and queues the event.
 * flushIfDue posts once the bulk size is reached, and the repeating timer that start schedules on
 * the main loop flushes whatever is queued. flush takes the whole queue under the mutex, m_posting
 * allows only one post at a time, and a failed post returns its batch to the head of the queue.
 */
#include "app/telemetry/ZQAnalyticsClient.h"

#include "host/foundation/AppEnvironment.h"
#include "host/foundation/Log.h"
#include "host/foundation/UserDefaults.h"
#include "host/net/HttpClient.h"

#include <cmath>

ZQAnalyticsClient::ZQAnalyticsClient() = default;
ZQAnalyticsClient::~ZQAnalyticsClient() = default;

ZQAnalyticsClient& ZQAnalyticsClient::sharedInstance()
{
    return host::AppEnvironment::current().singleton<ZQAnalyticsClient>();
}

void ZQAnalyticsClient::start(Options options)
{
    {
        std::lock_guard lock(m_mutex);
        m_options = std::move(options);
        m_started = true;
    }
    // Calling start again drops the old timer; an interval of zero or less leaves no timer, so
    // events go only when the bulk size is reached.
    m_timer.reset();
    if (m_options.flushInterval > 0) {
        std::weak_ptr<ZQAnalyticsClient> weak = std::static_pointer_cast<ZQAnalyticsClient>(shared_from_this());
        m_timer = host::Timer::scheduled(host::Seconds(m_options.flushInterval), true, [weak](host::Timer&) {
            if (auto self = weak.lock())
                self->flush();
        }, &host::AppEnvironment::current().mainLoop());
    }
    flushIfDue();
}

bool ZQAnalyticsClient::isStarted() const
{
    std::lock_guard lock(m_mutex);
    return m_started;
}

void ZQAnalyticsClient::registerSuperProperties(const nlohmann::json& properties)
{
    // Anything other than an object is ignored; keys already registered are overwritten.
    if (!properties.is_object())
        return;
    std::lock_guard lock(m_mutex);
    for (auto it = properties.begin(); it != properties.end(); ++it)
        m_superProperties[it.key()] = *it;
}

nlohmann::json ZQAnalyticsClient::superProperties() const
{
    std::lock_guard lock(m_mutex);
    return m_superProperties;
}

void ZQAnalyticsClient::track(const std::string& event, const nlohmann::json& properties)
{
    auto now = host::AppEnvironment::current().clock().secondsSince1970();
    {
        std::lock_guard lock(m_mutex);
        nlohmann::json merged = m_superProperties;
        // The event's own properties override super properties with the same key.
        if (properties.is_object())
            for (auto it = properties.begin(); it != properties.end(); ++it)
                merged[it.key()] = *it;
        // The time is whole milliseconds since 1970: a clock reading of 12.3456 s gives 12345.
        m_queue.push_back({{"event", event}, {"time", static_cast<std::int64_t>(std::floor(now * 1000))}, {"properties", merged}});
        // Past kQueueLimit the oldest events are dropped.
        while (m_queue.size() > kQueueLimit)
            m_queue.pop_front();
    }
    if (m_logEnabled)
        LOG_DEBUG("analytics event {}", event);
    flushIfDue();
}

void ZQAnalyticsClient::trackInstallation(const std::string& event)
{
    auto& defaults = host::UserDefaults::standard();
    // The flag is set only after the event is queued, so the event is tracked once per
    // installation.
    if (defaults.boolForKey(kInstallTrackedKey))
        return;
    track(event);
    defaults.setBool(kInstallTrackedKey, true);
}

void ZQAnalyticsClient::enableAutoTrack(unsigned mask)
{
    m_autoTrackMask = mask;
    // Only the app-start bit acts here; the rest of the mask is just stored.
    if (mask & kAutoTrackAppStart)
        track("AppStart");
}

std::size_t ZQAnalyticsClient::queuedCount() const
{
    std::lock_guard lock(m_mutex);
    return m_queue.size();
}

bool ZQAnalyticsClient::isFlushing() const
{
    std::lock_guard lock(m_mutex);
    return m_posting;
}

void ZQAnalyticsClient::flushIfDue()
{
    bool due = false;
    {
        std::lock_guard lock(m_mutex);
        // A bulk size of 0 counts as 1; with a bulk size of 20, 19 queued events wait for the
        // timer or the next track.
        due = m_started && !m_queue.empty() && m_queue.size() >= std::max<std::size_t>(1, m_options.flushBulkSize);
    }
    if (due)
        flush();
}

void ZQAnalyticsClient::flush()
{
    nlohmann::json batch = nlohmann::json::array();
    std::string url;
    {
        std::lock_guard lock(m_mutex);
        // With no server URL, or while a post is in flight, the events stay queued.
        if (!m_started || m_posting || m_queue.empty() || m_options.serverURL.empty())
            return;
        for (auto& event : m_queue)
            batch.push_back(std::move(event));
        m_queue.clear();
        m_posting = true;
        url = m_options.serverURL;
    }
    host::net::HttpRequest request("POST", url);
    request.setJsonBody(batch);
    request.timeout = host::Seconds(30);
    std::weak_ptr<ZQAnalyticsClient> weak = std::static_pointer_cast<ZQAnalyticsClient>(shared_from_this());
    // The batch is captured by value so that a failed post can put it back.
    host::net::HttpClient::shared().send(std::move(request), [weak, batch](const host::net::HttpResponse& response) {
        auto self = weak.lock();
        if (!self)
            return;
        {
            std::lock_guard lock(self->m_mutex);
            self->m_posting = false;
            if (!response.isSuccess()) {
                // Back to the head of the queue, in their order, for the next flush.
                for (auto it = batch.rbegin(); it != batch.rend(); ++it)
                    self->m_queue.push_front(*it);
                // After a failed post is put back, overflow drops the newest events from the tail.
                while (self->m_queue.size() > kQueueLimit)
                    self->m_queue.pop_back();
            }
        }
        // Events queued during a successful post may already fill a batch, so the bulk size is
        // checked again.
        if (response.isSuccess())
            self->flushIfDue();
        else
            LOG_WARN("analytics post failed ({}); {} events kept", response.statusCode, batch.size());
    });
}
