#pragma once
// A row of the recordings page: report number, time and verdict, and a play button that shows pause while
// the row's recording plays.
#include "app/baselib/ZQCertifyRecorderItemModel.h"
#include "host/graphics/Image.h"
#include "host/ui/Button.h"
#include "host/ui/Label.h"
#include "host/ui/TableViewCell.h"

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class ZQCertifyRecorderItemCell : public host::ui::TableViewCell {
public:
    using PlayBlock = std::function<void(const ZQCertifyRecorderItemModelPtr& model)>;

    ZQCertifyRecorderItemCell();

    // Makes the row's views and fills the outlets (what the nib holds); the nib builder calls it.
    void loadNibViews();
    // Rounded panel, no selection highlight.
    void awakeFromNib();
    void bind(const ZQCertifyRecorderItemModelPtr& model);
    void playBtnClick();

    host::ui::Label* reportNum() const { return m_reportNum.lock().get(); }
    host::ui::Label* status() const { return m_status.lock().get(); }
    host::ui::Label* time() const { return m_time.lock().get(); }
    host::ui::Button* play() const { return m_play.lock().get(); }
    host::ui::View* bgView() const { return m_bgView.lock().get(); }
    const ZQCertifyRecorderItemModelPtr model() const { return m_model.lock(); }
    void setPlayBlock(PlayBlock block) { m_playBlock = std::move(block); }

    void layoutSubviews() override;

private:
    std::weak_ptr<host::ui::Label> m_reportNum;
    std::weak_ptr<host::ui::Label> m_status;
    std::weak_ptr<host::ui::Label> m_time;
    std::weak_ptr<host::ui::Button> m_play;
    std::weak_ptr<host::ui::View> m_bgView;
    // The captions beside the values, in the order of the rows.
    std::vector<std::pair<std::weak_ptr<host::ui::Label>, std::weak_ptr<host::ui::Label>>> m_rows;
    std::weak_ptr<ZQCertifyRecorderItemModel> m_model;
    PlayBlock m_playBlock;
};
