#pragma once
// The fonts installed on the simulated phone (the profile's list); they change only through profile changes.
#include "host/device/HandsetProfile.h"
#include "host/foundation/Guarded.h"

#include <string>
#include <vector>

namespace host::device {

class HandsetFonts {
public:
    explicit HandsetFonts(const HandsetProfile& profile) : m_names(profile.fonts) {}

    std::vector<std::string> names() const { return m_names.get(); }

    void store(HandsetProfile& into) const { into.fonts = m_names.get(); }
    ErrorOr<void> overlay(const nlohmann::json& patch);

private:
    Guarded<std::vector<std::string>> m_names;
};

} // namespace host::device
