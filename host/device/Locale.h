#pragma once
// The platform's locale as the running application sees it: its preferred languages and the current
// locale's country.
#include <functional>
#include <string>
#include <vector>

namespace host::device {

class Locale {
public:
    Locale() = delete;

    using LanguageList = std::function<std::vector<std::string>()>;

    // The preferred languages, the most preferred first: the application's own "AppleLanguages" (its
    // user defaults) when it holds one, else the phone's list (the system settings'), which phoneList
    // stands for when it is given.
    static std::vector<std::string> preferredLanguages(const LanguageList& phoneList = {});
    // The current locale's country code ("CN"): the region of the phone's system settings.
    static std::string countryCode();
};

} // namespace host::device
