#include "host/ui/HandsetScreenProvider.h"

#include "host/device/Handset.h"

namespace host::ui {

ScreenMetrics HandsetScreenProvider::metrics() const
{
    auto& handset = host::device::Handset::current();
    auto screen = handset.screen();
    ScreenMetrics m;
    m.size = Size{screen.points.width, screen.points.height};
    m.scale = screen.scale;
    m.statusBarHeight = screen.statusBarHeight;
    m.safeAreaInsets = EdgeInsets{screen.safeAreaTop, screen.safeAreaLeft, screen.safeAreaBottom, screen.safeAreaRight};
    m.idiom = handset.identity().idiom == host::device::Idiom::Pad ? UserInterfaceIdiom::Pad : UserInterfaceIdiom::Phone;
    m.forceTouchAvailable = screen.forceTouch;
    return m;
}

double HandsetScreenProvider::brightness() const { return host::device::Handset::current().brightness(); }

void HandsetScreenProvider::setBrightness(double value) { host::device::Handset::current().setBrightness(value); }

void HandsetScreenProvider::install() { Screen::main().setProvider(std::make_shared<HandsetScreenProvider>()); }

} // namespace host::ui
