/*
 * Keeps the phone's screen description and brightness in one guarded state, so every getter reads
 * a snapshot taken under the lock. Each brightness setting is normalised and appended to a
 * history. store and overlay move only the screen description to and from a profile, and leave the
 * history untouched.
 */
#include "host/device/HandsetDisplay.h"

#include "host/device/HandsetFacility.h"

#include <algorithm>
#include <cmath>

namespace host::device {

HandsetDisplay::HandsetDisplay(const HandsetProfile& profile) : m_state(State{profile.screen, {}}) {}

Screen HandsetDisplay::screen() const
{
    return m_state.with([](const State& s) { return s.screen; });
}

Size HandsetDisplay::points() const
{
    return m_state.with([](const State& s) { return s.screen.points; });
}

double HandsetDisplay::scale() const
{
    return m_state.with([](const State& s) { return s.screen.scale; });
}

Size HandsetDisplay::nativePixels() const
{
    return m_state.with([](const State& s) { return s.screen.nativePixels; });
}

double HandsetDisplay::brightness() const
{
    return m_state.with([](const State& s) { return s.screen.brightness; });
}

void HandsetDisplay::setBrightness(double value)
{
    // NaN becomes 0 before clamping because every comparison with NaN is false, so std::clamp
    // alone would pass it through; 1.7 becomes 1.0 and -0.2 becomes 0.0.
    if (std::isnan(value))
        value = 0;
    value = std::clamp(value, 0.0, 1.0);
    // Value and history change under one lock, and every call appends, even one that repeats the
    // current brightness.
    m_state.with([value](State& s) {
        s.screen.brightness = value;
        s.brightnessHistory.push_back(value);
    });
}

std::vector<double> HandsetDisplay::brightnessHistory() const
{
    return m_state.with([](const State& s) { return s.brightnessHistory; });
}

void HandsetDisplay::store(HandsetProfile& into) const { into.screen = screen(); }

ErrorOr<void> HandsetDisplay::overlay(const nlohmann::json& patch)
{
    return overlayPart(
        m_state, patch, [](const State& s, HandsetProfile& p) { p.screen = s.screen; },
        [](const HandsetProfile& p, State& s) { s.screen = p.screen; });
}

} // namespace host::device
