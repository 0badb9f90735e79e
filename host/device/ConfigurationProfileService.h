#pragma once
// The phone's configuration-profile service, as far as a profile of type "Profile Service" needs it:
// the phone fetches the profile from the address the application opened, answers with the device
// attributes the profile asks for (those the phone has) as a property list signed as PKCS#7, posts it
// to the profile's "URL" and reads the redirect it gets back, which the platform then opens. Only
// loopback addresses are fetched or posted to.
#include "host/foundation/ErrorOr.h"

#include <optional>
#include <string>
#include <string_view>

namespace host::device {

struct ProfileServiceIdentity {
    std::optional<std::string> udid;
    std::optional<std::string> imei;
    std::optional<std::string> serial;
};

class ConfigurationProfileService {
public:
    // An http address on 127.0.0.1 or localhost whose path ends in ".mobileconfig".
    static bool isProfileAddress(std::string_view url);
    // The whole exchange, blocking (run it off the main thread): the "Location" of the post's 301.
    static ErrorOr<std::string> exchange(std::string_view profileUrl, const ProfileServiceIdentity& identity);
    // The attribute property list (XML) of the attributes asked for that the phone has.
    static std::string attributesPlist(const std::vector<std::string>& asked, const ProfileServiceIdentity& identity);
    // An IMEI as the phone reports it to a profile service: "35 678910 451234 5" (2, 6, 6, 1).
    static std::string spacedImei(std::string_view imei);
};

} // namespace host::device
