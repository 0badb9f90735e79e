// Handset profiles as a user may hand them to the program: any text is either a profile or a clear
// error; a profile that loads can be overlaid with the same text again.
#include "host/device/HandsetProfile.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto profile = host::device::HandsetProfile::parse(text);
    if (profile.ok())
        (void)profile->overlay(text);
    else
        (void)profile.error().reason.size();
    return 0;
}
