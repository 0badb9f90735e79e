#pragma once
// A row of the SIM page: report number, time, verdict, whether a card was in and its carrier, with the
// screenshot as a button that opens the preview.
#include "app/baselib/ZQCertifySimItemModel.h"
#include "host/graphics/Image.h"
#include "host/ui/Button.h"
#include "host/ui/Label.h"
#include "host/ui/TableViewCell.h"

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class ZQCertifySimItemCell : public host::ui::TableViewCell {
public:
    using PreviewBlock = std::function<void(const host::ui::ImagePtr& image)>;

    ZQCertifySimItemCell();

    // Makes the row's views and fills the outlets (what the nib holds); the nib builder calls it.
    void loadNibViews();
    // Rounded panel, no selection highlight.
    void awakeFromNib();
    void bind(const ZQCertifySimItemModelPtr& model);
    void previewBtnClick();

    host::ui::Label* reportNum() const { return m_reportNum.lock().get(); }
    host::ui::Label* hasSimCard() const { return m_hasSimCard.lock().get(); }
    host::ui::Label* status() const { return m_status.lock().get(); }
    host::ui::Label* time() const { return m_time.lock().get(); }
    host::ui::Label* operatorType() const { return m_operatorType.lock().get(); }
    host::ui::Button* preview() const { return m_preview.lock().get(); }
    host::ui::View* bgView() const { return m_bgView.lock().get(); }
    const ZQCertifySimItemModelPtr model() const { return m_model.lock(); }
    // The screenshot the row holds (nothing when its file did not decode).
    const host::ui::ImagePtr& image() const { return m_image; }
    void setPreviewBlock(PreviewBlock block) { m_previewBlock = std::move(block); }

    void layoutSubviews() override;

private:
    std::weak_ptr<host::ui::Label> m_reportNum;
    std::weak_ptr<host::ui::Label> m_hasSimCard;
    std::weak_ptr<host::ui::Label> m_status;
    std::weak_ptr<host::ui::Label> m_time;
    std::weak_ptr<host::ui::Label> m_operatorType;
    std::weak_ptr<host::ui::Button> m_preview;
    std::weak_ptr<host::ui::View> m_bgView;
    // The captions beside the values, in the order of the rows.
    std::vector<std::pair<std::weak_ptr<host::ui::Label>, std::weak_ptr<host::ui::Label>>> m_rows;
    std::weak_ptr<ZQCertifySimItemModel> m_model;
    host::ui::ImagePtr m_image;
    PreviewBlock m_previewBlock;
};
