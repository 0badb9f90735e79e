/*
 * Keeps the profile's font names under a lock; overlay swaps in the patched list only when the
 * patch applies.
 */
#include "host/device/HandsetFonts.h"

#include "host/device/HandsetFacility.h"

namespace host::device {

ErrorOr<void> HandsetFonts::overlay(const nlohmann::json& patch)
{
    return overlayPart(
        m_names, patch, [](const auto& names, HandsetProfile& p) { p.fonts = names; },
        [](const HandsetProfile& p, auto& names) { names = p.fonts; });
}

} // namespace host::device
