/*
 * Answers the platform's locale queries from the application's user defaults and the handset's
 * identity. The language list goes through a fallback chain, while the country comes straight from
 * the phone's region.
 */
#include "host/device/Locale.h"

#include "host/device/Handset.h"
#include "host/foundation/UserDefaults.h"

namespace host::device {

std::vector<std::string> Locale::preferredLanguages(const LanguageList& phoneList)
{
    // Only string entries are kept; a stored array holding none of them falls through to the
    // phone's list, just like a missing one.
    if (auto stored = UserDefaults::standard().arrayForKey("AppleLanguages"); stored && !stored->empty()) {
        std::vector<std::string> languages;
        for (const auto& entry : *stored)
            if (entry.is_string())
                languages.push_back(entry.get<std::string>());
        if (!languages.empty())
            return languages;
    }
    // A given phoneList replaces the identity's list entirely; the identity is then not consulted.
    if (phoneList)
        return phoneList();
    return Handset::current().identity().preferredLanguages;
}

std::string Locale::countryCode() { return Handset::current().identity().region; }

} // namespace host::device
