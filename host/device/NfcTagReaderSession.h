#pragma once
// A tag-reading session of the simulated NFC reader, made by Handset::beginNfcSession. Tags injected
// while it runs reach it on the main queue; it ends when invalidated (by the application, the operator
// or a time-out), after which it reports nothing more.
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace host::device {

class HandsetNfc;
struct NfcTag;

class NfcTagReaderSession {
public:
    ~NfcTagReaderSession();
    NfcTagReaderSession(const NfcTagReaderSession&) = delete;
    NfcTagReaderSession& operator=(const NfcTagReaderSession&) = delete;

    bool isReady() const { return m_ready; }
    const std::string& alertMessage() const { return m_alertMessage; }
    void setAlertMessage(std::string text) { m_alertMessage = std::move(text); }
    // Ends the session; the invalidation callback is not called for the application's own ending.
    void invalidate();

private:
    friend class HandsetNfc;
    NfcTagReaderSession(std::weak_ptr<HandsetNfc> reader, std::function<void(const std::vector<NfcTag>&)> onTags,
                        std::function<void(int)> onInvalidate);
    // Main thread.
    void deliverTags(const std::vector<NfcTag>& tags);
    void end(int errorCode);

    std::weak_ptr<HandsetNfc> m_reader;
    std::function<void(const std::vector<NfcTag>&)> m_onTags;
    std::function<void(int)> m_onInvalidate;
    std::string m_alertMessage;
    bool m_ready = true;
};

} // namespace host::device
