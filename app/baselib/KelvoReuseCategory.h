#pragma once
// Reuse of cells and headers by class name, and views from nibs named after their class. Classes are
// named by the class registry (the names the library's lists use); the reuse identifier is the class
// name. A class that has a nib (one registered under its nibName) is made from it, else by the
// registry. What a class is decides how it registers: a table cell for cell reuse, a table
// header-footer view for header-footer reuse, a collection cell as a cell, a class derived from
// KelvoCollectionSectionHeaderView or ...FooterView as a section header or footer; anything else (and
// a name without a class) registers nothing.
#include "host/ui/IndexPath.h"
#include "host/ui/Nib.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace host::ui {
class CollectionReusableView;
class CollectionView;
class TableView;
class TableViewCell;
class View;
} // namespace host::ui

enum class KelvoReusableKind { None, TableCell, TableHeaderFooter, CollectionCell, CollectionHeader, CollectionFooter };

class KelvoReuseCategory {
public:
    KelvoReuseCategory() = delete;

    static std::string reuseIdentifier(std::string_view className) { return std::string(className); }
    static KelvoReusableKind kindOf(std::string_view className);

    // False when the class is neither a cell nor a header-footer view of tables.
    static bool registerToTableView(std::string_view className, host::ui::TableView& tableView);
    // A cell for the class's identifier (the index-path form when one is given); null when none.
    static std::shared_ptr<host::ui::TableViewCell> dequeueForTableView(std::string_view className,
                                                                        host::ui::TableView& tableView,
                                                                        std::optional<host::ui::IndexPath> indexPath = {});
    static std::shared_ptr<host::ui::View> dequeueHeaderFooterForTableView(std::string_view className,
                                                                           host::ui::TableView& tableView);

    static bool registerToCollectionView(std::string_view className, host::ui::CollectionView& collectionView);
    // A cell, or a section header or footer, by the class's kind; null for any other class.
    static std::shared_ptr<host::ui::CollectionReusableView> dequeueReusableViewForCollectionView(
        std::string_view className, host::ui::CollectionView& collectionView, host::ui::IndexPath indexPath);
};

class KelvoNibCategory {
public:
    KelvoNibCategory() = delete;

    // The class name; after its last "." when it has one ("Module.Cell" gives "Cell").
    static std::string nibName(std::string_view className);
    // The nib registered under nibName, null when none is.
    static host::ui::NibPtr nib(std::string_view className);
    // The first top-level view of the nib (named name, or nibName when name is empty) that is an
    // instance of the class or of a subclass; null when there is none.
    static std::shared_ptr<host::ui::View> fromNib(std::string_view className, std::string_view name = {});
    template <class T>
    static std::shared_ptr<T> fromNib(std::string_view className, std::string_view name = {})
    {
        return std::dynamic_pointer_cast<T>(fromNib(className, name));
    }
};
