/*
 * Shows a settings screen of two table sections above a button that restarts the model lookup.
 * Header titles and row contents are two parallel arrays filled in viewDidLoad: the section count
 * comes from the headers and the row counts from the contents. A row with a value is drawn as a
 * label cell, and a row without one as an access cell. Selecting the second section opens the
 * error report screen, which is created by class name from the registry. The bottom button asks
 * for confirmation, then clears the inspection data and returns to the start screen.
 */
#include "app/shell/ZQSettingsViewController.h"

#include "app/core/DataManager.h"
#include "app/identity/ZQDIAccessCell.h"
#include "app/identity/ZQDILabelCell.h"
#include "app/identity/ZQDILabelHeaderView.h"
#include "app/sharedui/ColorCategory.h"
#include "app/sharedui/ZQAssistButton.h"
#include "app/sharedui/ZQBundle.h"
#include "app/sharedui/ZQRestartFlow.h"
#include "host/foundation/ClassRegistry.h"
#include "host/foundation/Log.h"
#include "host/graphics/ImageCodec.h"
#include "host/ui/AlertController.h"
#include "host/ui/ConstraintMaker.h"
#include "host/ui/Label.h"
#include "host/ui/NavigationController.h"

using namespace host::ui;

namespace {
constexpr const char* kSettingsCell = "cell";
constexpr const char* kErrorReportClass = "ZQErrorReportViewController";
constexpr const char* kCertifyClass = "ZQCertifyController";
} // namespace

ZQSettingsViewController::ZQSettingsViewController() { setClassName("ZQSettingsViewController"); }

void ZQSettingsViewController::viewDidLoad()
{
    ZQBaseViewController::viewDidLoad();
    // Headers and contents must stay aligned index for index: header i titles section i of
    // m_cellContents. The second section has an empty title.
    m_headerContents = {ZQLocalized("软件信息"), ""};
    m_cellContents = {
        {{ZQLocalized("软件版本"), DataManager::sharedInstance().versionInfo()}},
        {{ZQLocalized("问题上报"), ""}},
    };
    baseUI();
}

void ZQSettingsViewController::baseUI()
{
    const Color blue = ColorCategory::zq_colorWithHexString("5772FF");
    const Color background = ColorCategory::zq_colorWithHexString("F7F7F7");
    auto& root = *view();
    root.setBackgroundColor(background);
    navView()->setBackgroundColor(blue);
    navSeptaorLine()->setBackgroundColor(blue);
    navTitleLabel()->setText(ZQLocalized("设置"));
    navTitleLabel()->setTextColor(Color::white());
    leftBtn()->setImage(imageNamed("back"));

    m_clearButton = ZQAssistButton::initWithTitle(ZQLocalized("重新查询型号"));
    m_clearButton->setAccessibilityIdentifier("settingsRequery");
    std::weak_ptr<ZQSettingsViewController> weak = sharedAs<ZQSettingsViewController>();
    m_clearButton->addTarget(ControlEvent::TouchUpInside, [weak](Control&) {
        if (auto self = weak.lock())
            self->tapClearData();
    });
    root.addSubview(m_clearButton);
    makeConstraints(*m_clearButton, [&](ConstraintMaker& make) {
        make.bottom().equalTo(view()).offset(-44);
        make.left().equalTo(view()).offset(15);
        make.right().equalTo(view()).offset(-15);
        make.height().equalTo(45);
    });

    m_tableView = std::make_shared<TableView>(TableViewStyle::Plain);
    m_tableView->setBackgroundColor(background);
    m_tableView->setSeparatorStyle(TableViewSeparatorStyle::None);
    m_tableView->setRowHeight(TableView::kAutomaticDimension);
    m_tableView->setEstimatedRowHeight(60);
    m_tableView->setSectionFooterHeight(0);
    m_tableView->setScrollEnabled(false);
    m_tableView->registerCellClass<ZQDILabelCell>(kSettingsCell);
    m_tableView->registerCellClass<ZQDIAccessCell>(ZQDIAccessCell::kReuseIdentifier);
    // Header views for this reuse identifier are made by this factory when the table has none to
    // reuse.
    m_tableView->registerHeaderFooter(ZQDILabelHeaderView::kReuseIdentifier,
                                      [](const std::string& id) { return std::make_shared<ZQDILabelHeaderView>(id); });
    m_tableView->setAccessibilityIdentifier("settingsTable");
    auto self = sharedAs<ZQSettingsViewController>();
    m_tableView->setDataSource(std::static_pointer_cast<TableViewDataSource>(self));
    m_tableView->setDelegate(std::static_pointer_cast<TableViewDelegate>(self));
    root.addSubview(m_tableView);
    makeConstraints(*m_tableView, [&](ConstraintMaker& make) {
        make.top().equalTo(navView()->bottomAnchor());
        make.left().right().equalTo(view());
        make.bottom().equalTo(m_clearButton->topAnchor()).offset(-15);
    });
}

