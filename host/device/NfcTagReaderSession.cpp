/*
 * Passes tags and the ending of a tag-reader session between a HandsetNfc and its callbacks. The
 * reader is held weakly and told through sessionGone when the session invalidates, ends or is
 * destroyed. m_ready gates delivery and makes invalidate and end take effect once.
 */
#include "host/device/NfcTagReaderSession.h"

#include "host/device/HandsetNfc.h"

namespace host::device {

NfcTagReaderSession::NfcTagReaderSession(std::weak_ptr<HandsetNfc> reader,
                                         std::function<void(const std::vector<NfcTag>&)> onTags,
                                         std::function<void(int)> onInvalidate)
    : m_reader(std::move(reader)), m_onTags(std::move(onTags)), m_onInvalidate(std::move(onInvalidate))
{
}

NfcTagReaderSession::~NfcTagReaderSession()
{
    // The reader is told on destruction even after an earlier invalidate or end.
    if (auto reader = m_reader.lock())
        reader->sessionGone(this);
}

void NfcTagReaderSession::invalidate()
{
    // invalidate ends the session without calling m_onInvalidate; only end reports an error code.
    if (!m_ready)
        return;
    m_ready = false;
    if (auto reader = m_reader.lock())
        reader->sessionGone(this);
}

void NfcTagReaderSession::deliverTags(const std::vector<NfcTag>& tags)
{
    if (m_ready && m_onTags)
        m_onTags(tags);
}

void NfcTagReaderSession::end(int errorCode)
{
    if (!m_ready)
        return;
    m_ready = false;
    // A reader that is already gone is skipped, but the invalidation callback still runs.
    if (auto reader = m_reader.lock())
        reader->sessionGone(this);
    if (m_onInvalidate)
        m_onInvalidate(errorCode);
}

} // namespace host::device
