#pragma once
// One tile of the home grid: picture, title and description, and a spinner while the tile's
// availability is being checked.
#include "app/shell/ZQHomeFunctionItemModel.h"
#include "host/ui/ActivityIndicatorView.h"
#include "host/ui/CollectionViewCell.h"
#include "host/ui/ImageView.h"
#include "host/ui/Label.h"

inline constexpr const char* kHomeFunctionItemCellIdentifier = "ZQHomeFouctionItemCell";

class ZQHomeFunctionItemCell : public host::ui::CollectionViewCell {
public:
    explicit ZQHomeFunctionItemCell(const host::ui::Rect& frame = {});

    void bind(const ZQHomeFunctionItemModel& model);

    host::ui::Label& title() { return *m_title; }
    host::ui::ImageView& pic() { return *m_pic; }
    host::ui::Label& desc() { return *m_desc; }
    host::ui::ActivityIndicatorView& indicator() { return *m_indicator; }

private:
    std::shared_ptr<host::ui::Label> m_title;
    std::shared_ptr<host::ui::ImageView> m_pic;
    std::shared_ptr<host::ui::Label> m_desc;
    std::shared_ptr<host::ui::ActivityIndicatorView> m_indicator;
};
