#pragma once
// The request fingerprint that every request of the business's gateway carries once the user agent is
// known. Request monitoring (app/apm, above this library) makes it and installs itself at start-up.
#include <nlohmann/json_fwd.hpp>

#include <string>
#include <string_view>

class VeltraRequestFingerprint {
public:
    static constexpr std::string_view kSeamName = "VeltraRequestFingerprint";
    virtual ~VeltraRequestFingerprint() = default;

    // The header fields (name → text) for a user agent and the request's full URL.
    virtual nlohmann::json headerFields(const std::string& userAgent, const std::string& url) = 0;
};
