#pragma once
// A reusable section header or footer of a table (registered with registerHeaderFooter and dequeued
// by its reuse identifier): a content view for its views, sized with the view.
#include "host/ui/View.h"

#include <string>

namespace host::ui {

class TableViewHeaderFooterView : public View {
public:
    explicit TableViewHeaderFooterView(std::string reuseIdentifier = {});

    const std::string& reuseIdentifier() const { return m_reuseIdentifier; }
    View& contentView() { return *m_contentView; }
    const std::shared_ptr<View>& contentViewPtr() const { return m_contentView; }
    virtual void prepareForReuse() {}

    void layoutSubviews() override;

private:
    std::string m_reuseIdentifier;
    std::shared_ptr<View> m_contentView;
};

} // namespace host::ui
