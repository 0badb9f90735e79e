/*
 * Runs the overlay for price properties the inspection left without a result: sections are
 * properties, rows their values. A row tap makes that value its property's only selected one, and
 * updateBtn enables the report button once every property has one. tapReport stores one chosen id
 * per property, removes the overlay and calls the completion. Only initWithFrame builds the
 * subviews.
 */
#include "app/identity/ZQLackPropertyView.h"

#include "app/core/LocalizedText.h"
#include "app/core/Util.h"
#include "app/identity/ZQLackPropertyCell.h"
#include "app/identity/ZQLackPropertyHeaderView.h"
#include "app/sharedui/ButtonCategory.h"
#include "app/sharedui/ZQButton.h"
#include "host/graphics/Font.h"
#include "host/ui/ConstraintMaker.h"
#include "host/ui/Label.h"

using namespace host::ui;

namespace {
constexpr const char* kLackCell = "cell";
constexpr const char* kHeader = "headerView";
}

std::shared_ptr<ZQLackPropertyView> ZQLackPropertyView::initWithFrame(const Rect& frame)
{
    auto view = std::make_shared<ZQLackPropertyView>(frame);
    view->setup();
    return view;
}

ZQLackPropertyView::ZQLackPropertyView(const Rect& frame) : View(frame) {}

void ZQLackPropertyView::setup()
{
    // A second call does nothing, so subviews and constraints are never added twice.
    if (m_built)
        return;
    m_built = true;
    setBackgroundColor(Color(0, 0, 0, 0.3));
    setAccessibilityIdentifier("lackPropertyView");

    m_panel = std::make_shared<View>();
    m_panel->setBackgroundColor(Color::white());
    addSubview(m_panel);
    makeConstraints(*m_panel, [&](ConstraintMaker& make) {
        make.left().right().bottom().equalTo(this);
        // The white panel covers the bottom 80% of the overlay; above it the 30% black backdrop
        // shows through.
        make.height().equalTo(heightAnchor()).multipliedBy(0.8);
    });

    m_notice = Label::create();
    m_notice->setNumberOfLines(0);
    m_notice->setFont(Font::system(15));
    m_notice->setText(localizedText("提示：存在检测项没有得到结果，重新选择才能生成报告"));
    m_panel->addSubview(m_notice);
    makeConstraints(*m_notice, [&](ConstraintMaker& make) {
        make.left().top().equalTo(m_panel).offset(15);
        make.right().equalTo(m_panel).offset(-15);
    });

    m_reportButton = ZQButton::initWithBgColor("5772FF", "4B64EB");
    ButtonCategory::setUpperTitle(*m_reportButton, localizedText("生成报告"));
    m_reportButton->setAccessibilityIdentifier("lackPropertyReport");
    m_panel->addSubview(m_reportButton);
    makeConstraints(*m_reportButton, [&](ConstraintMaker& make) {
        make.left().equalTo(m_panel).offset(15);
        make.right().bottom().equalTo(m_panel).offset(-15);
        make.height().equalTo(50);
    });
    std::weak_ptr<ZQLackPropertyView> weak = sharedAs<ZQLackPropertyView>();
    // The weak capture keeps the button from holding the view; a tap after the view is gone does
    // nothing.
    m_reportButton->addTarget(ControlEvent::TouchUpInside, [weak](Control&) {
        if (auto self = weak.lock())
            self->tapReport();
    });
    setButtonEnabled(false);

    m_tableView = std::make_shared<TableView>(TableViewStyle::Plain);
    m_tableView->setBackgroundColor(Color::white());
    m_tableView->setSeparatorStyle(TableViewSeparatorStyle::None);
    m_tableView->setRowHeight(TableView::kAutomaticDimension);
    m_tableView->setEstimatedRowHeight(0);
    m_tableView->registerCellClass<ZQLackPropertyCell>(kLackCell);
    m_tableView->registerHeaderFooter(kHeader, [](const std::string& id) {
        return std::make_shared<ZQLackPropertyHeaderView>(id);
    });
    m_tableView->setAccessibilityIdentifier("lackPropertyTable");
    m_tableView->setDataSource(std::static_pointer_cast<TableViewDataSource>(sharedAs<ZQLackPropertyView>()));
    m_tableView->setDelegate(std::static_pointer_cast<TableViewDelegate>(sharedAs<ZQLackPropertyView>()));
    m_panel->addSubview(m_tableView);
    makeConstraints(*m_tableView, [&](ConstraintMaker& make) {
        make.left().right().equalTo(m_panel);
        // Fills the space between the notice and the button, 15 points from each.
        make.top().equalTo(m_notice->bottomAnchor()).offset(15);
        make.bottom().equalTo(m_reportButton->topAnchor()).offset(-15);
    });
}

