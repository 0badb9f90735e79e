/*
 * Drives the list screen. The table is made lazily with the screen as data source and delegate,
 * added and pinned on load, and reloaded whenever the view model publishes sections. Every data
 * source answer goes through section() and a row range check, so an index outside the view model
 * gives zero rows, an empty view, or the fallback or automatic height rather than an out-of-range
 * access.
 */
#include "app/baselib/KelvoBaseTableViewController.h"

#include "app/baselib/KelvoReuseCategory.h"
#include "host/foundation/Log.h"
#include "host/ui/Application.h"
#include "host/ui/NavigationController.h"

#include <algorithm>

using namespace host::ui;

namespace {
// The height answered for a row or header when no view model exists for it.
constexpr double kNoHeight = 0.01;
}

const std::shared_ptr<KelvoTableView>& KelvoBaseTableViewController::tableView()
{
    // Made once; every later call returns the same table.
    if (!m_tableView) {
        m_tableView = std::make_shared<KelvoTableView>(Rect{}, preferTableViewStyle());
        auto self = std::dynamic_pointer_cast<KelvoBaseTableViewController>(sharedController());
        // Passed as weak pointers, so the table owned by the screen does not keep the screen
        // alive.
        m_tableView->setDataSource(std::weak_ptr<TableViewDataSource>(self));
        m_tableView->setDelegate(std::weak_ptr<TableViewDelegate>(self));
    }
    return m_tableView;
}

void KelvoBaseTableViewController::viewDidLoad()
{
    // The base load runs first (background, bar style), then the table is added and constrained,
    // and only then does observation start, so a reload always finds the table in the view.
    KelvoBaseViewController::viewDidLoad();
    layoutSubviews();
    bindViewModel();
}

void KelvoBaseTableViewController::viewDidLayoutSubviews()
{
    KelvoBaseViewController::viewDidLayoutSubviews();
    // Does nothing when the table is not in the root view, for example when an overriding
    // layoutSubviews placed it elsewhere.
    if (!m_tableView || m_tableView->superview() != view().get())
        return;
    // The view lies under the status bar and the screen's own bar; the table's content starts below
    // them, and a list still at its top stays at its top.
    double covered = Application::shared().statusBarFrame().height();
    if (auto* nav = navigationController(); nav && !nav->isNavigationBarHidden())
        covered = nav->navigationBar().frame().maxY();
    EdgeInsets inset = m_tableView->contentInset();
    // Example: status bar 20, visible navigation bar with maxY 64, table at minY 0 gives top 64. A
    // table already placed at minY 64 gives 0, and max keeps it from going negative.
    const double top = std::max(0.0, covered - m_tableView->frame().minY());
    // Returning when nothing changed keeps repeated layout passes from moving the offset.
    if (inset.top == top)
        return;
    // Judged against the old inset. An offset of -20 with an old top of 20 counts as at the top,
    // so when top becomes 64 the offset becomes -64 and the first row stays just below the bar.
    const bool atTop = m_tableView->contentOffset().y <= -inset.top;
    inset.top = top;
    m_tableView->setContentInset(inset);
    if (atTop)
        m_tableView->setContentOffset({m_tableView->contentOffset().x, -top});
}

void KelvoBaseTableViewController::layoutSubviews()
{
    auto& table = tableView();
    view()->addSubview(table);
    const EdgeInsets insets = preferTableViewInsets();
    table->setTranslatesAutoresizingMaskIntoConstraints(false);
    table->topAnchor().constraintEqualTo(view()->topAnchor(), insets.top)->activated();
    table->leftAnchor().constraintEqualTo(view()->leftAnchor(), insets.left)->activated();
    // Bottom and right take negated insets because the table's edges lie inside the view's.
    table->bottomAnchor().constraintEqualTo(view()->bottomAnchor(), -insets.bottom)->activated();
    table->rightAnchor().constraintEqualTo(view()->rightAnchor(), -insets.right)->activated();
}

std::vector<std::shared_ptr<host::Disposable>> KelvoBaseTableViewController::bindViewModel()
{
    // Without a view model nothing is observed, and a view model set after this call is never
    // observed.
    if (!m_viewModel)
        return {};
    // Weak, so the observation the screen keeps does not keep the screen alive; once the screen is
    // gone, updates are dropped.
    std::weak_ptr<ViewController> weak = sharedController();
    auto binding = std::make_shared<host::Disposable>(m_viewModel->observeSectionViewModels([weak](const KelvoListSections& sections) {
        if (auto self = std::dynamic_pointer_cast<KelvoBaseTableViewController>(weak.lock()))
            self->registerAndReload(sections);
    }));
    // Kept in m_bindings so the observation lasts as long as the screen; the returned copy lets a
    // caller hold it as well.
    m_bindings.push_back(binding);
    return {binding};
}

