#pragma once
// One row of the quality-check list: the item's glyph, its title and a status view (untested, under
// test with a spinner, cannot be tested, or the result mark and text), with the station badge on rows
// the station ran.
#include "app/qualitycheck/ZQQualityCheckItemModel.h"
#include "host/ui/Label.h"
#include "host/ui/TableViewCell.h"

#include <memory>

inline constexpr const char* kQualityCheckItemCellId = "ZQQualityCheckItemCell";

class ZQQualityCheckItemCell : public host::ui::TableViewCell {
public:
    ZQQualityCheckItemCell(host::ui::TableViewCellStyle style, std::string reuseIdentifier);

    void bind(ZQQualityCheckItemModel& model);
    std::shared_ptr<host::ui::View> checkedViewForModel(ZQQualityCheckItemModel& model);
    std::shared_ptr<host::ui::View> checkingView();
    std::shared_ptr<host::ui::View> uncheckView(bool showBadge);
    std::shared_ptr<host::ui::View> unableCheckView();

    const std::shared_ptr<host::ui::Label>& icon() const { return m_icon; }
    const std::shared_ptr<host::ui::Label>& itemTitle() const { return m_itemTitle; }
    const std::shared_ptr<host::ui::View>& statusHolderView() const { return m_statusHolderView; }

private:
    std::shared_ptr<host::ui::Label> badge();

    std::shared_ptr<host::ui::Label> m_icon;
    std::shared_ptr<host::ui::Label> m_itemTitle;
    std::shared_ptr<host::ui::View> m_statusHolderView;
    std::shared_ptr<host::ui::View> m_contentHolderView;
};
