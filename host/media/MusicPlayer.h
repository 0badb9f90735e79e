#pragma once
// The application music player, as far as the application uses it: its volume, which is the phone's
// output volume. Reading gives the volume as it is; setting keeps the exact value (no key steps), and
// observers of the system volume hear of the change like of any other.
namespace host::media {

class MusicPlayer {
public:
    static MusicPlayer& applicationMusicPlayer();

    double volume() const;
    void setVolume(double volume);
};

} // namespace host::media
