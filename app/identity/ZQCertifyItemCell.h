#pragma once
// What the three certify rows share: a rounded white panel inset in the light grey row, caption-and-value
// rows from the panel's top (report number, time and verdict, then what a kind of record adds) and one
// button that stands for the record (its screenshot, or its recording's play button).
#include "host/ui/Button.h"
#include "host/ui/Label.h"
#include "host/ui/TableViewCell.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class ZQCertifyItemCell : public host::ui::TableViewCell {
public:
    // Makes the row's views and fills the outlets (what the nib holds); the nib builder calls it.
    void loadNibViews();
    // Rounded panel, no selection highlight.
    void awakeFromNib();

    host::ui::Label* reportNum() const { return m_reportNum.lock().get(); }
    host::ui::Label* status() const { return m_status.lock().get(); }
    host::ui::Label* time() const { return m_time.lock().get(); }
    host::ui::View* bgView() const { return m_bgView.lock().get(); }

    void layoutSubviews() override;

protected:
    // className: the row's class, its reuse identifier; buttonIdentifier: the button's accessibility
    // identifier.
    ZQCertifyItemCell(std::string className, std::string buttonIdentifier);

    // The rows a kind of record adds under the verdict, through addRow().
    virtual void loadRows() {}
    // A caption and its value under the rows before; the value label, named by its accessibility identifier.
    std::shared_ptr<host::ui::Label> addRow(std::string_view caption, std::string identifier);
    host::ui::Button* button() const { return m_button.lock().get(); }
    virtual void buttonClicked() = 0;
    // The rows' width in a panel this wide, and the button's frame in the panel's bounds.
    virtual double rowsWidth(double panelWidth) const { return panelWidth; }
    virtual host::ui::Rect buttonFrame(const host::ui::Rect& panel) const = 0;
    // The values every record has.
    void bindRecord(const std::optional<std::string>& reportNum, const std::optional<std::string>& time, bool success);

private:
    std::string m_buttonIdentifier;
    std::weak_ptr<host::ui::Label> m_reportNum;
    std::weak_ptr<host::ui::Label> m_status;
    std::weak_ptr<host::ui::Label> m_time;
    std::weak_ptr<host::ui::Button> m_button;
    std::weak_ptr<host::ui::View> m_bgView;
    // The captions beside the values, in the order of the rows.
    std::vector<std::pair<std::weak_ptr<host::ui::Label>, std::weak_ptr<host::ui::Label>>> m_rows;
};
