/*
 * Models an application on a simulated handset: its lifecycle state, URL opening and queries,
 * background tasks, pasteboard, idle timer, and home and lock behaviour. Every method except
 * announce reads or changes one shared State through m_state.with. The constructor, store and
 * overlay all move the same three profile fields between a HandsetProfile and that State. advance
 * only checks and applies a lifecycle transition, while announce publishes an event to m_events
 * and the notification centre without looking at the state, so callers choose whether to announce
 * after advancing.
 */
#include "host/device/HandsetApplication.h"

#include "host/device/HandsetFacility.h"
#include "host/foundation/NotificationCenter.h"

#include <algorithm>

namespace host::device {

namespace {

std::string lowerCase(std::string_view text)
{
    std::string out(text);
    // The cast to unsigned char keeps std::tolower away from negative char values, which it does
    // not accept.
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// The scheme of a URL text, lower-cased; empty when there is none.
std::string schemeOf(std::string_view url)
{
    auto colon = url.find(':');
    // A leading colon counts as no scheme, so ":123" gives an empty string, and "TEL:123" gives
    // "tel".
    if (colon == std::string_view::npos || colon == 0)
        return {};
    return lowerCase(url.substr(0, colon));
}

bool openable(const std::vector<std::string>& schemes, const std::string& scheme)
{
    if (scheme.empty())
        return false;
    // The query scheme is already lower-cased by schemeOf, and each listed scheme is lowered here,
    // so "Tel" in the profile matches "tel:1".
    return std::any_of(schemes.begin(), schemes.end(), [&](const std::string& s) { return lowerCase(s) == scheme; });
}

std::string_view notificationName(ApplicationEvent event)
{
    switch (event) {
    case ApplicationEvent::WillResignActive: return kApplicationWillResignActiveNotification;
    case ApplicationEvent::DidEnterBackground: return kApplicationDidEnterBackgroundNotification;
    case ApplicationEvent::WillEnterForeground: return kApplicationWillEnterForegroundNotification;
    case ApplicationEvent::DidBecomeActive: return kApplicationDidBecomeActiveNotification;
    case ApplicationEvent::WillTerminate: return kApplicationWillTerminateNotification;
    }
    // Reached only for a value outside the listed events, which maps to an empty notification
    // name.
    return {};
}

} // namespace

HandsetApplication::HandsetApplication(const HandsetProfile& profile)
{
    // Only these three profile fields are copied in, and the rest of State keeps its defaults.
    m_state.with([&](State& s) {
        s.openableSchemes = profile.openableSchemes;
        s.pasteboard = profile.pasteboard;
        s.installsProfiles = profile.installsProfiles;
    });
}

bool HandsetApplication::installsProfiles() const
{
    return m_state.with([](const State& s) { return s.installsProfiles; });
}

ApplicationState HandsetApplication::state() const
{
    return m_state.with([](const State& s) { return s.state; });
}

bool HandsetApplication::advance(ApplicationEvent event)
{
    // An event that does not fit the current state returns false and changes nothing. For example,
    // DidBecomeActive from Background fails until WillEnterForeground has moved the state to
    // Inactive.
    return m_state.with([event](State& s) {
        ApplicationState& state = s.state;
        switch (event) {
        case ApplicationEvent::WillResignActive:
            if (state != ApplicationState::Active)
                return false;
            state = ApplicationState::Inactive;
            return true;
        case ApplicationEvent::DidEnterBackground:
            if (state != ApplicationState::Inactive)
                return false;
            state = ApplicationState::Background;
            return true;
        case ApplicationEvent::WillEnterForeground:
            if (state != ApplicationState::Background)
                return false;
            state = ApplicationState::Inactive;
            return true;
        case ApplicationEvent::DidBecomeActive:
            if (state != ApplicationState::Inactive)
                return false;
            state = ApplicationState::Active;
            return true;
        case ApplicationEvent::WillTerminate:
            // Termination is accepted from any state and leaves the state as it was.
            return true;
        }
        return false;
    });
}

void HandsetApplication::announce(ApplicationEvent event)
{
    m_events.sendNext(event);
    NotificationCenter::defaultCenter().post(notificationName(event));
}

bool HandsetApplication::idleTimerDisabled() const
{
    return m_state.with([](const State& s) { return s.idleTimerDisabled; });
}

void HandsetApplication::setIdleTimerDisabled(bool disabled)
{
    m_state.with([disabled](State& s) { s.idleTimerDisabled = disabled; });
}

bool HandsetApplication::canOpenURL(std::string_view url)
{
    std::string scheme = schemeOf(url);
    return m_state.with([&](State& s) {
        // Every query is recorded before the check, so queries that fail are logged too.
        s.canOpenQueries.emplace_back(url);
        return openable(s.openableSchemes, scheme);
    });
}

HandsetApplication::Opening HandsetApplication::openURL(std::string_view url)
{
    std::string scheme = schemeOf(url);
    bool opened = m_state.with([&](State& s) {
        // The URL is logged even when it cannot be opened.
        s.openedURLs.emplace_back(url);
        return openable(s.openableSchemes, scheme);
    });
    Opening opening;
    if (!opened)
        return opening;
    opening.opened = true;
    if (scheme == "tel" || scheme == "telprompt") {
        std::string_view number = url.substr(scheme.size() + 1);
        while (number.starts_with("/"))
            number.remove_prefix(1);
        opening.dialled = std::string(number);
    } else if (url == kOpenSettingsURLString || scheme == "prefs" || scheme == "app-prefs" || scheme == "app-settings") {
        opening.settings = true;
    }
    return opening;
}

std::vector<std::string> HandsetApplication::openedURLs() const
{
    return m_state.with([](const State& s) { return s.openedURLs; });
}

std::vector<std::string> HandsetApplication::canOpenQueries() const
{
    return m_state.with([](const State& s) { return s.canOpenQueries; });
}

unsigned HandsetApplication::beginBackgroundTask(std::string name, std::function<void()> expiry)
{
    return m_state.with([&](State& s) {
        // Ids increase with each call and are never reused after endBackgroundTask.
        unsigned id = s.nextTaskId++;
        s.backgroundTasks.push_back(BackgroundTask{id, std::move(name), std::move(expiry)});
        return id;
    });
}

void HandsetApplication::endBackgroundTask(unsigned id)
{
    m_state.with([id](State& s) {
        // An unknown id removes nothing, and every task holding that id is removed.
        std::erase_if(s.backgroundTasks, [id](const BackgroundTask& t) { return t.id == id; });
    });
}

std::vector<unsigned> HandsetApplication::backgroundTasks() const
{
    return m_state.with([](const State& s) {
        std::vector<unsigned> ids;
        for (const auto& t : s.backgroundTasks)
            ids.push_back(t.id);
        return ids;
    });
}

std::vector<std::function<void()>> HandsetApplication::expiryHandlers() const
{
    // Tasks without an expiry handler are skipped. The handlers are returned as copies, and the
    // tasks stay registered.
    return m_state.with([](const State& s) {
        std::vector<std::function<void()>> handlers;
        for (const auto& t : s.backgroundTasks)
            if (t.expiry)
                handlers.push_back(t.expiry);
        return handlers;
    });
}

std::optional<std::string> HandsetApplication::pasteboardString() const
{
    return m_state.with([](const State& s) { return s.pasteboard; });
}

void HandsetApplication::setPasteboardString(std::optional<std::string> text)
{
    m_state.with([&](State& s) { s.pasteboard = std::move(text); });
}

bool HandsetApplication::pressHome()
{
    return m_state.with([](State& s) {
        // Each press flips homeLeft and returns its new value, so successive presses alternate.
        s.homeLeft = !s.homeLeft;
        return s.homeLeft;
    });
}

void HandsetApplication::lockedOver()
{
    // The flag is true only if the app was not already in Background when the lock came over it.
    m_state.with([](State& s) { s.backgroundedByLock = s.state != ApplicationState::Background; });
}

bool HandsetApplication::unlockedResumes()
{
    // The flag is reported once and then cleared, so a second call returns false until lockedOver
    // runs again.
    return m_state.with([](State& s) { return std::exchange(s.backgroundedByLock, false); });
}

void HandsetApplication::store(HandsetProfile& into) const
{
    m_state.with([&](const State& s) {
        into.openableSchemes = s.openableSchemes;
        into.pasteboard = s.pasteboard;
        into.installsProfiles = s.installsProfiles;
    });
}

ErrorOr<void> HandsetApplication::overlay(const nlohmann::json& patch)
{
    // overlayPart gets one copier from State to profile and one back. Both handle the same three
    // fields as the constructor and store, so a new profile field belongs in all four places.
    return overlayPart(
        m_state, patch,
        [](const State& s, HandsetProfile& p) {
            p.openableSchemes = s.openableSchemes;
            p.pasteboard = s.pasteboard;
            p.installsProfiles = s.installsProfiles;
        },
        [](const HandsetProfile& p, State& s) {
            s.openableSchemes = p.openableSchemes;
            s.pasteboard = p.pasteboard;
            s.installsProfiles = p.installsProfiles;
        });
}

} // namespace host::device
