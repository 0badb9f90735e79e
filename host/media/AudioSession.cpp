#include "host/media/AudioSession.h"

#include "host/device/Handset.h"
#include "host/foundation/AppEnvironment.h"

#include <array>

namespace host::media {

namespace {

bool knownCategory(std::string_view category)
{
    static constexpr std::array kCategories{kAudioSessionCategoryAmbient,  kAudioSessionCategorySoloAmbient,
                                            kAudioSessionCategoryPlayback, kAudioSessionCategoryRecord,
                                            kAudioSessionCategoryPlayAndRecord, kAudioSessionCategoryMultiRoute};
    for (auto known : kCategories)
        if (known == category)
            return true;
    return false;
}

} // namespace

AudioSession& AudioSession::sharedInstance() { return AppEnvironment::current().singleton<AudioSession>(); }

std::string AudioSession::category() const
{
    std::lock_guard lock(m_mutex);
    return m_category;
}

bool AudioSession::isActive() const
{
    std::lock_guard lock(m_mutex);
    return m_active;
}

ErrorOr<void> AudioSession::setCategory(std::string_view category)
{
    if (!knownCategory(category))
        return Error{kAudioSessionErrorBadParam, "unknown audio session category \"" + std::string(category) + "\""};
    if (device::Handset::current().audioSessionFails())
        return Error{kAudioSessionErrorUnspecified, "the audio session refused the category " + std::string(category)};
    std::lock_guard lock(m_mutex);
    m_category = category;
    return {};
}

ErrorOr<void> AudioSession::setActive(bool active)
{
    if (active && device::Handset::current().audioSessionFails())
        return Error{kAudioSessionErrorCannotInterruptOthers, "the audio session could not be activated"};
    std::lock_guard lock(m_mutex);
    m_active = active;
    return {};
}

} // namespace host::media
