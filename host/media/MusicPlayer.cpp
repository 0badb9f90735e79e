/*
 * Maps the application music player's volume onto the current handset's output volume, with one
 * player kept as a singleton of the application environment.
 */
#include "host/media/MusicPlayer.h"

#include "host/device/Handset.h"
#include "host/foundation/AppEnvironment.h"

namespace host::media {

MusicPlayer& MusicPlayer::applicationMusicPlayer() { return AppEnvironment::current().singleton<MusicPlayer>(); }

double MusicPlayer::volume() const { return device::Handset::current().outputVolume(); }

void MusicPlayer::setVolume(double volume) { device::Handset::current().setOutputVolume(volume); }

} // namespace host::media
