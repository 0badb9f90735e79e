#pragma once
// A row of the device-information and settings lists: a title on the left, a right-aligned value of
// any number of lines (which sets the row's height) and a hairline separator along the bottom.
#include "host/ui/TableViewCell.h"

namespace host::ui {
class Label;
}

class ZQDILabelCell : public host::ui::TableViewCell {
public:
    ZQDILabelCell(host::ui::TableViewCellStyle style, std::string reuseIdentifier);

    const std::shared_ptr<host::ui::Label>& tLabel() const { return m_tLabel; }
    const std::shared_ptr<host::ui::Label>& vLabel() const { return m_vLabel; }
    const std::shared_ptr<host::ui::View>& line() const { return m_line; }
    // The main screen's scale, read once.
    double scale();

private:
    void setupUI();

    std::shared_ptr<host::ui::Label> m_tLabel;
    std::shared_ptr<host::ui::Label> m_vLabel;
    std::shared_ptr<host::ui::View> m_line;
    double m_scale = 0;
};
