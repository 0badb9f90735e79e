/*
 * Implements the connection's accessors. Every getter and setter takes the one member mutex, so a
 * value read from another thread is never half-written. The frame-duration setters store only
 * valid durations with a positive value and replace anything else with a default MediaTime.
 */
#include "host/media/CaptureConnection.h"

namespace host::media {

bool CaptureConnection::isEnabled() const
{
    std::lock_guard lock(m_mutex);
    return m_enabled;
}

void CaptureConnection::setEnabled(bool enabled)
{
    std::lock_guard lock(m_mutex);
    m_enabled = enabled;
}

CaptureVideoOrientation CaptureConnection::videoOrientation() const
{
    std::lock_guard lock(m_mutex);
    return m_orientation;
}

void CaptureConnection::setVideoOrientation(CaptureVideoOrientation orientation)
{
    std::lock_guard lock(m_mutex);
    m_orientation = orientation;
}

MediaTime CaptureConnection::videoMinFrameDuration() const
{
    std::lock_guard lock(m_mutex);
    return m_minFrameDuration;
}

MediaTime CaptureConnection::videoMaxFrameDuration() const
{
    std::lock_guard lock(m_mutex);
    return m_maxFrameDuration;
}

void CaptureConnection::setVideoMinFrameDuration(MediaTime duration)
{
    std::lock_guard lock(m_mutex);
    // A zero, negative or invalid duration, e.g. {0, 30000}, is not stored as given but as a
    // default-constructed MediaTime.
    m_minFrameDuration = duration.isValid() && duration.value > 0 ? duration : MediaTime{};
}

void CaptureConnection::setVideoMaxFrameDuration(MediaTime duration)
{
    std::lock_guard lock(m_mutex);
    m_maxFrameDuration = duration.isValid() && duration.value > 0 ? duration : MediaTime{};
}

} // namespace host::media