void ZQLackPropertyView::setButtonEnabled(bool enabled)
{
    m_reportButton->setUserInteractionEnabled(enabled);
    // A disabled button stays in place at alpha 0.5 and ignores touches.
    m_reportButton->setAlpha(enabled ? 1.0 : 0.5);
}

void ZQLackPropertyView::loadData(std::vector<ZQLackPropertyModelPtr> models)
{
    // A missing entry would be a section without a property: it is left out.
    std::erase(models, nullptr);
    // Sections keep the order given; a property with no values gives a header with no rows.
    m_dataSource = std::move(models);
    m_tableView->reloadData();
}

int ZQLackPropertyView::numberOfSections(TableView&) { return static_cast<int>(m_dataSource.size()); }

int ZQLackPropertyView::numberOfRows(TableView&, int section)
{
    // An index outside the list answers 0 rows instead of failing.
    if (section < 0 || static_cast<std::size_t>(section) >= m_dataSource.size())
        return 0;
    return static_cast<int>(m_dataSource[static_cast<std::size_t>(section)]->pricePropertyValues().size());
}

std::shared_ptr<TableViewCell> ZQLackPropertyView::cellForRow(TableView& table, IndexPath indexPath)
{
    auto cell = std::dynamic_pointer_cast<ZQLackPropertyCell>(table.dequeueReusableCell(kLackCell, indexPath));
    // A dequeued cell of another type fails the cast and a new one is made.
    if (!cell)
        cell = std::make_shared<ZQLackPropertyCell>(TableViewCellStyle::Default, kLackCell);
    const auto& values = m_dataSource.at(static_cast<std::size_t>(indexPath.section))->pricePropertyValues();
    const auto& value = values.at(static_cast<std::size_t>(indexPath.row));
    // A null value still gets a row, drawn from a default model: empty name and the unselected
    // mark.
    cell->setPpvModel(value ? *value : ZQLackPpvModel());
    return cell;
}

std::optional<double> ZQLackPropertyView::heightForHeader(TableView&, int) { return 30.0; }

std::shared_ptr<View> ZQLackPropertyView::viewForHeader(TableView& table, int section)
{
    auto header = std::dynamic_pointer_cast<ZQLackPropertyHeaderView>(table.dequeueReusableHeaderFooterView(kHeader));
    if (!header)
        header = std::make_shared<ZQLackPropertyHeaderView>(kHeader);
    header->setPpModel(*m_dataSource.at(static_cast<std::size_t>(section)));
    return header;
}

void ZQLackPropertyView::didSelectRow(TableView& table, IndexPath indexPath)
{
    const auto& values = m_dataSource.at(static_cast<std::size_t>(indexPath.section))->pricePropertyValues();
    const auto& chosen = values.at(static_cast<std::size_t>(indexPath.row));
    // A null value or the one already chosen is ignored, so a choice can be moved but never
    // cleared.
    if (!chosen || chosen->isSelected())
        return;
    // Clearing the whole section first leaves exactly one selected value in this property.
    for (const auto& value : values)
        if (value)
            value->setIsSelected(false);
    chosen->setIsSelected(true);
    updateBtn();
    table.reloadSections({indexPath.section});
}

void ZQLackPropertyView::updateBtn()
{
    // isOK is only ever set here. The scan stops at the first property without a selection: if the
    // second of three is unchosen, the button is disabled and the third is not looked at. An empty
    // list enables the button.
    for (const auto& property : m_dataSource) {
        for (const auto& value : property->pricePropertyValues())
            if (value && value->isSelected())
                property->setIsOK(true);
        if (!property->isOK()) {
            setButtonEnabled(false);
            return;
        }
    }
    setButtonEnabled(true);
}

void ZQLackPropertyView::tapReport()
{
    saveData();
    // Holds the view so the lines after removeFromSuperview still run on a live object.
    auto keepAlive = sharedAs<ZQLackPropertyView>();
    removeFromSuperview();
    // Turning touches off keeps a second tap from saving and calling back again.
    m_reportButton->setUserInteractionEnabled(false);
    if (m_complete)
        m_complete();
}

void ZQLackPropertyView::saveData()
{
    nlohmann::json ids = nlohmann::json::array();
    for (const auto& property : m_dataSource) {
        for (const auto& value : property->pricePropertyValues()) {
            // Only the first selected value of each property counts; a property with none adds
            // nothing. Example: 11 and 27 chosen store [11, 27].
            if (value && value->isSelected()) {
                ids.push_back(value->id());
                break;
            }
        }
    }
    Util::saveForKeyWithArray(kLackPropertyKey, ids);
}
