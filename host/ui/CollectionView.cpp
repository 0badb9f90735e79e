/*
 * A scroll view that shows items placed by its flow layout, asking the data source for cells only
 * for items whose frames meet the visible bounds and keeping cells that leave in per-identifier
 * pools for reuse. ensureLayout prepares the layout lazily after the bounds size changes or after
 * reloadData, setLayout or setDelegate. layoutSubviews then matches visible items against
 * m_visible, recycles departed cells before creating new ones, and places section headers and
 * footers. selectItem and tapItem keep at most one item selected; touches highlight the item under
 * the finger and select it when the touch ends on the same item.
 */
#include "host/ui/CollectionView.h"

#include <spdlog/spdlog.h>

#include <algorithm>

namespace host::ui {

CollectionView::CollectionView(CollectionViewFlowLayout layout) : CollectionView(Rect{}, std::move(layout)) {}

CollectionView::CollectionView(const Rect& frame, CollectionViewFlowLayout layout)
    : ScrollView(frame), m_layout(std::move(layout))
{
    setBackgroundColor(Color::black());
}

void CollectionView::setLayout(CollectionViewFlowLayout layout)
{
    m_layout = std::move(layout);
    m_layoutValid = false;
    setNeedsLayout();
}

std::shared_ptr<CollectionViewDelegate> CollectionView::delegate() const
{
    // The delegate is stored as the scroll delegate; this is null when that object is not a
    // CollectionViewDelegate.
    return std::dynamic_pointer_cast<CollectionViewDelegate>(scrollDelegate());
}

void CollectionView::setDelegate(std::weak_ptr<CollectionViewDelegate> delegate)
{
    // The weak pointer is locked now, so a delegate already gone leaves none, and the layout is
    // marked stale so the next pass prepares it with the new delegate in place.
    setScrollDelegate(std::static_pointer_cast<ScrollViewDelegate>(delegate.lock()));
    m_layoutValid = false;
    setNeedsLayout();
}

std::shared_ptr<CollectionViewDelegateFlowLayout> CollectionView::flowLayoutDelegate() const
{
    return std::dynamic_pointer_cast<CollectionViewDelegateFlowLayout>(scrollDelegate());
}

void CollectionView::registerCell(const std::string& reuseIdentifier, CellFactory factory)
{
    m_cellFactories[reuseIdentifier] = std::move(factory);
}

void CollectionView::registerSupplementaryView(const std::string& kind, const std::string& reuseIdentifier, ViewFactory factory)
{
    // Factories are keyed by "kind/identifier", so one identifier under the header and footer
    // kinds names two separate factories.
    m_viewFactories[kind + "/" + reuseIdentifier] = std::move(factory);
}

std::shared_ptr<CollectionViewCell> CollectionView::dequeueReusableCell(const std::string& reuseIdentifier, IndexPath indexPath)
{
    // Reused cells have selection, highlight and hidden reset before prepareForReuse; a fresh cell
    // gets the identifier so recycle can pool it later.
    auto& pool = m_pool[reuseIdentifier];
    if (!pool.empty()) {
        auto cell = pool.back();
        pool.pop_back();
        cell->setSelected(false);
        cell->setHighlighted(false);
        cell->setHidden(false);
        cell->prepareForReuse();
        return cell;
    }
    auto it = m_cellFactories.find(reuseIdentifier);
    if (it == m_cellFactories.end()) {
        spdlog::error("ui: no cell class registered for reuse identifier \"{}\" (item {})", reuseIdentifier,
                      indexPath.description());
        return nullptr;
    }
    auto cell = it->second(reuseIdentifier);
    if (cell)
        cell->m_reuseIdentifier = reuseIdentifier;
    return cell;
}

std::shared_ptr<CollectionReusableView> CollectionView::dequeueReusableSupplementaryView(const std::string& kind,
                                                                                         const std::string& reuseIdentifier,
                                                                                         IndexPath)
{
    // Supplementary views are not pooled: each call makes a new view, and the index path is
    // unused.
    auto it = m_viewFactories.find(kind + "/" + reuseIdentifier);
    if (it == m_viewFactories.end())
        return nullptr;
    auto v = it->second(reuseIdentifier);
    if (v)
        v->m_reuseIdentifier = reuseIdentifier;
    return v;
}

int CollectionView::numberOfSections() const
{
    auto ds = dataSource();
    // A negative count from the data source is clamped to zero.
    return ds ? std::max(0, ds->numberOfSections(const_cast<CollectionView&>(*this))) : 0;
}

int CollectionView::numberOfItems(int section) const
{
    auto ds = dataSource();
    // An out-of-range section yields zero without asking the data source.
    if (!ds || section < 0 || section >= numberOfSections())
        return 0;
    return std::max(0, ds->numberOfItems(const_cast<CollectionView&>(*this), section));
}

void CollectionView::recycle(const std::shared_ptr<CollectionViewCell>& cell)
{
    // Detached only while still a child here; a cell with an empty identifier is dropped rather
    // than pooled.
    if (cell->superview() == this)
        cell->removeFromSuperview();
    if (!cell->reuseIdentifier().empty())
        m_pool[cell->reuseIdentifier()].push_back(cell);
}

void CollectionView::reloadData()
{
    // Moved out so the map is already empty while the cells are recycled; new cells come on the
    // next layout pass, and m_selected is left as is.
    auto visible = std::move(m_visible);
    m_visible.clear();
    for (auto& [ip, cell] : visible)
        recycle(cell);
    for (auto& [key, v] : m_supplementary)
        if (v->superview() == this)
            v->removeFromSuperview();
    m_supplementary.clear();
    m_layoutValid = false;
    setNeedsLayout();
}

void CollectionView::ensureLayout()
{
    // Only the size is compared, so scrolling that changes just the bounds origin reuses the
    // prepared layout.
    if (bounds().size != m_lastSize) {
        m_lastSize = bounds().size;
        m_layoutValid = false;
    }
    if (!m_layoutValid) {
        m_layout.prepare(*this);
        setContentSize(m_layout.contentSize());
        m_layoutValid = true;
    }
}

void CollectionView::layoutSubviews()
{
    ScrollView::layoutSubviews();
    // Holds this view alive while the data source and delegate callbacks below run.
    auto keep = weak_from_this().lock();
    ensureLayout();
    Rect visibleRect = bounds();
    auto ds = dataSource();
    auto dg = delegate();
    std::vector<std::pair<IndexPath, Rect>> items;
    // A zero-size frame intersects nothing, so it counts as visible when its origin lies inside
    // the visible rect.
    for (auto& [ip, frame] : m_layout.itemFrames())
        if (frame.intersects(visibleRect) || (frame.isEmpty() && visibleRect.contains(frame.origin)))
            items.push_back({ip, frame});
    // Cells of items that left go back to the pool before new items ask for cells.
    std::map<IndexPath, std::shared_ptr<CollectionViewCell>> still;
    for (auto& [ip, frame] : items) {
        auto it = m_visible.find(ip);
        if (it != m_visible.end()) {
            still[ip] = it->second;
            m_visible.erase(it);
        }
    }
    for (auto& [ip, cell] : m_visible)
        recycle(cell);
    m_visible.clear();
    for (auto& [ip, frame] : items) {
        auto it = still.find(ip);
        if (it != still.end()) {
            // A cell already on screen only gets its new frame; willDisplayCell runs only for
            // newly shown cells.
            it->second->setFrame(frame);
            continue;
        }
        auto cell = ds ? ds->cellForItem(*this, ip) : nullptr;
        if (!cell) {
            spdlog::error("ui: the collection's data source gave no cell for item {}", ip.description());
            cell = std::make_shared<CollectionViewCell>();
        }
        // Dequeuing cleared selection, so a cell coming on screen takes it from m_selected.
        if (std::find(m_selected.begin(), m_selected.end(), ip) != m_selected.end())
            cell->setSelected(true);
        // Inserted at index 0, so cells lie beneath the headers, footers and any other subviews.
        insertSubview(cell, 0);
        cell->setFrame(frame);
        still[ip] = cell;
        if (dg)
            dg->willDisplayCell(*this, *cell, ip);
    }
    m_visible = std::move(still);

    if (ds) {
        // Each header and footer is fetched once per kind and section and cached until reloadData;
        // later passes only move it. They are not culled by visibility.
        for (int s = 0; s < numberOfSections(); ++s) {
            for (const char* kind : {kCollectionElementKindSectionHeader, kCollectionElementKindSectionFooter}) {
                bool header = kind == kCollectionElementKindSectionHeader;
                auto frame = header ? m_layout.frameForHeader(s) : m_layout.frameForFooter(s);
                auto key = std::make_pair(std::string(kind), s);
                if (!frame)
                    continue;
                auto& slot = m_supplementary[key];
                if (!slot) {
                    slot = ds->viewForSupplementaryElement(*this, kind, {s, 0});
                    if (slot)
                        addSubview(slot);
                }
                if (slot)
                    slot->setFrame(*frame);
            }
        }
    }
}

std::shared_ptr<CollectionViewCell> CollectionView::cellForItem(IndexPath indexPath)
{
    // Lays out first so the answer matches the current bounds; items off screen give null.
    layoutIfNeeded();
    auto it = m_visible.find(indexPath);
    return it == m_visible.end() ? nullptr : it->second;
}

std::vector<std::shared_ptr<CollectionViewCell>> CollectionView::visibleCells()
{
    layoutIfNeeded();
    std::vector<std::shared_ptr<CollectionViewCell>> out;
    for (auto& [ip, c] : m_visible)
        out.push_back(c);
    return out;
}

std::vector<IndexPath> CollectionView::indexPathsForVisibleItems()
{
    layoutIfNeeded();
    std::vector<IndexPath> out;
    for (auto& [ip, c] : m_visible)
        out.push_back(ip);
    return out;
}

std::optional<IndexPath> CollectionView::indexPathForItem(Point point)
{
    ensureLayout();
    // Hit-tests layout frames, not cells, so items off screen are found too; the first frame
    // containing the point wins.
    for (auto& [ip, frame] : m_layout.itemFrames())
        if (frame.contains(point))
            return ip;
    return std::nullopt;
}

std::optional<IndexPath> CollectionView::indexPathForCell(const CollectionViewCell& cell) const
{
    // Does no layout and sees only visible cells.
    for (auto& [ip, c] : m_visible)
        if (c.get() == &cell)
            return ip;
    return std::nullopt;
}

std::optional<Rect> CollectionView::frameForItem(IndexPath indexPath)
{
    ensureLayout();
    return m_layout.frameForItem(indexPath);
}

void CollectionView::scrollToItem(IndexPath indexPath, bool animated)
{
    if (auto f = frameForItem(indexPath))
        scrollRectToVisible(*f, animated);
}

std::vector<IndexPath> CollectionView::indexPathsForSelectedItems() const { return m_selected; }

void CollectionView::selectItem(IndexPath indexPath, bool)
{
    // Iterates a copy because deselectItem erases from m_selected during the loop.
    for (auto& old : std::vector<IndexPath>(m_selected))
        if (old != indexPath)
            deselectItem(old, false);
    if (std::find(m_selected.begin(), m_selected.end(), indexPath) == m_selected.end())
        m_selected.push_back(indexPath);
    auto it = m_visible.find(indexPath);
    if (it != m_visible.end())
        it->second->setSelected(true);
}

void CollectionView::deselectItem(IndexPath indexPath, bool)
{
    // Removes every copy of the index path.
    std::erase(m_selected, indexPath);
    auto it = m_visible.find(indexPath);
    if (it != m_visible.end())
        it->second->setSelected(false);
}

void CollectionView::tapItem(IndexPath indexPath)
{
    if (!m_allowsSelection)
        return;
    auto keep = weak_from_this().lock();
    auto dg = delegate();
    // shouldSelectItem can veto the tap. Each other selected item gets didDeselectItem before
    // didSelectItem, and tapping the selected item again still calls didSelectItem.
    if (dg && !dg->shouldSelectItem(*this, indexPath))
        return;
    for (auto& old : std::vector<IndexPath>(m_selected)) {
        if (old == indexPath)
            continue;
        deselectItem(old, false);
        if (dg)
            dg->didDeselectItem(*this, old);
    }
    selectItem(indexPath, false);
    if (dg)
        dg->didSelectItem(*this, indexPath);
}

void CollectionView::touchesBegan(const TouchSet& touches, const Event&)
{
    m_touchItem.reset();
    if (!m_allowsSelection || touches.empty())
        return;
    m_touchItem = indexPathForItem(touches.front()->location(this));
    if (m_touchItem) {
        auto it = m_visible.find(*m_touchItem);
        if (it != m_visible.end())
            it->second->setHighlighted(true);
    }
}

void CollectionView::touchesEnded(const TouchSet& touches, const Event&)
{
    if (!m_touchItem || touches.empty())
        return;
    IndexPath ip = *m_touchItem;
    m_touchItem.reset();
    auto it = m_visible.find(ip);
    if (it != m_visible.end())
        it->second->setHighlighted(false);
    // Selects only when the touch ends over the same item; ending elsewhere just removes the
    // highlight.
    if (indexPathForItem(touches.front()->location(this)) == ip)
        tapItem(ip);
}

void CollectionView::touchesCancelled(const TouchSet&, const Event&)
{
    // A cancelled touch only removes the highlight and never selects.
    if (!m_touchItem)
        return;
    auto it = m_visible.find(*m_touchItem);
    if (it != m_visible.end())
        it->second->setHighlighted(false);
    m_touchItem.reset();
}

} // namespace host::ui
