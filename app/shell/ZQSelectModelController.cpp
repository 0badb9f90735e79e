/*
 * Turns the caller's product dictionaries into selectable items and shows them in a table above a
 * confirm button, with at most one item selected. viewDidLoad must run ui() before bind(), because
 * bind attaches actions to the confirm button and to the feedback button, and ui creates both (the
 * feedback button through footerView). A row tap enables confirm and moves the selection. Confirm
 * writes the chosen id, a manual-choice flag and the name to storage and the data manager, then
 * calls the caller's block. Swipe-back is off while the picker is shown, and the back button exits
 * the process.
 */
#include "app/shell/ZQSelectModelController.h"

#include "app/core/DataManager.h"
#include "app/core/Util.h"
#include "app/sharedui/ColorCategory.h"
#include "app/sharedui/ViewControllerCategory.h"
#include "app/sharedui/ZQAssistButton.h"
#include "app/sharedui/ZQBundle.h"
#include "app/sharedui/ZQButton.h"
#include "app/shell/ZQModelFeedbackController.h"
#include "host/foundation/Log.h"
#include "host/foundation/ProcessExit.h"
#include "host/foundation/Value.h"
#include "host/graphics/Font.h"
#include "host/ui/ConstraintMaker.h"
#include "host/ui/GestureRecognizer.h"
#include "host/ui/Label.h"
#include "host/ui/NavigationController.h"
#include "host/ui/Screen.h"

#include <nlohmann/json.hpp>

#include <cstdlib>

using namespace host::ui;

namespace {

constexpr const char* kCell = "cell";

// The integer value of "productId": a number, or a text that starts with one; 0 when missing.
std::int64_t productIdOf(const nlohmann::json& entry)
{
    // strtoll stops at the first non-digit, so "42abc" gives 42 and "abc" gives 0, the same result
    // as a missing id.
    const auto* id = host::value::find(entry, "productId");
    if (!id)
        return 0;
    if (id->is_string())
        return std::strtoll(id->get_ref<const std::string&>().c_str(), nullptr, 10);
    return host::value::intOf(*id);
}

} // namespace

ZQSelectModelController::ZQSelectModelController() { setClassName("ZQSelectModelController"); }

ZQSelectModelController::~ZQSelectModelController() = default;

void ZQSelectModelController::setChooseProductList(std::vector<nlohmann::json> list)
{
    m_chooseProductList = std::move(list);
}

void ZQSelectModelController::viewDidLoad()
{
    ZQBaseViewController::viewDidLoad();
    ui();
    bind();
}

void ZQSelectModelController::ui()
{
    navTitleLabel()->setText(ZQLocalized("选择型号"));
    // One item per dictionary, in list order, so row i of the table is entry i of the list. A
    // missing name gives an empty row, and every item starts unselected.
    for (const auto& entry : m_chooseProductList) {
        auto item = std::make_shared<ProductPropertyDetailItem>();
        item->setValue(host::value::stringOf(entry, "productName").value_or(""));
        item->setId(productIdOf(entry));
        item->setIsSelected(false);
        m_dataArray.push_back(std::move(item));
    }

    auto& root = *view();
    m_submitBtn = ZQButton::initWithBgColor("5772FF", "4B64EB", "FFFFFF", "FFFFFF");
    // Never upper-cased, whatever the language.
    m_submitBtn->setTitle(ZQLocalized("确认"), ControlStates::Normal);
    // Confirm starts disabled and faded to 0.2 alpha until the first row tap in didTapCell.
    m_submitBtn->setEnabled(false);
    m_submitBtn->setAlpha(0.2);
    m_submitBtn->setAccessibilityIdentifier("selectModelConfirm");
    root.addSubview(m_submitBtn);
    makeConstraints(*m_submitBtn, [&](ConstraintMaker& make) {
        make.left().equalTo(view()).offset(16);
        make.right().equalTo(view()).offset(-16);
        make.height().equalTo(44);
        make.bottom().equalTo(view()).offset(-42);
    });

    m_tableView = std::make_shared<TableView>(TableViewStyle::Plain);
    m_tableView->setBackgroundColor(Color::white());
    m_tableView->setSeparatorStyle(TableViewSeparatorStyle::None);
    m_tableView->setBounces(false);
    m_tableView->setSectionFooterHeight(0);
    m_tableView->setRowHeight(TableView::kAutomaticDimension);
    m_tableView->setEstimatedRowHeight(60);
    m_tableView->registerCellClass<ZQProductPropertyCell>(kCell);
    m_tableView->setAccessibilityIdentifier("selectModelTable");
    auto self = sharedAs<ZQSelectModelController>();
    m_tableView->setDataSource(std::static_pointer_cast<TableViewDataSource>(self));
    m_tableView->setDelegate(std::static_pointer_cast<TableViewDelegate>(self));
    // Reading footerView here creates m_feedbackBtn, which bind() then uses, so this line must
    // stay in ui().
    m_tableView->setTableFooterView(footerView());
    root.addSubview(m_tableView);
    makeConstraints(*m_tableView, [&](ConstraintMaker& make) {
        make.top().equalTo(navView()->bottomAnchor());
        make.left().right().equalTo(view());
        // The table ends 10 points above the confirm button, so the footer with the feedback link
        // scrolls with the rows.
        make.bottom().equalTo(m_submitBtn->topAnchor()).offset(-10);
    });
}

