#pragma once
// The base library's navigation bar adjustments: the bar colour, the alpha of the bar's background and
// of its content (title and items), and a vertical shift.
#include "host/graphics/Color.h"

#include <optional>

namespace host::ui {
class NavigationBar;
}

class KelvoNavigationBarCategory {
public:
    KelvoNavigationBarCategory() = delete;

    // The colour of the bar's background (its bar tint).
    static void zq_setBackgroundColor(host::ui::NavigationBar& bar, std::optional<host::ui::Color> color);
    static void zq_setBackgroundAlpha(host::ui::NavigationBar& bar, double alpha);
    static void zq_setTranslationY(host::ui::NavigationBar& bar, double distance);
    // The alpha of the title and the items.
    static void zq_setElementsAlpha(host::ui::NavigationBar& bar, double alpha);
};

// The main screen's measures.
class KelvoScreenCategory {
public:
    KelvoScreenCategory() = delete;
    static double width();
    static double height();
    static double scale();
};
