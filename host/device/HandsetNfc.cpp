/*
 * Keeps the NFC reader flag and the raw pointers of the registered reader sessions in one guarded
 * state. beginSession creates sessions, and sessions leave the list through sessionGone. Injected
 * tags and endings are posted to the main queue and reach the sessions through eachLiveSession.
 * store and overlay copy the flag to and from a profile.
 */
#include "host/device/HandsetNfc.h"

#include "host/device/HandsetFacility.h"
#include "host/device/NfcTagReaderSession.h"

#include <algorithm>

namespace host::device {

bool HandsetNfc::readingAvailable() const
{
    return m_state.with([](const State& s) { return s.readingAvailable; });
}

std::shared_ptr<NfcTagReaderSession> HandsetNfc::beginSession(std::function<void(const std::vector<NfcTag>&)> onTags,
                                                              std::function<void(int)> onInvalidate)
{
    auto session = std::shared_ptr<NfcTagReaderSession>(
        new NfcTagReaderSession(weak_from_this(), std::move(onTags), std::move(onInvalidate)));
    // The flag is checked and the session registered in one locked step. A refused session is
    // still returned to the caller, and is then ended with code 1 from the main queue.
    bool registered = m_state.with([&](State& s) {
        if (!s.readingAvailable)
            return false;
        s.sessions.push_back(session.get());
        return true;
    });
    if (!registered) {
        // Held weakly, so a session the caller has already dropped is neither kept alive nor
        // ended.
        std::weak_ptr<NfcTagReaderSession> weak = session;
        postMain(weak_from_this(), [weak](HandsetNfc&) {
            if (auto s = weak.lock())
                s->end(1);
        });
    }
    return session;
}

template <class F>
void HandsetNfc::eachLiveSession(F f)
{
    // The list is copied so that f runs without the lock, and each pointer is checked again just
    // before its call.
    auto sessions = m_state.with([](const State& s) { return s.sessions; });
    for (auto* session : sessions) {
        bool live = m_state.with([session](const State& s) {
            return std::find(s.sessions.begin(), s.sessions.end(), session) != s.sessions.end();
        });
        if (live)
            f(*session);
    }
}

void HandsetNfc::injectTags(std::vector<NfcTag> tags)
{
    postMain(weak_from_this(), [tags = std::move(tags)](HandsetNfc& self) {
        self.eachLiveSession([&](NfcTagReaderSession& s) { s.deliverTags(tags); });
    });
}

void HandsetNfc::endSessions(int errorCode)
{
    postMain(weak_from_this(), [errorCode](HandsetNfc& self) {
        self.eachLiveSession([&](NfcTagReaderSession& s) { s.end(errorCode); });
    });
}

void HandsetNfc::sessionGone(NfcTagReaderSession* session)
{
    m_state.with([session](State& s) { std::erase(s.sessions, session); });
}

void HandsetNfc::store(HandsetProfile& into) const { into.nfcReadingAvailable = readingAvailable(); }

ErrorOr<void> HandsetNfc::overlay(const nlohmann::json& patch)
{
    return overlayPart(
        m_state, patch, [](const State& s, HandsetProfile& p) { p.nfcReadingAvailable = s.readingAvailable; },
        [](const HandsetProfile& p, State& s) { s.readingAvailable = p.nfcReadingAvailable; });
}

} // namespace host::device
