/*
 * Each bar adjustment forwards one value to the navigation bar or to its background or content
 * view. The screen measures read the main screen on every call.
 */
#include "app/baselib/KelvoNavigationBarCategory.h"

#include "host/ui/NavigationBar.h"
#include "host/ui/Screen.h"

void KelvoNavigationBarCategory::zq_setBackgroundColor(host::ui::NavigationBar& bar, std::optional<host::ui::Color> color)
{
    bar.setBarTintColor(color);
}

void KelvoNavigationBarCategory::zq_setBackgroundAlpha(host::ui::NavigationBar& bar, double alpha)
{
    bar.backgroundView()->setAlpha(alpha);
}

void KelvoNavigationBarCategory::zq_setTranslationY(host::ui::NavigationBar& bar, double distance)
{
    // Replaces the whole transform, so any earlier transform on the bar is dropped; a distance of
    // 0 gives the identity.
    bar.setTransform(host::ui::AffineTransform::translation(0, distance));
}

void KelvoNavigationBarCategory::zq_setElementsAlpha(host::ui::NavigationBar& bar, double alpha)
{
    bar.contentView()->setAlpha(alpha);
}

double KelvoScreenCategory::width() { return host::ui::Screen::main().width(); }
double KelvoScreenCategory::height() { return host::ui::Screen::main().height(); }
double KelvoScreenCategory::scale() { return host::ui::Screen::main().scale(); }
