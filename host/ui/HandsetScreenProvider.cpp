/*
 * Adapts the current simulated handset to the screen-provider interface. metrics copies the
 * handset's screen description field by field, brightness reads and writes go straight to the
 * handset, and install gives the main screen a new instance of this provider.
 */
#include "host/ui/HandsetScreenProvider.h"

#include "host/device/Handset.h"

namespace host::ui {

ScreenMetrics HandsetScreenProvider::metrics() const
{
    // The handset is looked up on every call, so metrics follow whichever handset is current at
    // the time.
    auto& handset = host::device::Handset::current();
    auto screen = handset.screen();
    ScreenMetrics m;
    m.size = Size{screen.points.width, screen.points.height};
    m.scale = screen.scale;
    m.statusBarHeight = screen.statusBarHeight;
    m.safeAreaInsets = EdgeInsets{screen.safeAreaTop, screen.safeAreaLeft, screen.safeAreaBottom, screen.safeAreaRight};
    // Every idiom other than Pad maps to Phone.
    m.idiom = handset.identity().idiom == host::device::Idiom::Pad ? UserInterfaceIdiom::Pad : UserInterfaceIdiom::Phone;
    m.forceTouchAvailable = screen.forceTouch;
    m.currentMode = Size{screen.currentMode.width, screen.currentMode.height};
    for (const auto& zone : screen.deadZones)
        m.deadZones.push_back(Rect{zone[0], zone[1], zone[2], zone[3]});
    return m;
}

double HandsetScreenProvider::brightness() const { return host::device::Handset::current().brightness(); }

void HandsetScreenProvider::setBrightness(double value) { host::device::Handset::current().setBrightness(value); }

void HandsetScreenProvider::install() { Screen::main().setProvider(std::make_shared<HandsetScreenProvider>()); }

} // namespace host::ui
