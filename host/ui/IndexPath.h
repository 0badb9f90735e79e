#pragma once
// The place of a row (table) or item (collection) in a sectioned list.
#include <compare>
#include <string>

namespace host::ui {

struct IndexPath {
    int section = 0;
    int row = 0;

    int item() const { return row; }
    static IndexPath forRow(int row, int section) { return {section, row}; }
    static IndexPath forItem(int item, int section) { return {section, item}; }
    auto operator<=>(const IndexPath&) const = default;
    std::string description() const { return "{" + std::to_string(section) + ", " + std::to_string(row) + "}"; }
};

} // namespace host::ui
