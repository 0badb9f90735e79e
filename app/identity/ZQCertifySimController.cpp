/*
 * Lazily builds a plain table for one SIM page and serves its rows from m_page. Each row binds one
 * SIM record and gets a block that opens the full-screen preview of its screenshot. viewDidLoad
 * runs the base setup, then ui() creates the table through tb() and pins it to the view's edges.
 */
#include "app/identity/ZQCertifySimController.h"

#include "app/baselib/KelvoReuseCategory.h"
#include "app/identity/ZQCertifySimCardPreview.h"
#include "app/identity/ZQCertifySimItemCell.h"
#include "app/sharedui/ZQBundle.h"
#include "host/ui/ConstraintMaker.h"
#include "host/ui/Screen.h"

using namespace host::ui;

TableView* ZQCertifySimController::tb()
{
    // m_tb is weak, and the table lives on as a subview of view(), so a second call returns it
    // rather than adding another.
    if (auto table = m_tb.lock())
        return table.get();
    auto table = std::make_shared<TableView>(TableViewStyle::Plain);
    table->setShowsVerticalScrollIndicator(false);
    table->setSeparatorStyle(TableViewSeparatorStyle::None);
    table->setBounces(false);
    table->setBackgroundColor(Color::fromRgb(0xF7F7F7));
    table->setTableFooterView(std::make_shared<View>(Rect{0, 0, Screen::main().width(), kFooterHeight}));
    table->setRowHeight(kRowHeight);
    KelvoReuseCategory::registerToTableView("ZQCertifySimItemCell", *table);
    auto self = sharedAs<ZQCertifySimController>();
    table->setDataSource(std::static_pointer_cast<TableViewDataSource>(self));
    table->setDelegate(std::static_pointer_cast<TableViewDelegate>(self));
    view()->addSubview(table);
    m_tb = table;
    return table.get();
}

void ZQCertifySimController::viewDidLoad()
{
    KelvoBaseViewController::viewDidLoad();
    ui();
}

void ZQCertifySimController::ui()
{
    makeConstraints(*tb(), [&](ConstraintMaker& make) { make.edges().equalTo(view()); });
}

int ZQCertifySimController::numberOfRows(TableView&, int)
{
    // With no page the table has no rows.
    return m_page ? static_cast<int>(m_page->items().size()) : 0;
}

std::shared_ptr<TableViewCell> ZQCertifySimController::cellForRow(TableView& table, IndexPath indexPath)
{
    auto cell = std::dynamic_pointer_cast<ZQCertifySimItemCell>(
        KelvoReuseCategory::dequeueForTableView("ZQCertifySimItemCell", table, indexPath));
    // A cell that is not a SIM cell gives an empty plain row.
    if (!cell)
        return std::make_shared<TableViewCell>();
    const auto row = static_cast<std::size_t>(indexPath.row);
    // An index outside the items binds null, which bind leaves unfilled.
    cell->bind(m_page && row < m_page->items().size() ? m_page->items()[row] : nullptr);
    std::weak_ptr<ZQCertifySimController> weak = sharedAs<ZQCertifySimController>();
    cell->setPreviewBlock([weak](const ImagePtr& image) {
        auto self = weak.lock();
        if (!self)
            return;
        // A null image means the record's file did not decode, so a toast takes the place of the
        // preview.
        if (!image) {
            self->toast(ZQLocalized("没有截图"));
            return;
        }
        ZQCertifySimCardPreview::initWithImage(image)->show();
    });
    return cell;
}
