#pragma once
// The main screen's metrics: size in points, scale, status-bar height, safe-area insets, idiom, force
// touch and brightness. The simulated handset installs a provider with its profile's values; until one
// is installed a default phone is used (375 x 667 points at scale 2, 20-point status bar).
#include "host/graphics/Geometry.h"

#include <memory>
#include <vector>

namespace host::ui {

enum class UserInterfaceIdiom { Unspecified = -1, Phone = 0, Pad = 1 };

struct ScreenMetrics {
    Size size{375, 667};
    double scale = 2;
    double statusBarHeight = 20;
    // Insets of the screen's edges that bars, the sensor housing and the home indicator cover.
    EdgeInsets safeAreaInsets{20, 0, 0, 0};
    UserInterfaceIdiom idiom = UserInterfaceIdiom::Phone;
    bool forceTouchAvailable = false;
    double maximumPossibleForce = 20.0 / 3.0;
    // The screen's current mode in pixels; empty means the size at the scale.
    Size currentMode{0, 0};
    // Areas of the digitiser that feel no finger (the test fingers skip them).
    std::vector<Rect> deadZones;
    bool operator==(const ScreenMetrics&) const = default;
};

class ScreenProvider {
public:
    virtual ~ScreenProvider() = default;
    virtual ScreenMetrics metrics() const = 0;
    virtual double brightness() const = 0;
    virtual void setBrightness(double value) = 0;
};

// The provider used until the handset installs its own: fixed metrics, brightness kept in memory.
class DefaultScreenProvider : public ScreenProvider {
public:
    explicit DefaultScreenProvider(ScreenMetrics metrics = {}) : m_metrics(metrics) {}
    ScreenMetrics metrics() const override { return m_metrics; }
    double brightness() const override { return m_brightness; }
    void setBrightness(double value) override;
    void setMetrics(const ScreenMetrics& metrics) { m_metrics = metrics; }

private:
    ScreenMetrics m_metrics;
    double m_brightness = 0.5;
};

class Screen {
public:
    Screen();

    // The main screen of the current AppEnvironment.
    static Screen& main();

    void setProvider(std::shared_ptr<ScreenProvider> provider);
    const std::shared_ptr<ScreenProvider>& provider() const { return m_provider; }

    ScreenMetrics metrics() const { return m_provider->metrics(); }
    Rect bounds() const;
    double width() const { return metrics().size.width; }
    double height() const { return metrics().size.height; }
    double scale() const { return metrics().scale; }
    double statusBarHeight() const { return metrics().statusBarHeight; }
    EdgeInsets safeAreaInsets() const { return metrics().safeAreaInsets; }
    UserInterfaceIdiom idiom() const { return metrics().idiom; }
    // The current mode's size in pixels (the screens that tell phones without a Home key apart read it).
    Size currentModeSize() const;
    // Whether the point (screen points) lies in a dead zone of the digitiser.
    bool isDeadAt(Point point) const;
    // Brightness 0...1 (values outside are clamped).
    double brightness() const { return m_provider->brightness(); }
    void setBrightness(double value);

private:
    std::shared_ptr<ScreenProvider> m_provider;
};

} // namespace host::ui
