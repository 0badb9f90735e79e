/*
 * Lays out a scrolling list of rows in two passes. computeGeometry asks the data source and
 * delegate for every section's header, row and footer heights and caches their tops until
 * invalidateGeometry or a width change. layoutSubviews then keeps cells only for rows that meet
 * the bounds. It returns the rest to per-identifier reuse pools before asking the data source for
 * new cells, and places header and footer views. The selected row is one optional index path kept
 * apart from the cells, so it survives reuse and is reapplied when a row's cell is made.
 */
#include "host/ui/TableView.h"

#include <spdlog/spdlog.h>

#include <algorithm>

namespace host::ui {

TableView::TableView(TableViewStyle style) : TableView(Rect{}, style) {}

TableView::TableView(const Rect& frame, TableViewStyle style) : ScrollView(frame), m_style(style)
{
    // Grouped tables get a grey background and 18-point section header and footer heights by
    // default.
    setBackgroundColor(style == TableViewStyle::Grouped ? Color(0.94, 0.94, 0.96, 1) : Color::white());
    setAlwaysBounceVertical(true);
    if (style == TableViewStyle::Grouped) {
        m_sectionHeaderHeight = 18;
        m_sectionFooterHeight = 18;
    }
}

std::shared_ptr<TableViewDelegate> TableView::delegate() const
{
    // The delegate lives in ScrollView's scroll-delegate slot; the cast yields null when that
    // delegate is not a TableViewDelegate.
    return std::dynamic_pointer_cast<TableViewDelegate>(scrollDelegate());
}

void TableView::setDelegate(std::weak_ptr<TableViewDelegate> delegate)
{
    auto strong = delegate.lock();
    // An expired pointer leaves no delegate. Heights come from the delegate, so the geometry is
    // redone.
    setScrollDelegate(std::static_pointer_cast<ScrollViewDelegate>(strong));
    invalidateGeometry();
}

void TableView::registerCell(const std::string& reuseIdentifier, CellFactory factory)
{
    m_cellFactories[reuseIdentifier] = std::move(factory);
}

void TableView::registerHeaderFooter(const std::string& reuseIdentifier, HeaderFooterFactory factory)
{
    m_headerFactories[reuseIdentifier] = std::move(factory);
}

std::shared_ptr<TableViewCell> TableView::dequeueReusableCell(const std::string& reuseIdentifier)
{
    // operator[] creates an empty pool for an identifier it has not seen.
    auto& pool = m_reusePool[reuseIdentifier];
    if (!pool.empty()) {
        auto cell = pool.back();
        pool.pop_back();
        // A pooled cell loses its selection and highlight and is shown again before
        // prepareForReuse runs, so that hook sees a clean cell.
        cell->m_selected = false;
        cell->m_highlighted = false;
        cell->updateSelectionLook();
        cell->setHidden(false);
        cell->prepareForReuse();
        return cell;
    }
    auto it = m_cellFactories.find(reuseIdentifier);
    if (it == m_cellFactories.end())
        return nullptr;
    auto cell = it->second(reuseIdentifier);
    // A factory-made cell without an identifier takes the requested one, so recycle can pool it
    // later.
    if (cell && cell->m_reuseIdentifier.empty())
        cell->m_reuseIdentifier = reuseIdentifier;
    return cell;
}

std::shared_ptr<TableViewCell> TableView::dequeueReusableCell(const std::string& reuseIdentifier, IndexPath indexPath)
{
    auto cell = dequeueReusableCell(reuseIdentifier);
    if (!cell)
        spdlog::error("ui: no cell class registered for reuse identifier \"{}\" (row {})", reuseIdentifier,
                      indexPath.description());
    return cell;
}

std::shared_ptr<View> TableView::dequeueReusableHeaderFooterView(const std::string& reuseIdentifier)
{
    auto& pool = m_headerPool[reuseIdentifier];
    if (!pool.empty()) {
        auto v = pool.back();
        pool.pop_back();
        return v;
    }
    auto it = m_headerFactories.find(reuseIdentifier);
    return it == m_headerFactories.end() ? nullptr : it->second(reuseIdentifier);
}

void TableView::setRowHeight(double height)
{
    m_rowHeight = height;
    invalidateGeometry();
}

void TableView::setSectionHeaderHeight(double height)
{
    m_sectionHeaderHeight = height;
    invalidateGeometry();
}

void TableView::setSectionFooterHeight(double height)
{
    m_sectionFooterHeight = height;
    invalidateGeometry();
}

void TableView::setTableHeaderView(std::shared_ptr<View> view)
{
    // The old header is removed only while it is still this table's subview.
    if (m_tableHeader && m_tableHeader->superview() == this)
        m_tableHeader->removeFromSuperview();
    m_tableHeader = std::move(view);
    if (m_tableHeader)
        addSubview(m_tableHeader);
    // A header's height shifts every row below it.
    invalidateGeometry();
}

void TableView::setTableFooterView(std::shared_ptr<View> view)
{
    if (m_tableFooter && m_tableFooter->superview() == this)
        m_tableFooter->removeFromSuperview();
    m_tableFooter = std::move(view);
    if (m_tableFooter)
        addSubview(m_tableFooter);
    invalidateGeometry();
}

void TableView::setSeparatorStyle(TableViewSeparatorStyle style)
{
    m_separatorStyle = style;
    // Visible cells change now; cells made later get the style in layoutSubviews.
    for (auto& [ip, cell] : m_visible)
        cell->setSeparator(style == TableViewSeparatorStyle::SingleLine, m_separatorColor);
}

void TableView::invalidateGeometry()
{
    // Recomputation waits for the next ensureGeometry call.
    m_geometryValid = false;
    setNeedsLayout();
}

void TableView::recycle(const std::shared_ptr<TableViewCell>& cell)
{
    if (cell->superview() == this)
        cell->removeFromSuperview();
    // Cells with no reuse identifier are dropped rather than pooled.
    if (!cell->reuseIdentifier().empty())
        m_reusePool[cell->reuseIdentifier()].push_back(cell);
}

void TableView::reloadData()
{
    // m_visible is emptied first, so nothing finds a cell in it while the cells are leaving.
    auto visible = std::move(m_visible);
    m_visible.clear();
    for (auto& [ip, cell] : visible)
        recycle(cell);
    for (auto& [s, v] : m_visibleHeaders)
        if (v->superview() == this)
            v->removeFromSuperview();
    for (auto& [s, v] : m_visibleFooters)
        if (v->superview() == this)
            v->removeFromSuperview();
    m_visibleHeaders.clear();
    m_visibleFooters.clear();
    // The selection survives only if its section and row still exist under the new counts.
    if (m_selected && (m_selected->section >= numberOfSections() || m_selected->row >= numberOfRows(m_selected->section)))
        m_selected.reset();
    invalidateGeometry();
}

void TableView::reloadRows(const std::vector<IndexPath>& indexPaths)
{
    for (auto& ip : indexPaths) {
        auto it = m_visible.find(ip);
        if (it != m_visible.end()) {
            recycle(it->second);
            m_visible.erase(it);
        }
    }
    invalidateGeometry();
}

// Any section list reloads everything.
void TableView::reloadSections(const std::vector<int>&) { reloadData(); }

int TableView::numberOfSections() const
{
    auto ds = dataSource();
    // Negative counts are read as zero. const_cast is needed because the data source takes a
    // non-const table.
    return ds ? std::max(0, ds->numberOfSections(const_cast<TableView&>(*this))) : 0;
}

int TableView::numberOfRows(int section) const
{
    auto ds = dataSource();
    if (!ds || section < 0 || section >= numberOfSections())
        return 0;
    return std::max(0, ds->numberOfRows(const_cast<TableView&>(*this), section));
}

std::shared_ptr<TableViewCell> TableView::makeCell(IndexPath indexPath)
{
    auto ds = dataSource();
    std::shared_ptr<TableViewCell> cell = ds ? ds->cellForRow(*this, indexPath) : nullptr;
    // A missing cell is logged and replaced by a plain TableViewCell, so layout always has a view
    // to place.
    if (!cell) {
        spdlog::error("ui: the table's data source gave no cell for row {}", indexPath.description());
        cell = std::make_shared<TableViewCell>();
    }
    return cell;
}

double TableView::measureRow(IndexPath indexPath)
{
    auto cell = makeCell(indexPath);
    double width = bounds().width();
    // The cell is sized to the table width and at least 44 points tall, then laid out. Its content
    // view is then fitted to that width with the height left free, and the cell goes straight back
    // to the pool.
    cell->setFrame({0, 0, width, std::max(44.0, m_estimatedRowHeight)});
    cell->layoutIfNeeded();
    Size s = cell->contentView().systemLayoutSizeFitting({cell->contentView().bounds().width(), 0},
                                                         LayoutPriority::Required, LayoutPriority::FittingSizeLevel);
    recycle(cell);
    // A zero or negative fit falls back to the estimate, or to 44 when there is none.
    if (s.height <= 0)
        return m_estimatedRowHeight > 0 ? m_estimatedRowHeight : 44;
    return s.height;
}

void TableView::computeGeometry()
{
    m_geometry.clear();
    auto ds = dataSource();
    auto dg = delegate();
    // Row positions start below the table header's current frame height.
    double y = m_tableHeader ? m_tableHeader->frame().height() : 0;
    int sections = numberOfSections();
    for (int s = 0; s < sections; ++s) {
        SectionGeometry g;
        std::optional<double> hh = dg ? dg->heightForHeader(*this, s) : std::nullopt;
        // With no delegate height, a section gets the default header height only when it has a
        // title or the table is grouped.
        if (!hh) {
            bool hasTitle = ds && ds->titleForHeader(*this, s).has_value();
            hh = (hasTitle || m_style == TableViewStyle::Grouped) ? m_sectionHeaderHeight : 0;
        }
        g.headerTop = y;
        g.headerHeight = std::max(0.0, *hh);
        y += g.headerHeight;
        int rows = numberOfRows(s);
        for (int r = 0; r < rows; ++r) {
            IndexPath ip{s, r};
            std::optional<double> h = dg ? dg->heightForRow(*this, ip) : std::nullopt;
            double height;
            // Order of choice: a non-negative delegate height first. Next, measurement when the
            // table or the delegate asks for kAutomaticDimension. Otherwise the fixed row height.
            // Example: with no table header, an 18-point header and two 44-point rows give row
            // tops of 18 and 62 and a footer top of 106.
            if (h && *h >= 0)
                height = *h;
            else if (m_rowHeight == kAutomaticDimension || (h && *h == kAutomaticDimension))
                height = measureRow(ip);
            else
                height = m_rowHeight;
            g.rowTops.push_back(y);
            g.rowHeights.push_back(height);
            y += height;
        }
        std::optional<double> fh = dg ? dg->heightForFooter(*this, s) : std::nullopt;
        if (!fh) {
            bool hasTitle = ds && ds->titleForFooter(*this, s).has_value();
            fh = (hasTitle || m_style == TableViewStyle::Grouped) ? m_sectionFooterHeight : 0;
        }
        g.footerTop = y;
        g.footerHeight = std::max(0.0, *fh);
        y += g.footerHeight;
        m_geometry.push_back(std::move(g));
    }
    if (m_tableFooter)
        y += m_tableFooter->frame().height();
    // The content width follows the bounds; the height is the sum of everything above.
    setContentSize({bounds().width(), y});
    m_geometryValid = true;
}

void TableView::ensureGeometry()
{
    // Measured heights depend on the width, so a width change forces recomputation.
    if (bounds().width() != m_lastWidth) {
        m_lastWidth = bounds().width();
        m_geometryValid = false;
    }
    if (!m_geometryValid)
        computeGeometry();
}

Rect TableView::rectForRow(IndexPath ip)
{
    ensureGeometry();
    // An out-of-range path gives an empty rect.
    if (ip.section < 0 || ip.section >= static_cast<int>(m_geometry.size()))
        return {};
    auto& g = m_geometry[ip.section];
    if (ip.row < 0 || ip.row >= static_cast<int>(g.rowTops.size()))
        return {};
    return {0, g.rowTops[ip.row], bounds().width(), g.rowHeights[ip.row]};
}

Rect TableView::rectForHeader(int section)
{
    ensureGeometry();
    if (section < 0 || section >= static_cast<int>(m_geometry.size()))
        return {};
    return {0, m_geometry[section].headerTop, bounds().width(), m_geometry[section].headerHeight};
}

Rect TableView::rectForFooter(int section)
{
    ensureGeometry();
    if (section < 0 || section >= static_cast<int>(m_geometry.size()))
        return {};
    return {0, m_geometry[section].footerTop, bounds().width(), m_geometry[section].footerHeight};
}

void TableView::layoutSubviews()
{
    ScrollView::layoutSubviews();
    // Holds a strong reference, so the table stays alive through the data source and delegate
    // callbacks below even if they drop its other owners.
    auto keep = weak_from_this().lock();
    ensureGeometry();
    double width = bounds().width();
    if (m_tableHeader)
        m_tableHeader->setFrame({0, 0, width, m_tableHeader->frame().height()});
    Rect visibleRect = bounds();
    auto dg = delegate();
    auto ds = dataSource();

    // Rows on screen now; cells of rows that left go back to the pool before new rows ask for cells.
    std::vector<std::pair<IndexPath, Rect>> rows;
    for (int s = 0; s < static_cast<int>(m_geometry.size()); ++s) {
        auto& g = m_geometry[s];
        for (int r = 0; r < static_cast<int>(g.rowTops.size()); ++r) {
            Rect rect{0, g.rowTops[r], width, g.rowHeights[r]};
            // A row counts as visible when it meets the bounds, except a non-empty row whose
            // bottom equals the top edge. Example: bounds from 100 to 600 exclude a row from 56 to
            // 100 but include one starting at 600.
            bool visible = rect.maxY() >= visibleRect.minY() && rect.minY() <= visibleRect.maxY() &&
                           !(rect.maxY() == visibleRect.minY() && rect.height() > 0);
            if (visible)
                rows.push_back({{s, r}, rect});
        }
    }
    std::map<IndexPath, std::shared_ptr<TableViewCell>> still;
    // Cells of rows still on screen move to still. Whatever remains in m_visible has scrolled off
    // and is recycled before makeCell runs, so those cells can be reused at once.
    for (auto& [ip, rect] : rows) {
        auto it = m_visible.find(ip);
        if (it != m_visible.end()) {
            still[ip] = it->second;
            m_visible.erase(it);
        }
    }
    for (auto& [ip, cell] : m_visible)
        recycle(cell);
    m_visible.clear();
    for (auto& [ip, rect] : rows) {
        auto it = still.find(ip);
        if (it != still.end()) {
            it->second->setFrame(rect);
            continue;
        }
        auto cell = makeCell(ip);
        cell->setSeparator(m_separatorStyle == TableViewSeparatorStyle::SingleLine, m_separatorColor);
        // Selection is reapplied from m_selected, since a reused cell arrives deselected.
        if (m_selected == ip)
            cell->setSelected(true);
        // Index 0 keeps cells beneath headers, footers and other subviews.
        insertSubview(cell, 0);
        cell->setFrame(rect);
        still[ip] = cell;
        if (dg)
            dg->willDisplayCell(*this, *cell, ip);
    }
    m_visible = std::move(still);

    // Section headers and footers.
    auto place = [&](std::map<int, std::shared_ptr<View>>& shown, bool header) {
        // Keeps the view already shown for a still-visible section. Otherwise it asks the
        // delegate, then falls back to a grey label built from the data source's title, and a
        // section with neither gets nothing. Views for sections that have left are removed and not
        // pooled.
        std::map<int, std::shared_ptr<View>> keepShown;
        for (int s = 0; s < static_cast<int>(m_geometry.size()); ++s) {
            auto& g = m_geometry[s];
            Rect rect{0, header ? g.headerTop : g.footerTop, width, header ? g.headerHeight : g.footerHeight};
            if (rect.height() <= 0 || !rect.intersects(visibleRect))
                continue;
            std::shared_ptr<View> v;
            auto it = shown.find(s);
            if (it != shown.end()) {
                v = it->second;
                shown.erase(it);
            } else {
                v = dg ? (header ? dg->viewForHeader(*this, s) : dg->viewForFooter(*this, s)) : nullptr;
                if (!v && ds) {
                    auto title = header ? ds->titleForHeader(*this, s) : ds->titleForFooter(*this, s);
                    if (title) {
                        auto label = std::make_shared<Label>();
                        label->setText("    " + *title);
                        label->setFont(Font::system(header ? 15 : 13));
                        label->setTextColor(Color::gray());
                        label->setBackgroundColor(Color(0.97, 0.97, 0.97, 1));
                        v = label;
                    }
                }
                if (!v)
                    continue;
                addSubview(v);
            }
            v->setFrame(rect);
            keepShown[s] = v;
        }
        for (auto& [s, v] : shown)
            if (v->superview() == this)
                v->removeFromSuperview();
        shown = std::move(keepShown);
    };
    place(m_visibleHeaders, true);
    place(m_visibleFooters, false);

    if (m_tableFooter) {
        // The table footer sits at the bottom of the content size, which already includes its
        // height.
        double y = contentSize().height - m_tableFooter->frame().height();
        m_tableFooter->setFrame({0, y, width, m_tableFooter->frame().height()});
    }
}

std::shared_ptr<TableViewCell> TableView::cellForRow(IndexPath indexPath)
{
    // Forces layout so the answer matches the current bounds; an off-screen row gives nullptr.
    layoutIfNeeded();
    auto it = m_visible.find(indexPath);
    return it == m_visible.end() ? nullptr : it->second;
}

std::vector<std::shared_ptr<TableViewCell>> TableView::visibleCells()
{
    layoutIfNeeded();
    std::vector<std::shared_ptr<TableViewCell>> out;
    for (auto& [ip, cell] : m_visible)
        out.push_back(cell);
    return out;
}

std::vector<IndexPath> TableView::indexPathsForVisibleRows()
{
    layoutIfNeeded();
    std::vector<IndexPath> out;
    for (auto& [ip, cell] : m_visible)
        out.push_back(ip);
    return out;
}

std::optional<IndexPath> TableView::indexPathForCell(const TableViewCell& cell) const
{
    // Searches the visible cells only and forces no layout.
    for (auto& [ip, c] : m_visible)
        if (c.get() == &cell)
            return ip;
    return std::nullopt;
}

std::optional<IndexPath> TableView::indexPathForRow(Point point)
{
    ensureGeometry();
    for (int s = 0; s < static_cast<int>(m_geometry.size()); ++s) {
        auto& g = m_geometry[s];
        // Row ranges are half-open, so a point on a boundary belongs to the lower row. Points
        // outside the width match nothing.
        for (int r = 0; r < static_cast<int>(g.rowTops.size()); ++r)
            if (point.y >= g.rowTops[r] && point.y < g.rowTops[r] + g.rowHeights[r] && point.x >= 0 &&
                point.x < bounds().width())
                return IndexPath{s, r};
    }
    return std::nullopt;
}

void TableView::scrollToRow(IndexPath ip, TableViewScrollPosition position, bool animated)
{
    ensureGeometry();
    if (ip.section < 0 || ip.section >= static_cast<int>(m_geometry.size()) || ip.row < 0 ||
        ip.row >= static_cast<int>(m_geometry[ip.section].rowTops.size()))
        return;
    Rect r = rectForRow(ip);
    double h = bounds().height();
    Point o = contentOffset();
    switch (position) {
    case TableViewScrollPosition::Top: o.y = r.minY(); break;
    case TableViewScrollPosition::Middle: o.y = r.midY() - h / 2; break;
    case TableViewScrollPosition::Bottom: o.y = r.maxY() - h; break;
    case TableViewScrollPosition::None:
        // None scrolls only as far as needed. Example: a row from 300 to 344 with offset 0 and
        // height 300 gives an offset of 44.
        if (r.minY() < o.y)
            o.y = r.minY();
        else if (r.maxY() > o.y + h)
            o.y = r.maxY() - h;
        break;
    }
    setContentOffset(clampOffset(o), animated);
}

void TableView::selectRow(std::optional<IndexPath> indexPath, bool animated, TableViewScrollPosition position)
{
    // The old cell is deselected first. m_selected is stored even when the row is off screen, and
    // nullopt clears the selection.
    if (m_selected) {
        auto it = m_visible.find(*m_selected);
        if (it != m_visible.end())
            it->second->setSelected(false, animated);
    }
    m_selected = indexPath;
    if (!indexPath)
        return;
    auto it = m_visible.find(*indexPath);
    if (it != m_visible.end())
        it->second->setSelected(true, animated);
    if (position != TableViewScrollPosition::None)
        scrollToRow(*indexPath, position, animated);
}

void TableView::deselectRow(IndexPath indexPath, bool animated)
{
    auto it = m_visible.find(indexPath);
    if (it != m_visible.end())
        it->second->setSelected(false, animated);
    if (m_selected == indexPath)
        m_selected.reset();
}

void TableView::tapRow(IndexPath indexPath)
{
    if (!m_allowsSelection)
        return;
    auto keep = weak_from_this().lock();
    auto dg = delegate();
    // The delegate may redirect the tap to another row or cancel it by returning nullopt.
    std::optional<IndexPath> target = dg ? dg->willSelectRow(*this, indexPath) : indexPath;
    if (!target)
        return;
    // Retapping the selected row skips the deselect step and selects it again.
    if (m_selected && *m_selected != *target) {
        IndexPath old = *m_selected;
        deselectRow(old, false);
        if (dg)
            dg->didDeselectRow(*this, old);
    }
    selectRow(*target, false, TableViewScrollPosition::None);
    if (dg)
        dg->didSelectRow(*this, *target);
}

void TableView::touchesBegan(const TouchSet& touches, const Event& event)
{
    m_touchRow.reset();
    if (!m_allowsSelection || touches.empty())
        return;
    auto ip = indexPathForRow(touches.front()->location(this));
    if (!ip)
        return;
    auto dg = delegate();
    // A row the delegate refuses to highlight is not tracked, so it can never be tapped.
    if (dg && !dg->shouldHighlightRow(*this, *ip))
        return;
    m_touchRow = ip;
    auto it = m_visible.find(*ip);
    if (it != m_visible.end())
        it->second->setHighlighted(true);
}

void TableView::touchesEnded(const TouchSet& touches, const Event&)
{
    if (!m_touchRow || touches.empty())
        return;
    IndexPath ip = *m_touchRow;
    m_touchRow.reset();
    auto it = m_visible.find(ip);
    if (it != m_visible.end())
        it->second->setHighlighted(false);
    // The tap counts only if the touch ends over the row it began on.
    if (indexPathForRow(touches.front()->location(this)) == ip)
        tapRow(ip);
}

void TableView::touchesCancelled(const TouchSet&, const Event&)
{
    if (!m_touchRow)
        return;
    // A cancelled touch removes the highlight without selecting.
    auto it = m_visible.find(*m_touchRow);
    if (it != m_visible.end())
        it->second->setHighlighted(false);
    m_touchRow.reset();
}

} // namespace host::ui
