#pragma once
// A row of a product property list: an icon, a name, a value at the right, and a green spinner that
// takes the value's place while it loads.
#include "host/ui/ActivityIndicatorView.h"
#include "host/ui/ImageView.h"
#include "host/ui/Label.h"
#include "host/ui/TableViewCell.h"

#include <memory>
#include <string>

class ProductPropertyTableViewCell : public host::ui::TableViewCell {
public:
    ProductPropertyTableViewCell(host::ui::TableViewCellStyle style, std::string reuseIdentifier);
    static std::shared_ptr<ProductPropertyTableViewCell> initWithStyle(host::ui::TableViewCellStyle style,
                                                                       std::string reuseIdentifier);

    bool isShowIndicator() const { return m_showIndicator; }
    void setShowIndicator(bool show);

    const std::shared_ptr<host::ui::ImageView>& iconImageView() const { return m_iconImageView; }
    const std::shared_ptr<host::ui::Label>& nameLabel() const { return m_nameLabel; }
    const std::shared_ptr<host::ui::Label>& valueLabel() const { return m_valueLabel; }
    const std::shared_ptr<host::ui::ActivityIndicatorView>& mIndicatorView() const { return m_indicator; }

private:
    std::shared_ptr<host::ui::ActivityIndicatorView> m_indicator;
    bool m_showIndicator = false;
    std::shared_ptr<host::ui::ImageView> m_iconImageView;
    std::shared_ptr<host::ui::Label> m_nameLabel;
    std::shared_ptr<host::ui::Label> m_valueLabel;
};
