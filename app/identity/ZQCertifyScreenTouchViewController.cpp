/*
 * Lazily builds a plain table for the touch records and serves its rows from m_page. Each row
 * binds one item and gets a block that opens the full-screen preview of its screenshot.
 * viewDidLoad runs the base setup, then ui() creates the table through tb() and pins it to the
 * view's edges.
 */
#include "app/identity/ZQCertifyScreenTouchViewController.h"

#include "app/baselib/KelvoReuseCategory.h"
#include "app/identity/ZQCertifySimCardPreview.h"
#include "app/identity/ZQCertifyTouchItemCell.h"
#include "app/sharedui/ZQBundle.h"
#include "host/ui/ConstraintMaker.h"
#include "host/ui/Screen.h"

using namespace host::ui;

TableView* ZQCertifyScreenTouchViewController::tb()
{
    // m_tb is weak, and the table stays alive as a subview of view(), so later calls return the
    // same table instead of building another.
    if (auto table = m_tb.lock())
        return table.get();
    auto table = std::make_shared<TableView>(TableViewStyle::Plain);
    table->setShowsVerticalScrollIndicator(false);
    table->setSeparatorStyle(TableViewSeparatorStyle::None);
    table->setBounces(false);
    table->setBackgroundColor(Color::fromRgb(0xF7F7F7));
    table->setTableFooterView(std::make_shared<View>(Rect{0, 0, Screen::main().width(), kFooterHeight}));
    table->setRowHeight(kRowHeight);
    KelvoReuseCategory::registerToTableView("ZQCertifyTouchItemCell", *table);
    auto self = sharedAs<ZQCertifyScreenTouchViewController>();
    table->setDataSource(std::static_pointer_cast<TableViewDataSource>(self));
    table->setDelegate(std::static_pointer_cast<TableViewDelegate>(self));
    view()->addSubview(table);
    m_tb = table;
    return table.get();
}

void ZQCertifyScreenTouchViewController::viewDidLoad()
{
    KelvoBaseViewController::viewDidLoad();
    ui();
}

void ZQCertifyScreenTouchViewController::ui()
{
    makeConstraints(*tb(), [&](ConstraintMaker& make) { make.edges().equalTo(view()); });
}

int ZQCertifyScreenTouchViewController::numberOfRows(TableView&, int)
{
    return m_page ? static_cast<int>(m_page->items().size()) : 0;
}

std::shared_ptr<TableViewCell> ZQCertifyScreenTouchViewController::cellForRow(TableView& table, IndexPath indexPath)
{
    auto cell = std::dynamic_pointer_cast<ZQCertifyTouchItemCell>(
        KelvoReuseCategory::dequeueForTableView("ZQCertifyTouchItemCell", table, indexPath));
    // A dequeued cell of another type yields an empty plain row.
    if (!cell)
        return std::make_shared<TableViewCell>();
    const auto row = static_cast<std::size_t>(indexPath.row);
    // A row outside m_page's items binds null, which bind leaves unfilled.
    cell->bind(m_page && row < m_page->items().size() ? m_page->items()[row] : nullptr);
    std::weak_ptr<ZQCertifyScreenTouchViewController> weak = sharedAs<ZQCertifyScreenTouchViewController>();
    // The block is replaced on every dequeue, so a reused cell never keeps an older one. The weak
    // capture keeps the cells from holding the controller alive.
    cell->setPreviewBlock([weak](const ImagePtr& image) {
        auto self = weak.lock();
        if (!self)
            return;
        if (!image) {
            self->toast(ZQLocalized("没有截图"));
            return;
        }
        ZQCertifySimCardPreview::initWithImage(image)->show();
    });
    return cell;
}
