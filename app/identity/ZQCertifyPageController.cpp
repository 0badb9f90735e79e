/*
 * Lazily builds the page's table, with the controller as its data source and delegate, and fills
 * it through the subclass's recordCount and configureRow. viewDidLoad pins the table to the view's
 * edges, and each row is dequeued by the page's cell class.
 */
#include "app/identity/ZQCertifyPageController.h"

#include "app/baselib/KelvoReuseCategory.h"
#include "app/identity/ZQCertifySimCardPreview.h"
#include "app/sharedui/ZQBundle.h"
#include "host/ui/ConstraintMaker.h"
#include "host/ui/Screen.h"

using namespace host::ui;

ZQCertifyPageController::ZQCertifyPageController(std::string cellClass, double rowHeight)
    : m_cellClass(std::move(cellClass)), m_rowHeight(rowHeight)
{
}

TableView* ZQCertifyPageController::tb()
{
    if (auto table = m_tb.lock())
        return table.get();
    auto table = std::make_shared<TableView>(TableViewStyle::Plain);
    table->setShowsVerticalScrollIndicator(false);
    table->setSeparatorStyle(TableViewSeparatorStyle::None);
    table->setBounces(false);
    table->setBackgroundColor(Color::fromRgb(0xF7F7F7));
    // The footer takes the screen's width at the time the table is built.
    table->setTableFooterView(std::make_shared<View>(Rect{0, 0, Screen::main().width(), kFooterHeight}));
    table->setRowHeight(m_rowHeight);
    // The cell class is registered here so that cellForRow can dequeue it by the same name.
    KelvoReuseCategory::registerToTableView(m_cellClass, *table);
    auto self = sharedAs<ZQCertifyPageController>();
    table->setDataSource(std::static_pointer_cast<TableViewDataSource>(self));
    table->setDelegate(std::static_pointer_cast<TableViewDelegate>(self));
    view()->addSubview(table);
    m_tb = table;
    return table.get();
}

void ZQCertifyPageController::viewDidLoad()
{
    KelvoBaseViewController::viewDidLoad();
    ui();
}

void ZQCertifyPageController::ui()
{
    makeConstraints(*tb(), [&](ConstraintMaker& make) { make.edges().equalTo(view()); });
}

int ZQCertifyPageController::numberOfRows(TableView&, int)
{
    return static_cast<int>(recordCount());
}

std::shared_ptr<TableViewCell> ZQCertifyPageController::cellForRow(TableView& table, IndexPath indexPath)
{
    auto cell = KelvoReuseCategory::dequeueForTableView(m_cellClass, table, indexPath);
    // A missing cell, or one of another class, is replaced by a blank plain cell so the table
    // still gets a row.
    if (!cell || !configureRow(*cell, static_cast<std::size_t>(indexPath.row)))
        return std::make_shared<TableViewCell>();
    return cell;
}

std::function<void(const ImagePtr& image)> ZQCertifyPageController::screenshotPreview()
{
    std::weak_ptr<ZQCertifyPageController> weak = sharedAs<ZQCertifyPageController>();
    // The page is captured weakly, so a callback kept by a row does nothing once the page is gone.
    return [weak](const ImagePtr& image) {
        auto self = weak.lock();
        if (!self)
            return;
        if (!image) {
            self->toast(ZQLocalized("没有截图"));
            return;
        }
        ZQCertifySimCardPreview::initWithImage(image)->show();
    };
}
