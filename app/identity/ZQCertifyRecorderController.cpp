/*
 * Plays the recordings of the page one at a time, and m_player being set is what marks a recording
 * as playing. playRecord stops the same recording, refuses while another one plays, or asks where
 * to play. playWithChoice then sets up the audio session and the player, marks the record and
 * reloads. The finish callback clears the player and every record's flag.
 */
#include "app/identity/ZQCertifyRecorderController.h"

#include "app/baselib/KelvoAlertView.h"
#include "app/sharedui/ZQBundle.h"
#include "host/foundation/Log.h"
#include "host/media/AudioSession.h"

using namespace host::ui;

ZQCertifyRecorderController::~ZQCertifyRecorderController()
{
    // The player ends with the page.
    if (m_player)
        m_player->stop();
}

void ZQCertifyRecorderController::setRowAction(ZQCertifyRecorderItemCell& cell)
{
    std::weak_ptr<ZQCertifyRecorderController> weak = sharedAs<ZQCertifyRecorderController>();
    cell.setPlayBlock([weak](const ZQCertifyRecorderItemModelPtr& record) {
        if (auto self = weak.lock())
            self->playRecord(record);
    });
}

void ZQCertifyRecorderController::playRecord(const ZQCertifyRecorderItemModelPtr& record)
{
    if (!record)
        return;
    // The playing recording is recognised by its file path, so tapping the same row again stops
    // it; a record without a path compares as an empty path.
    if (m_player && m_player->url() == std::filesystem::path(record->recoderFilePath().value_or(""))) {
        m_player->stop();
        m_player.reset();
        record->setIsPlaying(false);
        tb()->reloadData();
        return;
    }
    // Any other player, even one for a different row, blocks a new one until it finishes or is
    // stopped.
    if (m_player) {
        toast(ZQLocalized("请等待上次播放完成"));
        return;
    }
    std::weak_ptr<ZQCertifyRecorderController> weak = sharedAs<ZQCertifyRecorderController>();
    // The record is captured by value in the alert's block and the page weakly; index 0 is the
    // first choice, the loudspeaker.
    KelvoAlertView::alertWithContent(ZQLocalized("请选择播放方式"), ZQLocalized("扬声器"), ZQLocalized("听筒"),
                                     [weak, record](long index) {
                                         if (auto self = weak.lock())
                                             self->playWithChoice(record, index);
                                     })
        ->alert();
}

void ZQCertifyRecorderController::playWithChoice(const ZQCertifyRecorderItemModelPtr& record, long index)
{
    // Another row may have started a player while the alert was up.
    if (m_player)
        return;
    auto& session = host::media::AudioSession::sharedInstance();
    // Index 0 selects the playback category, and any other index selects play-and-record.
    const auto category = index == 0 ? host::media::kAudioSessionCategoryPlayback
                                     : host::media::kAudioSessionCategoryPlayAndRecord;
    // Session failures are only logged, and playback is still attempted.
    if (auto set = session.setCategory(category); !set.ok())
        LOG_ERROR("certify: audio category {} refused: {}", category, set.error().reason);
    if (auto active = session.setActive(true); !active.ok())
        LOG_ERROR("certify: audio session not activated: {}", active.error().reason);
    auto created = host::media::AudioPlayer::create(record->recoderFilePath().value_or(""));
    if (!created.ok()) {
        LOG_INFO("certify: no recording to play: {}", created.error().reason);
        toast(ZQLocalized("没有录音"));
        return;
    }
    m_player = *created;
    // Zero loops plays the recording once.
    m_player->setNumberOfLoops(0);
    m_player->setDelegate(std::static_pointer_cast<host::media::AudioPlayerDelegate>(
        sharedAs<ZQCertifyRecorderController>()));
    // The flag is set before play() so that the reload shows the pause image.
    record->setIsPlaying(true);
    if (!m_player->play()) {
        // A player that never started never ends: keeping it would hold every row back for good.
        LOG_ERROR("certify: the recording did not start");
        m_player.reset();
        record->setIsPlaying(false);
    }
    tb()->reloadData();
}

void ZQCertifyRecorderController::audioPlayerDidFinishPlaying(host::media::AudioPlayer& player, bool)
{
    // A callback from a player that has already been replaced or reset is ignored.
    if (m_player.get() != &player)
        return;
    m_player.reset();
    // Every record's flag is cleared, not only the one that finished.
    if (page())
        for (const auto& record : page()->items())
            if (record)
                record->setIsPlaying(false);
    tb()->reloadData();
}
