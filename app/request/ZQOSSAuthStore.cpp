/*
 * Reads and writes the cached object-storage credential data in the encrypted settings, moving an
 * old plain-settings copy across on read.
 */
#include "app/request/ZQOSSAuthStore.h"

#include "app/core/Util.h"
#include "app/request/ZQOSSAuthModel.h"
#include "host/foundation/Log.h"

#include <nlohmann/json.hpp>

std::optional<nlohmann::json> ZQOSSAuthStore::cachedAuthData()
{
    // The encrypted entry takes precedence; the plain settings are only looked at when it is
    // absent.
    if (auto stored = Util::deDictionaryForKey(kOSSAuthDataKey))
        return stored;
    // Earlier versions kept the credentials in the plain settings: move them once, leave no copy.
    if (!Util::hasKeyInUserDefaults(kOSSAuthDataKey))
        return std::nullopt;
    auto plain = Util::dicForKey(kOSSAuthDataKey);
    // The plain entry is removed before its type is checked, so a non-object entry is dropped, not
    // moved.
    Util::removeValueForKey(kOSSAuthDataKey);
    if (!plain || !plain->is_object())
        return std::nullopt;
    Util::enSaveForKeyWithDictionary(kOSSAuthDataKey, *plain);
    LOG_INFO("OSS credentials moved into the encrypted store");
    return plain;
}

void ZQOSSAuthStore::cacheAuthData(const std::optional<nlohmann::json>& data)
{
    // After the encrypted write, any plain copy under the same key is removed, so stale plain
    // credentials do not stay behind.
    Util::enSaveForKeyWithDictionary(kOSSAuthDataKey, data);
    Util::removeValueForKey(kOSSAuthDataKey);
}
