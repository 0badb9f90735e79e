#pragma once
// The recordings page of the certify screen: the recorder records of every report, newest first; a
// row's button plays its recording through the loudspeaker or the receiver (the operator chooses),
// one recording at a time, and stops it when tapped again.
#include "app/identity/ZQCertifyPageController.h"
#include "app/identity/ZQCertifyRecorderItemCell.h"
#include "app/identity/ZQCertifyRecorderPageModel.h"
#include "host/media/AudioPlayer.h"

#include <memory>

class ZQCertifyRecorderController
    : public ZQCertifyPageControllerOf<ZQCertifyRecorderPageModel, ZQCertifyRecorderItemCell>,
      public host::media::AudioPlayerDelegate {
public:
    static constexpr double kRowHeight = 210;

    ZQCertifyRecorderController() : ZQCertifyPageControllerOf("ZQCertifyRecorderItemCell", kRowHeight) {}
    ~ZQCertifyRecorderController() override;

    // The player of the recording being played, or none.
    const std::shared_ptr<host::media::AudioPlayer>& player() const { return m_player; }
    // A row's play button.
    void playRecord(const ZQCertifyRecorderItemModelPtr& record);

    void audioPlayerDidFinishPlaying(host::media::AudioPlayer& player, bool successfully) override;

protected:
    void setRowAction(ZQCertifyRecorderItemCell& cell) override;

private:
    // The operator's choice: 0 loudspeaker, 1 receiver.
    void playWithChoice(const ZQCertifyRecorderItemModelPtr& record, long index);

    std::shared_ptr<host::media::AudioPlayer> m_player;
};
