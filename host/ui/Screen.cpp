/*
 * Screen answers every metrics and brightness query by asking its replaceable ScreenProvider, so
 * values always come from whichever provider is installed, and main() returns the singleton held
 * by the current AppEnvironment.
 */
#include "host/ui/Screen.h"

#include "host/foundation/AppEnvironment.h"

#include <algorithm>

namespace host::ui {

void DefaultScreenProvider::setBrightness(double value) { m_brightness = std::clamp(value, 0.0, 1.0); }

Screen::Screen() : m_provider(std::make_shared<DefaultScreenProvider>()) {}

Screen& Screen::main() { return host::AppEnvironment::current().singleton<Screen>(); }

void Screen::setProvider(std::shared_ptr<ScreenProvider> provider)
{
    // A null provider installs a fresh default instead of leaving m_provider empty, because every
    // accessor dereferences it.
    m_provider = provider ? std::move(provider) : std::make_shared<DefaultScreenProvider>();
}

Rect Screen::bounds() const
{
    auto m = metrics();
    return {0, 0, m.size.width, m.size.height};
}

// Clamped here as well as in the default provider, so a custom provider also only receives values
// in 0...1.
void Screen::setBrightness(double value) { m_provider->setBrightness(std::clamp(value, 0.0, 1.0)); }

bool Screen::isDeadAt(Point point) const
{
    for (const Rect& zone : metrics().deadZones)
        if (zone.contains(point))
            return true;
    return false;
}

Size Screen::currentModeSize() const
{
    const ScreenMetrics m = metrics();
    if (m.currentMode.width > 0 && m.currentMode.height > 0)
        return m.currentMode;
    // An empty current mode falls back to points times scale: 375 x 667 at scale 2 gives 750 x
    // 1334.
    return Size{m.size.width * m.scale, m.size.height * m.scale};
}

} // namespace host::ui
