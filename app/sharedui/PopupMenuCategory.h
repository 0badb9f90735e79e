#pragma once
// The width of a popup menu for its titles.
#include <string>
#include <vector>

class PopupMenuCategory {
public:
    PopupMenuCategory() = delete;

    // The widest title in the menu's default font, plus 45 and (screen scale - 1) x 18, at most 343;
    // 0 for no titles.
    static double getMenuWidth(const std::vector<std::string>& titles);
};
