/*
 * Registers and dequeues table and collection reusables by class name, with the class name as the
 * reuse identifier. kindOf creates a throwaway instance through the class registry and classifies
 * it by dynamic casts. The register functions use that kind to pick the registration call. Each
 * installs a factory that builds the class from its nib when one exists, and otherwise from the
 * registry. The collection dequeue asks kindOf again to choose between the cell and supplementary
 * paths. The nib helpers name a nib after the part of the class name that follows its last dot.
 */
#include "app/baselib/KelvoReuseCategory.h"

#include "app/baselib/KelvoCollectionSectionHeaderView.h"
#include "host/foundation/ClassRegistry.h"
#include "host/foundation/Log.h"
#include "host/ui/CollectionView.h"
#include "host/ui/TableView.h"
#include "host/ui/TableViewHeaderFooterView.h"

using namespace host::ui;

namespace {

// A new view of the class: from its nib when it has one, else from the registry.
template <class V>
std::shared_ptr<V> makeView(const std::string& className)
{
    // The nib check comes first. When the nib yields no view castable to V, the result is null and
    // the registry is not tried.
    if (KelvoNibCategory::nib(className))
        return std::dynamic_pointer_cast<V>(KelvoNibCategory::fromNib(className));
    return host::ClassRegistry::shared().create<V>(className);
}

} // namespace

KelvoReusableKind KelvoReuseCategory::kindOf(std::string_view className)
{
    // Every call constructs a full instance only to classify it, so the class's constructor runs
    // each time. A name the registry cannot create gives None.
    auto probe = host::ClassRegistry::shared().create(std::string(className));
    if (!probe)
        return KelvoReusableKind::None;
    // The checks run in this order and the first match wins. A class deriving from more than one
    // of these bases takes the earliest kind listed.
    if (dynamic_cast<TableViewCell*>(probe.get()))
        return KelvoReusableKind::TableCell;
    if (dynamic_cast<TableViewHeaderFooterView*>(probe.get()))
        return KelvoReusableKind::TableHeaderFooter;
    if (dynamic_cast<CollectionViewCell*>(probe.get()))
        return KelvoReusableKind::CollectionCell;
    if (dynamic_cast<KelvoCollectionSectionHeaderView*>(probe.get()))
        return KelvoReusableKind::CollectionHeader;
    if (dynamic_cast<KelvoCollectionSectionFooterView*>(probe.get()))
        return KelvoReusableKind::CollectionFooter;
    return KelvoReusableKind::None;
}

bool KelvoReuseCategory::registerToTableView(std::string_view className, TableView& tableView)
{
    // The name is copied into a string so the factory lambdas own it after the caller's
    // string_view storage is gone.
    const std::string name(className);
    switch (kindOf(name)) {
    case KelvoReusableKind::TableCell:
        // The factory ignores the identifier it is called with and always builds the captured
        // class.
        tableView.registerCell(reuseIdentifier(name), [name](const std::string&) { return makeView<TableViewCell>(name); });
        return true;
    case KelvoReusableKind::TableHeaderFooter:
        tableView.registerHeaderFooter(reuseIdentifier(name), [name](const std::string&) {
            // The header-footer factory must return a plain View, so the subclass pointer is
            // upcast.
            return std::static_pointer_cast<View>(makeView<TableViewHeaderFooterView>(name));
        });
        return true;
    default:
        return false;
    }
}

std::shared_ptr<TableViewCell> KelvoReuseCategory::dequeueForTableView(std::string_view className, TableView& tableView,
                                                                       std::optional<IndexPath> indexPath)
{
    const std::string id = reuseIdentifier(className);
    return indexPath ? tableView.dequeueReusableCell(id, *indexPath) : tableView.dequeueReusableCell(id);
}

std::shared_ptr<View> KelvoReuseCategory::dequeueHeaderFooterForTableView(std::string_view className, TableView& tableView)
{
    // Unlike the collection form, the kind is not checked here; the identifier alone decides what
    // the table returns.
    return tableView.dequeueReusableHeaderFooterView(reuseIdentifier(className));
}

bool KelvoReuseCategory::registerToCollectionView(std::string_view className, CollectionView& collectionView)
{
    const std::string name(className);
    const std::string id = reuseIdentifier(name);
    // One factory serves both header and footer registration and builds the captured class as a
    // plain reusable view.
    auto supplementary = [name](const std::string&) { return makeView<CollectionReusableView>(name); };
    switch (kindOf(name)) {
    case KelvoReusableKind::CollectionCell:
        collectionView.registerCell(id, [name](const std::string&) { return makeView<CollectionViewCell>(name); });
        return true;
    case KelvoReusableKind::CollectionHeader:
        collectionView.registerSupplementaryView(kCollectionElementKindSectionHeader, id, supplementary);
        return true;
    case KelvoReusableKind::CollectionFooter:
        collectionView.registerSupplementaryView(kCollectionElementKindSectionFooter, id, supplementary);
        return true;
    default:
        return false;
    }
}

std::shared_ptr<CollectionReusableView> KelvoReuseCategory::dequeueReusableViewForCollectionView(
    std::string_view className, CollectionView& collectionView, IndexPath indexPath)
{
    const std::string id = reuseIdentifier(className);
    // kindOf constructs a probe instance on every dequeue, so each call makes one extra object of
    // the class besides the dequeued view.
    switch (kindOf(className)) {
    case KelvoReusableKind::CollectionCell:
        return collectionView.dequeueReusableCell(id, indexPath);
    case KelvoReusableKind::CollectionHeader:
        return collectionView.dequeueReusableSupplementaryView(kCollectionElementKindSectionHeader, id, indexPath);
    case KelvoReusableKind::CollectionFooter:
        return collectionView.dequeueReusableSupplementaryView(kCollectionElementKindSectionFooter, id, indexPath);
    default:
        return nullptr;
    }
}

std::string KelvoNibCategory::nibName(std::string_view className)
{
    // rfind finds the last dot, so "A.B.Cell" gives "Cell" and "Cell" stays as it is.
    auto dot = className.rfind('.');
    return std::string(dot == std::string_view::npos ? className : className.substr(dot + 1));
}

NibPtr KelvoNibCategory::nib(std::string_view className) { return Nib::nibWithName(nibName(className)); }

std::shared_ptr<View> KelvoNibCategory::fromNib(std::string_view className, std::string_view name)
{
    // A non-empty name overrides the nib name derived from the class.
    const std::string nibToLoad = name.empty() ? nibName(className) : std::string(name);
    auto loaded = Nib::nibWithName(nibToLoad);
    if (!loaded)
        return nullptr;
    const std::string cls(className);
    // The nib is instantiated without an owner. Top-level views are scanned in order, null ones
    // are skipped, and the first of the class or a subclass is returned.
    for (auto& view : loaded->instantiate(nullptr))
        if (view && host::ClassRegistry::shared().isKindOfClass(*view, cls))
            return view;
    return nullptr;
}
