#pragma once
// A row of the engineering screen: a title and a check mark on the right, shown while the row is the
// chosen one of its section.
#include "host/ui/TableViewCell.h"

#include <memory>
#include <string>

namespace host::ui {
class ImageView;
class Label;
} // namespace host::ui

class ZQDebugTableCell : public host::ui::TableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "ZQDebugTableCell";
    static constexpr double kRowHeight = 50;

    ZQDebugTableCell(host::ui::TableViewCellStyle style, std::string reuseIdentifier);

    const std::string& title() const { return m_title; }
    void setTitle(std::string title);
    bool isChecked() const { return m_isChecked; }
    void setIsChecked(bool checked);

    const std::shared_ptr<host::ui::Label>& titleLabel() const { return m_titleLabel; }
    const std::shared_ptr<host::ui::ImageView>& checkImg() const { return m_checkImg; }

private:
    std::string m_title;
    bool m_isChecked = false;
    std::shared_ptr<host::ui::Label> m_titleLabel;
    std::shared_ptr<host::ui::ImageView> m_checkImg;
};
