#pragma once
// A row of a facts list: a title at the left and a value (or a pass / fail mark) at the right. The row
// is built on its first showWith.
#include "host/ui/ImageView.h"
#include "host/ui/Label.h"
#include "host/ui/TableViewCell.h"

#include <memory>
#include <string>

class ZQInfoCell : public host::ui::TableViewCell {
public:
    explicit ZQInfoCell(host::ui::TableViewCellStyle style = host::ui::TableViewCellStyle::Default,
                        std::string reuseIdentifier = {});

    void showWith(const std::string& title, const std::string& value);
    // The pass or fail mark instead of the value; nothing before the first showWith.
    void showSuccessIcon();
    void showFailedIcon();

    bool isInit() const { return m_isInit; }
    const std::shared_ptr<host::ui::Label>& titleLabel() const { return m_titleLabel; }
    const std::shared_ptr<host::ui::Label>& valueLabel() const { return m_valueLabel; }
    const std::shared_ptr<host::ui::ImageView>& resultImageView() const { return m_resultImageView; }

private:
    void showIcon(const char* name);

    bool m_isInit = false;
    std::shared_ptr<host::ui::Label> m_titleLabel;
    std::shared_ptr<host::ui::Label> m_valueLabel;
    std::shared_ptr<host::ui::ImageView> m_resultImageView;
};
