/*
 * Builds the content view in the initializer list so it exists before being added, and stretches
 * it over the whole bounds on every layout.
 */
#include "host/ui/TableViewHeaderFooterView.h"

namespace host::ui {

TableViewHeaderFooterView::TableViewHeaderFooterView(std::string reuseIdentifier)
    : m_reuseIdentifier(std::move(reuseIdentifier)), m_contentView(std::make_shared<View>())
{
    addSubview(m_contentView);
}

void TableViewHeaderFooterView::layoutSubviews()
{
    View::layoutSubviews();
    m_contentView->setFrame(bounds());
}

} // namespace host::ui
