#include "app/identity/ZQCertifyRecorderController.h"

#include "app/baselib/KelvoAlertView.h"
#include "app/baselib/KelvoReuseCategory.h"
#include "app/identity/ZQCertifyRecorderItemCell.h"
#include "app/sharedui/ZQBundle.h"
#include "host/foundation/Log.h"
#include "host/media/AudioSession.h"
#include "host/ui/ConstraintMaker.h"
#include "host/ui/Screen.h"

using namespace host::ui;

ZQCertifyRecorderController::~ZQCertifyRecorderController()
{
    // The player ends with the page.
    if (m_player)
        m_player->stop();
}

TableView* ZQCertifyRecorderController::tb()
{
    if (auto table = m_tb.lock())
        return table.get();
    auto table = std::make_shared<TableView>(TableViewStyle::Plain);
    table->setShowsVerticalScrollIndicator(false);
    table->setSeparatorStyle(TableViewSeparatorStyle::None);
    table->setBounces(false);
    table->setBackgroundColor(Color::fromRgb(0xF7F7F7));
    table->setTableFooterView(std::make_shared<View>(Rect{0, 0, Screen::main().width(), kFooterHeight}));
    table->setRowHeight(kRowHeight);
    KelvoReuseCategory::registerToTableView("ZQCertifyRecorderItemCell", *table);
    auto self = sharedAs<ZQCertifyRecorderController>();
    table->setDataSource(std::static_pointer_cast<TableViewDataSource>(self));
    table->setDelegate(std::static_pointer_cast<TableViewDelegate>(self));
    view()->addSubview(table);
    m_tb = table;
    return table.get();
}

void ZQCertifyRecorderController::viewDidLoad()
{
    KelvoBaseViewController::viewDidLoad();
    ui();
}

void ZQCertifyRecorderController::ui()
{
    makeConstraints(*tb(), [&](ConstraintMaker& make) { make.edges().equalTo(view()); });
}

int ZQCertifyRecorderController::numberOfRows(TableView&, int)
{
    return m_page ? static_cast<int>(m_page->items().size()) : 0;
}

std::shared_ptr<TableViewCell> ZQCertifyRecorderController::cellForRow(TableView& table, IndexPath indexPath)
{
    auto cell = std::dynamic_pointer_cast<ZQCertifyRecorderItemCell>(
        KelvoReuseCategory::dequeueForTableView("ZQCertifyRecorderItemCell", table, indexPath));
    if (!cell)
        return std::make_shared<TableViewCell>();
    const auto row = static_cast<std::size_t>(indexPath.row);
    cell->bind(m_page && row < m_page->items().size() ? m_page->items()[row] : nullptr);
    std::weak_ptr<ZQCertifyRecorderController> weak = sharedAs<ZQCertifyRecorderController>();
    cell->setPlayBlock([weak](const ZQCertifyRecorderItemModelPtr& record) {
        if (auto self = weak.lock())
            self->playRecord(record);
    });
    return cell;
}

void ZQCertifyRecorderController::playRecord(const ZQCertifyRecorderItemModelPtr& record)
{
    if (!record)
        return;
    if (m_player && m_player->url() == std::filesystem::path(record->recoderFilePath().value_or(""))) {
        m_player->stop();
        m_player.reset();
        record->setIsPlaying(false);
        tb()->reloadData();
        return;
    }
    if (m_player) {
        toast(ZQLocalized("请等待上次播放完成"));
        return;
    }
    std::weak_ptr<ZQCertifyRecorderController> weak = sharedAs<ZQCertifyRecorderController>();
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
    const auto category = index == 0 ? host::media::kAudioSessionCategoryPlayback
                                     : host::media::kAudioSessionCategoryPlayAndRecord;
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
    m_player->setNumberOfLoops(0);
    m_player->setDelegate(std::static_pointer_cast<host::media::AudioPlayerDelegate>(
        sharedAs<ZQCertifyRecorderController>()));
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
    if (m_player.get() != &player)
        return;
    m_player.reset();
    if (m_page)
        for (const auto& record : m_page->items())
            if (record)
                record->setIsPlaying(false);
    tb()->reloadData();
}
