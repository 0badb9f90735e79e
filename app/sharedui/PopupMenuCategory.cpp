#include "app/sharedui/PopupMenuCategory.h"

#include "host/ui/Label.h"
#include "host/ui/PopupMenu.h"
#include "host/ui/Screen.h"

#include <algorithm>

using namespace host::ui;

// Measures each title as a single line in the menu's default font and returns the widest, padded
// and capped at the menu's largest width.
double PopupMenuCategory::getMenuWidth(const std::vector<std::string>& titles)
{
    // The padding grows with the screen scale: 45 at scale 1, 63 at 2 and 81 at 3.
    const double extra = 45 + (Screen::main().scale() - 1) * 18;
    double width = 0;
    Label label;
    label.setFont(Font::system(PopupMenu::kDefaultFontSize));
    for (const auto& title : titles) {
        label.setText(title);
        // The unbounded width keeps each title on one line, so the width measured is the full
        // title width.
        Size fit = label.sizeThatFits({kGreatestFiniteMagnitude, PopupMenu::kDefaultItemHeight});
        width = std::max(width, fit.width + extra);
    }
    return std::min(width, PopupMenu::kMaxWidth);
}
