#pragma once
// A row of the model picker: the product's name on a rounded card (white on blue when chosen) and a
// help sign that the picker keeps hidden.
#include "app/core/model/ProductPropertyDetailItem.h"
#include "host/ui/TableViewCell.h"

#include <memory>

namespace host::ui {
class Button;
class Label;
} // namespace host::ui

class ZQProductPropertyCell;

class ZQProductPropertyCellDelegate {
public:
    virtual ~ZQProductPropertyCellDelegate() = default;
    virtual void didTapCell(ZQProductPropertyCell& cell) = 0;
    // Optional: the cell asks only a delegate that answers it.
    virtual bool respondsToDidTapHelpImage() const { return false; }
    virtual void didTapHelpImageOnCell(ZQProductPropertyCell&) {}
};

class ZQProductPropertyCell : public host::ui::TableViewCell {
public:
    ZQProductPropertyCell(host::ui::TableViewCellStyle style, std::string reuseIdentifier);

    const std::shared_ptr<ProductPropertyDetailItem>& item() const { return m_item; }
    void setItem(std::shared_ptr<ProductPropertyDetailItem> item);
    void setDelegate(std::weak_ptr<ZQProductPropertyCellDelegate> delegate) { m_delegate = std::move(delegate); }

    void tapCell();
    void showHelpInfo();

    const std::shared_ptr<host::ui::View>& container() const { return m_container; }
    const std::shared_ptr<host::ui::Label>& tLabel() const { return m_tLabel; }
    const std::shared_ptr<host::ui::Button>& btn() const { return m_btn; }

private:
    void setupUI();

    std::shared_ptr<host::ui::View> m_container;
    std::shared_ptr<host::ui::Label> m_tLabel;
    std::shared_ptr<host::ui::Button> m_btn;
    std::shared_ptr<ProductPropertyDetailItem> m_item;
    std::weak_ptr<ZQProductPropertyCellDelegate> m_delegate;
};
