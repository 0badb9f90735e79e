#pragma once
// The section header of the missing-property picker: the property's name on light grey.
#include "app/identity/ZQLackPropertyModel.h"
#include "host/ui/View.h"

namespace host::ui {
class Label;
}

class ZQLackPropertyHeaderView : public host::ui::View {
public:
    explicit ZQLackPropertyHeaderView(std::string reuseIdentifier);

    void setPpModel(const ZQLackPropertyModel& model);
    const std::string& reuseIdentifier() const { return m_reuseIdentifier; }
    const std::shared_ptr<host::ui::Label>& nameLabel() const { return m_label; }

private:
    std::string m_reuseIdentifier;
    std::shared_ptr<host::ui::Label> m_label;
};
