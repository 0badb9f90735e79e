#pragma once
// What the station link uses of services that live in libraries above it (the permission helper of
// the shell, the report builder and its request, the log manager). Those libraries install their
// parts at start-up; a part that is not installed answers as a missing service: no permission
// prompt (the count comes from the phone's permission states), a report request that fails, a log
// upload that is only logged.
#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <string>

class ZQStationServices {
public:
    // (address of the uploaded file, or nothing and an error text)
    using UploadDone = std::function<void(const std::optional<std::string>& url, const std::optional<std::string>& error)>;

    // ZQAuthManager.unauthorizedCount and requestAuthWithCompletion:.
    std::function<int()> unauthorizedCount;
    std::function<void()> requestAuth;
    // TestReport.aiReport: the station report's body, to which the caller adds keys.
    std::function<nlohmann::json()> aiReport;
    // AIReportApi started with the body: done(the request succeeded, saveResult).
    std::function<void(const nlohmann::json& body, std::function<void(bool succeeded, bool saved)> done)> sendAiReport;
    // ZQLogManager.uploadWithAiReportId:complete: and uploadWithSerialNo:complete:.
    std::function<void(const std::string& reportId, UploadDone done)> uploadWithAiReportId;
    std::function<void(const std::string& serialNo, UploadDone done)> uploadWithSerialNo;

    // The services of the current AppEnvironment.
    static ZQStationServices& current();

    // The number of camera, microphone and location permissions not granted: the installed part,
    // else read from the phone.
    int permissionsNotGranted() const;
};

// Station values that end up in names and paths (serial numbers, report ids) keep only letters,
// digits, "_" and "-".
std::string stationSafeName(std::string_view text);
