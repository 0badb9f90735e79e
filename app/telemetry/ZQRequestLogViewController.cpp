/*
 * Shows the captured requests as a table of ZQRequestLogCell rows. viewDidLoad copies the log
 * manager's list once, shows the navigation bar and adds the table below it, and viewWillDisappear
 * hides the bar again. tableView builds the table lazily and makes this controller its data source
 * and delegate. The row callbacks read only the copied list.
 */
#include "app/telemetry/ZQRequestLogViewController.h"

#include "app/telemetry/ZQLogManager.h"
#include "app/telemetry/ZQRequestLogCell.h"
#include "host/graphics/Color.h"
#include "host/ui/NavigationBar.h"
#include "host/ui/NavigationController.h"

#include <algorithm>
#include "host/ui/Screen.h"

using namespace host::ui;

ZQRequestLogViewController::ZQRequestLogViewController() = default;

void ZQRequestLogViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    // A snapshot taken under the list's lock: later captures appear when the screen is opened again.
    m_requestArray = ZQLogManager::sharedManager().requestLogArr();
    if (auto* nav = navigationController())
        nav->setNavigationBarHidden(false);
    view()->setBackgroundColor(Color::white());
    // Nothing goes under the bar: the list starts below it.
    if (auto* nav = navigationController()) {
        auto frame = tableView()->frame();
        // maxY is the bar's bottom edge; the max keeps the table's origin from going negative.
        frame.origin.y = std::max(0.0, nav->navigationBar().frame().maxY());
        tableView()->setFrame(frame);
    }
    view()->addSubview(tableView());
}

void ZQRequestLogViewController::viewWillDisappear(bool animated)
{
    ViewController::viewWillDisappear(animated);
    if (auto* nav = navigationController())
        nav->setNavigationBarHidden(true);
}

const std::shared_ptr<TableView>& ZQRequestLogViewController::tableView()
{
    if (!m_tableView) {
        auto& screen = Screen::main();
        m_tableView = std::make_shared<TableView>(Rect{0, 0, screen.width(), screen.height() - 88}, TableViewStyle::Plain);
        m_tableView->registerCellClass<ZQRequestLogCell>(ZQRequestLogCell::kReuseIdentifier);
        // shared_from_this needs the controller to be owned by a shared pointer already when
        // tableView is first called.
        auto self = std::dynamic_pointer_cast<ZQRequestLogViewController>(shared_from_this());
        m_tableView->setDataSource(std::static_pointer_cast<TableViewDataSource>(self));
        m_tableView->setDelegate(std::static_pointer_cast<TableViewDelegate>(self));
        m_tableView->setRowHeight(ZQRequestLogCell::kRowHeight);
        m_tableView->setAccessibilityIdentifier("requestLogTable");
    }
    return m_tableView;
}

int ZQRequestLogViewController::numberOfRows(TableView&, int) { return static_cast<int>(m_requestArray.size()); }

std::shared_ptr<TableViewCell> ZQRequestLogViewController::cellForRow(TableView& table, IndexPath indexPath)
{
    auto cell = std::dynamic_pointer_cast<ZQRequestLogCell>(
        table.dequeueReusableCell(ZQRequestLogCell::kReuseIdentifier, indexPath));
    // The fallback keeps a null cell, or one of another class, from reaching setNetLog.
    if (!cell)
        cell = std::make_shared<ZQRequestLogCell>(TableViewCellStyle::Default, ZQRequestLogCell::kReuseIdentifier);
    auto row = static_cast<std::size_t>(indexPath.row);
    // A row past the end of the snapshot gets a null record and so shows as a blank cell.
    cell->setNetLog(row < m_requestArray.size() ? m_requestArray[row] : nullptr);
    return cell;
}
