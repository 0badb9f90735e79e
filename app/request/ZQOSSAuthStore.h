#pragma once
// The cache of the object storage's temporary credentials: the last credential reply's "data" under
// "ZQ_OSS_Auth_Data". It carries an access key secret and a security token, so it lives in the
// encrypted settings store like the other secrets, never in the plain settings.
#include <nlohmann/json_fwd.hpp>

#include <optional>

class ZQOSSAuthStore {
public:
    ZQOSSAuthStore() = delete;

    // The cached "data"; nil when none is cached. An entry that an earlier version left in the plain
    // settings is moved into the encrypted store on this first read (and removed there).
    static std::optional<nlohmann::json> cachedAuthData();
    // Replaces the cache; nil clears it.
    static void cacheAuthData(const std::optional<nlohmann::json>& data);
};
