#pragma once
// A row of the recordings page: report number, time and verdict, and a play button under them that shows
// pause while the row's recording plays.
#include "app/baselib/ZQCertifyRecorderItemModel.h"
#include "app/identity/ZQCertifyItemCell.h"

#include <functional>
#include <memory>
#include <utility>

class ZQCertifyRecorderItemCell : public ZQCertifyItemCell {
public:
    using PlayBlock = std::function<void(const ZQCertifyRecorderItemModelPtr& model)>;

    ZQCertifyRecorderItemCell();

    void bind(const ZQCertifyRecorderItemModelPtr& model);
    void playBtnClick();

    host::ui::Button* play() const { return button(); }
    const ZQCertifyRecorderItemModelPtr model() const { return m_model.lock(); }
    void setPlayBlock(PlayBlock block) { m_playBlock = std::move(block); }

protected:
    void buttonClicked() override { playBtnClick(); }
    host::ui::Rect buttonFrame(const host::ui::Rect& panel) const override;

private:
    std::weak_ptr<ZQCertifyRecorderItemModel> m_model;
    PlayBlock m_playBlock;
};