void KelvoBaseTableViewController::registerAndReload(const KelvoListSections& sections)
{
    auto& table = *tableView();
    for (const auto& section : sections) {
        // Null sections register nothing here, and count as zero rows in numberOfRows.
        if (!section)
            continue;
        for (const auto& name : section->reusedViewClasses())
            KelvoReuseCategory::registerToTableView(name, table); // registering twice is harmless
    }
    // Reloads only after every class is registered, so each dequeue during the reload finds its
    // class.
    table.reloadData();
}

KelvoListSectionViewModelPtr KelvoBaseTableViewController::section(int index) const
{
    // The negative check comes before the cast: -1 cast to size_t would pass as a huge index.
    if (!m_viewModel || index < 0)
        return nullptr;
    const auto& sections = m_viewModel->sectionViewModels();
    return static_cast<std::size_t>(index) < sections.size() ? sections[static_cast<std::size_t>(index)] : nullptr;
}

int KelvoBaseTableViewController::numberOfSections(TableView&)
{
    return m_viewModel ? static_cast<int>(m_viewModel->sectionViewModels().size()) : 0;
}

int KelvoBaseTableViewController::numberOfRows(TableView&, int index)
{
    auto s = section(index);
    return s ? static_cast<int>(s->cellViewModels().size()) : 0;
}

std::shared_ptr<TableViewCell> KelvoBaseTableViewController::cellForRow(TableView& table, IndexPath indexPath)
{
    auto s = section(indexPath.section);
    std::shared_ptr<KelvoListCellViewModel> row;
    if (s && indexPath.row >= 0 && static_cast<std::size_t>(indexPath.row) < s->cellViewModels().size())
        row = s->cellViewModels()[static_cast<std::size_t>(indexPath.row)];
    // A missing row, or a row without a cell class, asks for the empty name.
    const std::string cellClass = row ? row->cellClass().value_or("") : std::string();
    std::shared_ptr<TableViewCell> cell = KelvoReuseCategory::dequeueForTableView(cellClass, table);
    if (!cell) {
        LOG_ERROR("KelvoBaseTableViewController: \"{}\" names no cell class, row {} gets an empty cell", cellClass,
                  indexPath.description());
        return std::make_shared<TableViewCell>();
    }
    // Only a KelvoTableViewCell that has a row model is bound; any other cell is returned as
    // dequeued.
    if (auto kelvoCell = std::dynamic_pointer_cast<KelvoTableViewCell>(cell); kelvoCell && row)
        kelvoCell->bindViewModel(*row);
    return cell;
}

std::optional<double> KelvoBaseTableViewController::heightForRow(TableView&, IndexPath indexPath)
{
    auto s = section(indexPath.section);
    if (s && indexPath.row >= 0 && static_cast<std::size_t>(indexPath.row) < s->cellViewModels().size())
        if (const auto& row = s->cellViewModels()[static_cast<std::size_t>(indexPath.row)])
            return row->heightForRowAtIndexPath(indexPath);
    // Also reached when the row's model is null.
    return kNoHeight;
}

std::optional<double> KelvoBaseTableViewController::heightForHeader(TableView&, int index)
{
    auto s = section(index);
    if (s && s->headerViewModel())
        return s->headerViewModel()->heightForRowAtsection(index);
    return kNoHeight;
}

std::optional<double> KelvoBaseTableViewController::heightForFooter(TableView&, int index)
{
    auto s = section(index);
    if (s && s->footerViewModel())
        return s->footerViewModel()->heightForRowAtsection(index);
    // Unlike the header, a footer without a model leaves its height to the table's automatic
    // sizing.
    return TableView::kAutomaticDimension;
}

namespace {
template <class ViewModel>
std::shared_ptr<View> decorateView(TableView& table, const std::shared_ptr<ViewModel>& viewModel,
                                   const std::optional<std::string>& viewClass)
{
    // No model: a plain empty view, with no dequeue and no log line.
    if (!viewModel)
        return std::make_shared<View>();
    auto view = KelvoReuseCategory::dequeueHeaderFooterForTableView(viewClass.value_or(""), table);
    if (!view) {
        LOG_ERROR("KelvoBaseTableViewController: \"{}\" names no header-footer view class", viewClass.value_or(""));
        return std::make_shared<View>();
    }
    // A dequeued view that is not a KelvoTableDecorateView is returned unbound.
    if (auto decorate = std::dynamic_pointer_cast<KelvoTableDecorateView>(view))
        decorate->bindViewModel(*viewModel);
    return view;
}
} // namespace

std::shared_ptr<View> KelvoBaseTableViewController::viewForHeader(TableView& table, int index)
{
    auto s = section(index);
    // The class is read only when a header model exists; otherwise nullopt is passed, and
    // decorateView returns before using it.
    return s ? decorateView(table, s->headerViewModel(), s->headerViewModel() ? s->headerViewModel()->headerViewClass() : std::nullopt)
             : std::make_shared<View>();
}

std::shared_ptr<View> KelvoBaseTableViewController::viewForFooter(TableView& table, int index)
{
    auto s = section(index);
    return s ? decorateView(table, s->footerViewModel(), s->footerViewModel() ? s->footerViewModel()->footerViewClass() : std::nullopt)
             : std::make_shared<View>();
}
