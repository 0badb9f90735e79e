#pragma once
// The flow layout of a collection view: items in lines (rows when scrolling vertically), as many per
// line as fit with at least the minimum inter-item spacing; the spare room of a full line is shared out
// between its items, a line's items are centred on each other across the line, and each section has
// insets and an optional header and footer.
#include "host/graphics/Geometry.h"
#include "host/ui/IndexPath.h"

#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace host::ui {

class CollectionView;

enum class ScrollDirection { Vertical = 0, Horizontal = 1 };

class CollectionViewDelegateFlowLayout {
public:
    virtual ~CollectionViewDelegateFlowLayout() = default;
    virtual std::optional<Size> sizeForItem(CollectionView&, IndexPath) { return std::nullopt; }
    virtual std::optional<EdgeInsets> insetForSection(CollectionView&, int section) { return std::nullopt; }
    virtual std::optional<double> minimumLineSpacingForSection(CollectionView&, int section) { return std::nullopt; }
    virtual std::optional<double> minimumInteritemSpacingForSection(CollectionView&, int section) { return std::nullopt; }
    virtual std::optional<Size> referenceSizeForHeader(CollectionView&, int section) { return std::nullopt; }
    virtual std::optional<Size> referenceSizeForFooter(CollectionView&, int section) { return std::nullopt; }
};

class CollectionViewFlowLayout {
public:
    Size itemSize{50, 50};
    double minimumLineSpacing = 10;
    double minimumInteritemSpacing = 10;
    EdgeInsets sectionInset;
    ScrollDirection scrollDirection = ScrollDirection::Vertical;
    Size headerReferenceSize;
    Size footerReferenceSize;

    struct Attributes {
        Rect frame;
    };

    // Computes every frame for the collection view's current content and width.
    void prepare(CollectionView& view);
    Size contentSize() const { return m_contentSize; }
    const std::map<IndexPath, Rect>& itemFrames() const { return m_items; }
    std::optional<Rect> frameForItem(IndexPath indexPath) const;
    std::optional<Rect> frameForHeader(int section) const;
    std::optional<Rect> frameForFooter(int section) const;

private:
    std::map<IndexPath, Rect> m_items;
    std::map<int, Rect> m_headers;
    std::map<int, Rect> m_footers;
    Size m_contentSize;
};

} // namespace host::ui
