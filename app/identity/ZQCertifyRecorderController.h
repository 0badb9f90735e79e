#pragma once
// The recordings page of the certify screen: the recorder records of every report, newest first; a
// row's button plays its recording through the loudspeaker or the receiver (the operator chooses),
// one recording at a time, and stops it when tapped again.
#include "app/baselib/KelvoBaseViewController.h"
#include "app/identity/ZQCertifyRecorderPageModel.h"
#include "host/media/AudioPlayer.h"
#include "host/ui/TableView.h"

#include <memory>

class ZQCertifyRecorderController : public KelvoBaseViewController,
                                    public host::ui::TableViewDataSource,
                                    public host::ui::TableViewDelegate,
                                    public host::media::AudioPlayerDelegate {
public:
    static constexpr double kRowHeight = 210;
    static constexpr double kFooterHeight = 70;

    ~ZQCertifyRecorderController() override;

    const ZQCertifyRecorderPageModelPtr& page() const { return m_page; }
    void setPage(ZQCertifyRecorderPageModelPtr page) { m_page = std::move(page); }
    // The player of the recording being played, or none.
    const std::shared_ptr<host::media::AudioPlayer>& player() const { return m_player; }
    host::ui::TableView* tb();

    void viewDidLoad() override;
    void ui();
    // A row's play button.
    void playRecord(const ZQCertifyRecorderItemModelPtr& record);

    int numberOfRows(host::ui::TableView&, int section) override;
    std::shared_ptr<host::ui::TableViewCell> cellForRow(host::ui::TableView& table, host::ui::IndexPath indexPath) override;
    std::optional<double> heightForRow(host::ui::TableView&, host::ui::IndexPath) override { return kRowHeight; }

    void audioPlayerDidFinishPlaying(host::media::AudioPlayer& player, bool successfully) override;

private:
    // The operator's choice: 0 loudspeaker, 1 receiver.
    void playWithChoice(const ZQCertifyRecorderItemModelPtr& record, long index);

    std::weak_ptr<host::ui::TableView> m_tb;
    std::shared_ptr<host::media::AudioPlayer> m_player;
    ZQCertifyRecorderPageModelPtr m_page;
};
