#pragma once
// The station report that the station's finish command (10008) files: its body and its request. The
// report builder (app/identity, above this library) makes both and installs itself at start-up.
#include <nlohmann/json_fwd.hpp>

#include <functional>
#include <string_view>

class ZQStationReports {
public:
    static constexpr std::string_view kSeamName = "ZQStationReports";
    // (the request succeeded, the reply was accepted)
    using Done = std::function<void(bool succeeded, bool saved)>;
    virtual ~ZQStationReports() = default;

    // TestReport.aiReport: the station report's body, to which the caller adds keys.
    virtual nlohmann::json aiReport() = 0;
    // AIReportApi started with the body; done runs on the main thread when the request ends.
    virtual void sendAiReport(const nlohmann::json& body, Done done) = 0;
};
