#pragma once
// The section header of the device-information and settings lists: a grey title on light grey.
#include "host/ui/View.h"

namespace host::ui {
class Label;
class TableView;
}

class ZQDILabelHeaderView : public host::ui::View {
public:
    static constexpr const char* kReuseIdentifier = "ZQDILabelHeaderView";
    explicit ZQDILabelHeaderView(std::string reuseIdentifier);
    // A list's section header showing title: one the table keeps for reuse, or a new one.
    static std::shared_ptr<ZQDILabelHeaderView> headerForTable(host::ui::TableView& table, const std::string& title);

    const std::string& reuseIdentifier() const { return m_reuseIdentifier; }
    const std::shared_ptr<host::ui::Label>& tLabel() const { return m_tLabel; }

private:
    void setup();

    std::string m_reuseIdentifier;
    std::shared_ptr<host::ui::Label> m_tLabel;
};
