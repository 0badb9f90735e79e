#pragma once
// A row of the missing-property picker: one value of a property with its selection mark. It keeps no
// reference to the value; the picker hands it in again on every reload.
#include "app/identity/ZQLackPpvModel.h"
#include "host/ui/TableViewCell.h"

namespace host::ui {
class ImageView;
class Label;
}

class ZQLackPropertyCell : public host::ui::TableViewCell {
public:
    ZQLackPropertyCell(host::ui::TableViewCellStyle style, std::string reuseIdentifier);

    void setPpvModel(const ZQLackPpvModel& model);

    const std::shared_ptr<host::ui::ImageView>& markView() const { return m_mark; }
    const std::shared_ptr<host::ui::Label>& nameLabel() const { return m_label; }

private:
    std::shared_ptr<host::ui::ImageView> m_mark;
    std::shared_ptr<host::ui::Label> m_label;
};
