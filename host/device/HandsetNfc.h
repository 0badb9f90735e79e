#pragma once
// The NFC reader of the simulated phone and its tag-reading sessions. Tags and endings reach the
// running sessions on the main queue.
#include "host/device/HandsetProfile.h"
#include "host/foundation/Guarded.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace host::device {

class NfcTagReaderSession;

inline constexpr int kNfcErrorUserCanceled = 200;   // reader session ended by the operator
inline constexpr int kNfcErrorTimeout = 201;        // reader session timed out

struct NfcTag {
    std::string type = "iso14443";        // "iso14443", "iso15693", "felica", "miFare"
    std::vector<std::uint8_t> identifier;
};

class HandsetNfc : public std::enable_shared_from_this<HandsetNfc> {
public:
    explicit HandsetNfc(const HandsetProfile& profile) : m_state(State{profile.nfcReadingAvailable, {}}) {}

    bool readingAvailable() const;
    // A phone without a reader ends the session at once (feature unsupported).
    std::shared_ptr<NfcTagReaderSession> beginSession(std::function<void(const std::vector<NfcTag>&)> onTags,
                                                      std::function<void(int errorCode)> onInvalidate);
    // Reaches the sessions that are running (main queue).
    void injectTags(std::vector<NfcTag> tags);
    void endSessions(int errorCode);

    void store(HandsetProfile& into) const;
    ErrorOr<void> overlay(const nlohmann::json& patch);

private:
    friend class NfcTagReaderSession;
    void sessionGone(NfcTagReaderSession* session);
    // Calls f on each running session, main thread; one ended by an earlier one's callback is skipped.
    template <class F>
    void eachLiveSession(F f);

    struct State {
        bool readingAvailable = false;
        std::vector<NfcTagReaderSession*> sessions;
    };
    Guarded<State> m_state;
};

} // namespace host::device
