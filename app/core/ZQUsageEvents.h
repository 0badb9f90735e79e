#pragma once
// The usage-analytics events the inspection record sends (the first-use event of DataManager). Usage
// analytics (app/telemetry, above this library) sends them and installs itself at start-up.
#include <nlohmann/json_fwd.hpp>

#include <string_view>

class ZQUsageEvents {
public:
    static constexpr std::string_view kSeamName = "ZQUsageEvents";
    virtual ~ZQUsageEvents() = default;

    // An event of a kind with its extra properties.
    virtual void track(int kind, const nlohmann::json& properties) = 0;
};