int ZQSettingsViewController::numberOfSections(TableView&) { return static_cast<int>(m_headerContents.size()); }

int ZQSettingsViewController::numberOfRows(TableView&, int section)
{
    // A section outside the contents array gets no rows, so nothing is indexed out of range.
    if (section < 0 || static_cast<std::size_t>(section) >= m_cellContents.size())
        return 0;
    return static_cast<int>(m_cellContents[static_cast<std::size_t>(section)].size());
}

std::shared_ptr<TableViewCell> ZQSettingsViewController::cellForRow(TableView& table, IndexPath indexPath)
{
    const auto& rows = m_cellContents.at(static_cast<std::size_t>(indexPath.section));
    const auto& row = rows.at(static_cast<std::size_t>(indexPath.row));
    // The last row of a section hides its separator. Each section here has a single row, so every
    // separator is hidden.
    const bool last = static_cast<std::size_t>(indexPath.row) + 1 == rows.size();
    // The presence of a value alone picks the cell class; an empty text counts as no value.
    if (!row.value.empty()) {
        auto cell = std::dynamic_pointer_cast<ZQDILabelCell>(table.dequeueReusableCell(kSettingsCell, indexPath));
        if (!cell)
            cell = std::make_shared<ZQDILabelCell>(TableViewCellStyle::Default, kSettingsCell);
        cell->tLabel()->setText(row.title);
        cell->vLabel()->setText(row.value);
        cell->line()->setHidden(last);
        return cell;
    }
    auto cell = std::dynamic_pointer_cast<ZQDIAccessCell>(
        table.dequeueReusableCell(ZQDIAccessCell::kReuseIdentifier, indexPath));
    if (!cell)
        cell = std::make_shared<ZQDIAccessCell>(TableViewCellStyle::Default, ZQDIAccessCell::kReuseIdentifier);
    cell->tLabel()->setText(row.title);
    cell->sepLine()->setHidden(last);
    return cell;
}

std::optional<double> ZQSettingsViewController::heightForHeader(TableView&, int) { return 40.0; }

std::optional<double> ZQSettingsViewController::heightForFooter(TableView&, int) { return 0.0; }

std::shared_ptr<View> ZQSettingsViewController::viewForHeader(TableView& table, int section)
{
    return ZQDILabelHeaderView::headerForTable(table, m_headerContents.at(static_cast<std::size_t>(section)));
}

void ZQSettingsViewController::didSelectRow(TableView& table, IndexPath indexPath)
{
    table.deselectRow(indexPath, false);
    // Every row of section 1 opens the error report screen; the section index decides, not the
    // row's title.
    if (indexPath.section == 1) {
        push(kErrorReportClass);
        return;
    }
    const auto& rows = m_cellContents.at(static_cast<std::size_t>(indexPath.section));
    // No row carries this title today; a site's build that lists the certify pages gets them here.
    if (rows.at(static_cast<std::size_t>(indexPath.row)).title == ZQLocalized("公证"))
        push(kCertifyClass);
}

void ZQSettingsViewController::push(const std::string& className)
{
    // Screens are created from a registered class name, so a build that lacks the class logs a
    // warning and stays on this screen.
    auto screen = host::ClassRegistry::shared().create<ViewController>(className);
    if (!screen) {
        LOG_WARN("{} is not available in this build", className);
        return;
    }
    if (auto* nav = navigationController())
        nav->pushViewController(screen, true);
}

void ZQSettingsViewController::tapClearData()
{
    auto alert = AlertController::create(ZQLocalized("重新查询型号"), ZQLocalized("重新查询型号将清除所有测试数据，是否继续？"));
    std::weak_ptr<ZQSettingsViewController> weak = sharedAs<ZQSettingsViewController>();
    // The buttons by index as the alert view numbers them: 0 the cancel button, 1 the other one.
    auto answer = [weak](int index) {
        return [weak, index](AlertAction&) {
            if (auto self = weak.lock())
                self->alertViewClickedButtonAtIndex(index);
        };
    };
    alert->addAction(AlertAction::create(ZQLocalized("取消"), AlertActionStyle::Cancel, answer(0)));
    alert->addAction(AlertAction::create(ZQLocalized("确认"), AlertActionStyle::Default, answer(1)));
    presentViewController(alert, true);
}

void ZQSettingsViewController::alertViewClickedButtonAtIndex(int buttonIndex)
{
    // Only the confirm button (index 1) goes on; cancel, or any other index, leaves the data
    // untouched.
    if (buttonIndex != 1)
        return;
    // The data is cleared before the start screen is shown, so the restarted flow does not see the
    // old inspection's data.
    clearTestData();
    ZQRestartFlow::showStartScreen(navigationController());
}

void ZQSettingsViewController::clearTestData() { ZQRestartFlow::clearInspection(); }
