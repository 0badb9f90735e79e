#include "host/media/CaptureOutput.h"

#include "host/media/CaptureSession.h"

namespace host::media {

std::vector<CaptureConnectionPtr> CaptureOutput::connections() const
{
    std::lock_guard lock(m_mutex);
    return m_connections;
}

CaptureConnectionPtr CaptureOutput::videoConnection() const
{
    std::lock_guard lock(m_mutex);
    return m_connections.empty() ? nullptr : m_connections.front();
}

std::shared_ptr<CaptureSession> CaptureOutput::session() const
{
    std::lock_guard lock(m_mutex);
    return m_session.lock();
}

void CaptureOutput::framesWantedChanged()
{
    if (auto s = session())
        s->framesWantedChanged();
}

} // namespace host::media
