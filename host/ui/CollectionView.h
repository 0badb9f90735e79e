/*
 * Declares the collection view with its data source and delegate interfaces, built on ScrollView.
 * Items and supplementary views come from factories registered per reuse identifier (and per kind
 * for supplementary views), and their frames come from the CollectionViewFlowLayout the view owns.
 * The data source and delegate are held only as weak_ptrs, so their owner must keep them alive.
 * The delegate also derives from CollectionViewDelegateFlowLayout, so one object can take scroll
 * callbacks and supply per-section layout metrics.
 */
#pragma once
// A collection view with a flow layout: items made by dequeueReusableCell from the cell classes
// registered per reuse identifier, headers and footers from the supplementary classes, taps selecting
// items and telling the delegate.
#include "host/ui/CollectionViewCell.h"
#include "host/ui/CollectionViewFlowLayout.h"
#include "host/ui/IndexPath.h"
#include "host/ui/ScrollView.h"

#include <functional>
#include <map>
#include <optional>

namespace host::ui {

class CollectionView;

// Element kinds passed as the kind argument of registerSupplementaryView,
// dequeueReusableSupplementaryView and viewForSupplementaryElement.
inline constexpr const char* kCollectionElementKindSectionHeader = "UICollectionElementKindSectionHeader";
inline constexpr const char* kCollectionElementKindSectionFooter = "UICollectionElementKindSectionFooter";

// numberOfItems and cellForItem are pure and must be overridden; a data source that overrides
// nothing else reports one section and returns null for every supplementary view.
class CollectionViewDataSource {
public:
    virtual ~CollectionViewDataSource() = default;
    virtual int numberOfSections(CollectionView&) { return 1; }
    virtual int numberOfItems(CollectionView&, int section) = 0;
    virtual std::shared_ptr<CollectionViewCell> cellForItem(CollectionView&, IndexPath indexPath) = 0;
    virtual std::shared_ptr<CollectionReusableView> viewForSupplementaryElement(CollectionView&, const std::string& kind,
                                                                                IndexPath indexPath)
    {
        return nullptr;
    }
};

// Every callback has a default, so a delegate overrides only what it needs; shouldSelectItem
// allows selection unless overridden.
class CollectionViewDelegate : public ScrollViewDelegate, public CollectionViewDelegateFlowLayout {
public:
    virtual bool shouldSelectItem(CollectionView&, IndexPath) { return true; }
    virtual void didSelectItem(CollectionView&, IndexPath) {}
    virtual void didDeselectItem(CollectionView&, IndexPath) {}
    virtual void willDisplayCell(CollectionView&, CollectionViewCell&, IndexPath) {}
};

class CollectionView : public ScrollView {
public:
    using CellFactory = std::function<std::shared_ptr<CollectionViewCell>(const std::string& reuseIdentifier)>;
    using ViewFactory = std::function<std::shared_ptr<CollectionReusableView>(const std::string& reuseIdentifier)>;

    CollectionView(const Rect& frame, CollectionViewFlowLayout layout);
    explicit CollectionView(CollectionViewFlowLayout layout = {});

    CollectionViewFlowLayout& layout() { return m_layout; }
    void setLayout(CollectionViewFlowLayout layout);

    // Returns null once the data source's owner has released it, because only a weak_ptr is kept.
    std::shared_ptr<CollectionViewDataSource> dataSource() const { return m_dataSource.lock(); }
    void setDataSource(std::weak_ptr<CollectionViewDataSource> source) { m_dataSource = std::move(source); }
    std::shared_ptr<CollectionViewDelegate> delegate() const;
    void setDelegate(std::weak_ptr<CollectionViewDelegate> delegate);
    std::shared_ptr<CollectionViewDelegateFlowLayout> flowLayoutDelegate() const;

    void registerCell(const std::string& reuseIdentifier, CellFactory factory);
    template <class T>
    void registerCellClass(const std::string& reuseIdentifier)
    {
        // The factory ignores the identifier it is given and builds T from an empty Rect, so T
        // must be constructible from a Rect.
        registerCell(reuseIdentifier, [](const std::string&) { return std::make_shared<T>(Rect{}); });
    }
    void registerSupplementaryView(const std::string& kind, const std::string& reuseIdentifier, ViewFactory factory);
    std::shared_ptr<CollectionViewCell> dequeueReusableCell(const std::string& reuseIdentifier, IndexPath indexPath);
    std::shared_ptr<CollectionReusableView> dequeueReusableSupplementaryView(const std::string& kind,
                                                                             const std::string& reuseIdentifier,
                                                                             IndexPath indexPath);

    void reloadData();
    int numberOfSections() const;
    int numberOfItems(int section) const;
    std::shared_ptr<CollectionViewCell> cellForItem(IndexPath indexPath);
    std::vector<std::shared_ptr<CollectionViewCell>> visibleCells();
    std::vector<IndexPath> indexPathsForVisibleItems();
    std::optional<IndexPath> indexPathForItem(Point point);
    std::optional<IndexPath> indexPathForCell(const CollectionViewCell& cell) const;
    std::optional<Rect> frameForItem(IndexPath indexPath);
    void scrollToItem(IndexPath indexPath, bool animated);

    bool allowsSelection() const { return m_allowsSelection; }
    void setAllowsSelection(bool allows) { m_allowsSelection = allows; }
    std::vector<IndexPath> indexPathsForSelectedItems() const;
    void selectItem(IndexPath indexPath, bool animated);
    void deselectItem(IndexPath indexPath, bool animated);
    // What a tap on the item does.
    void tapItem(IndexPath indexPath);

    void layoutSubviews() override;
    void touchesBegan(const TouchSet& touches, const Event& event) override;
    void touchesEnded(const TouchSet& touches, const Event& event) override;
    void touchesCancelled(const TouchSet& touches, const Event& event) override;

private:
    void recycle(const std::shared_ptr<CollectionViewCell>& cell);
    void ensureLayout();

    // Owned by value, so the layout() reference stays valid for the view's lifetime.
    CollectionViewFlowLayout m_layout;
    std::weak_ptr<CollectionViewDataSource> m_dataSource;
    // One factory per reuse identifier; as a std::map, registering the same identifier again can
    // replace the earlier entry.
    std::map<std::string, CellFactory> m_cellFactories;
    std::map<std::string, ViewFactory> m_viewFactories;
    // Cells grouped by reuse identifier, each identifier with its own list.
    std::map<std::string, std::vector<std::shared_ptr<CollectionViewCell>>> m_pool;
    // Keyed by IndexPath, so this std::map keeps cells in IndexPath order.
    std::map<IndexPath, std::shared_ptr<CollectionViewCell>> m_visible;
    // Keyed by a (string, section) pair.
    std::map<std::pair<std::string, int>, std::shared_ptr<CollectionReusableView>> m_supplementary;
    bool m_layoutValid = false;
    // Starts at -1 by -1 rather than zero, so even a zero-sized first bounds differs from it.
    Size m_lastSize{-1, -1};
    bool m_allowsSelection = true;
    std::vector<IndexPath> m_selected;
    // Set only while a touch on an item is in progress; empty otherwise.
    std::optional<IndexPath> m_touchItem;
};

using CollectionViewPtr = std::shared_ptr<CollectionView>;

} // namespace host::ui