const std::shared_ptr<View>& ZQSelectModelController::footerView()
{
    // The footer is built once and each later read returns the same view. Its 120-point height is
    // fixed and does not follow the scale applied to the font.
    if (!m_footerView) {
        const double W = Screen::main().width();
        const double s = W / 375.0;
        m_footerView = std::make_shared<View>(Rect{0, 0, W, 120});
        auto label = Label::create();
        label->setText(ZQLocalized("没有找到回收机型？赶快反馈吧～"));
        label->setFont(Font::named("PingFangSC-Regular", 14 * s));
        label->setTextAlignment(TextAlignment::Center);
        m_footerView->addSubview(label);
        makeConstraints(*label, [&](ConstraintMaker& make) {
            make.left().equalTo(m_footerView).offset(15);
            make.right().equalTo(m_footerView).offset(-15);
            make.top().equalTo(m_footerView).offset(32);
        });
        m_feedbackBtn = ZQAssistButton::initWithTitle(ZQLocalized("反馈"), "#A0A5C1");
        m_feedbackBtn->setAccessibilityIdentifier("selectModelFeedback");
        m_footerView->addSubview(m_feedbackBtn);
        makeConstraints(*m_feedbackBtn, [&](ConstraintMaker& make) {
            make.centerX().equalTo(m_footerView);
            make.top().equalTo(label->bottomAnchor()).offset(16);
        });
    }
    return m_footerView;
}

void ZQSelectModelController::bind()
{
    std::weak_ptr<ZQSelectModelController> weak = sharedAs<ZQSelectModelController>();
    m_submitBtn->addTarget(ControlEvent::TouchUpInside, [weak](Control&) {
        if (auto self = weak.lock())
            self->confirm();
    });
    m_feedbackBtn->addTarget(ControlEvent::TouchUpInside, [weak](Control&) {
        if (auto self = weak.lock())
            self->feedback();
    });
}

void ZQSelectModelController::viewWillAppear(bool animated)
{
    ZQBaseViewController::viewWillAppear(animated);
    ViewControllerCategory::setSwipeBackEnabled(*this, false);
}

void ZQSelectModelController::viewWillDisappear(bool animated)
{
    ZQBaseViewController::viewWillDisappear(animated);
    ViewControllerCategory::setSwipeBackEnabled(*this, true);
}

void ZQSelectModelController::backButtonEvent(Control&)
{
    // The log line is written before the exit, so the log records why the application ended.
    LOG_INFO("选择型号：退出应用");
    host::ProcessExit::exit(1);
}

int ZQSelectModelController::numberOfRows(TableView&, int) { return static_cast<int>(m_dataArray.size()); }

std::shared_ptr<TableViewCell> ZQSelectModelController::cellForRow(TableView& table, IndexPath indexPath)
{
    // When the dequeue yields no cell, or a cell of another class, a new cell is made.
    auto cell = std::dynamic_pointer_cast<ZQProductPropertyCell>(table.dequeueReusableCell(kCell, indexPath));
    if (!cell)
        cell = std::make_shared<ZQProductPropertyCell>(TableViewCellStyle::Default, kCell);
    cell->setDelegate(std::static_pointer_cast<ZQProductPropertyCellDelegate>(sharedAs<ZQSelectModelController>()));
    // at() throws for a row outside the data rather than reading past it; setItem resets the
    // colours for this row's item.
    cell->setItem(m_dataArray.at(static_cast<std::size_t>(indexPath.row)));
    return cell;
}

std::optional<double> ZQSelectModelController::heightForFooter(TableView&, int) { return 0.0; }

void ZQSelectModelController::didTapCell(ZQProductPropertyCell& cell)
{
    if (!m_btnEnable) {
        // From the first tap on, confirm stays available for the picker's life.
        m_btnEnable = true;
        m_submitBtn->setEnabled(true);
        m_submitBtn->setAlpha(1.0);
    }
    // The row comes from the table's own index of the cell. A cell the table no longer knows, or a
    // row past the data, is ignored, even though confirm was already enabled above.
    auto indexPath = m_tableView->indexPathForCell(cell);
    if (!indexPath || static_cast<std::size_t>(indexPath->row) >= m_dataArray.size())
        return;
    auto item = m_dataArray[static_cast<std::size_t>(indexPath->row)];
    // Tapping the row that is already chosen changes nothing; a choice can be moved but never
    // cleared.
    if (item->isSelected())
        return;
    // At most one item is ever selected, so the loop can stop at the first one it clears. For
    // example, tapping row 2 while row 0 is chosen clears row 0, marks row 2, and reloadData
    // recolours both rows.
    for (const auto& other : m_dataArray) {
        if (other->isSelected()) {
            other->setIsSelected(false);
            break;
        }
    }
    item->setIsSelected(true);
    m_selectedItem = item;
    m_tableView->reloadData();
}

void ZQSelectModelController::confirm()
{
    // Confirm does nothing until a tap has actually chosen an item.
    if (!m_selectedItem)
        return;
    Util::enSaveForKeyWithIntValue("product_id", m_selectedItem->id());
    // 2: chosen by hand (the automatic match stores 1).
    Util::enSaveForKeyWithIntValue("selectFlag", 2);
    const auto& name = m_selectedItem->value();
    // A missing name is passed on as nullopt, not as an empty text.
    DataManager::sharedInstance().setProductName(name ? std::optional<std::string_view>(*name) : std::nullopt);
    // The block is optional; without it the choice is only stored, and no further step is taken.
    if (m_selectProductId)
        m_selectProductId(m_selectedItem->id());
}

void ZQSelectModelController::feedback()
{
    // Each tap opens a new feedback page that carries the error message set by the caller.
    auto page = std::make_shared<ZQModelFeedbackController>();
    page->setErrorMessage(m_errorMessage);
    if (auto* nav = navigationController())
        nav->pushViewController(page, true);
}
