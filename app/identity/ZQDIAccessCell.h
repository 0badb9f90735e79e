#pragma once
// A row with a title and a disclosure image on the right (settings, device information, language
// list); 60 points high.
#include "host/ui/TableViewCell.h"

namespace host::ui {
class ImageView;
class Label;
}

class ZQDIAccessCell : public host::ui::TableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "ZQDIAccessCell";
    // The disclosure image "youjiantou", as a table makes registered cells.
    ZQDIAccessCell(host::ui::TableViewCellStyle style, std::string reuseIdentifier);
    ZQDIAccessCell(host::ui::TableViewCellStyle style, std::string reuseIdentifier, std::string accessImage);

    const std::shared_ptr<host::ui::Label>& tLabel() const { return m_tLabel; }
    const std::shared_ptr<host::ui::View>& sepLine() const { return m_sepLine; }
    const std::shared_ptr<host::ui::ImageView>& accessImg() const { return m_accessImg; }
    const std::string& accessImageName() const { return m_accessImage; }

private:
    void setupUI();

    std::string m_accessImage;
    std::shared_ptr<host::ui::Label> m_tLabel;
    std::shared_ptr<host::ui::View> m_sepLine;
    std::shared_ptr<host::ui::ImageView> m_accessImg;
};
