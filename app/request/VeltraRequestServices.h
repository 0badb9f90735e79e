#pragma once
// What the request layer and the uploader need from libraries above the core: the status overlays of
// the shared UI, the system alert, the report builder's parameters, the regulatory model number of
// the hardware registry, the log manager's upload and the request fingerprint. Those libraries fill
// the slots at start-up; until they do, each slot has a plain default (the platform's status overlay
// and alert, empty values, no fingerprint). One instance per AppEnvironment.
#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <string>

class VeltraRequestServices {
public:
    // The error overlay with a display time (shared UI's showErrorWithStatus:duration:).
    std::function<void(const std::string& text, double seconds)> showErrorStatus;
    // The progress overlay without text, and its dismissal.
    std::function<void()> showProgress;
    std::function<void()> hideProgress;
    // A system alert with one button that only closes it.
    std::function<void(const std::string& title, const std::string& message, const std::string& button)> showSystemAlert;
    // The report parameters of the report builder ("appTestReport", "codes", "employeeNo", ...).
    std::function<nlohmann::json()> reportParams;
    // The phone's regulatory model number from the hardware registry; empty when it has none.
    std::function<std::string()> regulatoryModelNumber;
    // Uploads the current log file with a hint and a kind; the completion gets the file's URL, or
    // nothing and a message.
    using LogUploadCompletion = std::function<void(std::optional<std::string> url, std::optional<std::string> message)>;
    std::function<void(const std::string& hint, int kind, LogUploadCompletion completion)> uploadLog;
    // The request-fingerprint header fields for a user agent and a full URL.
    std::function<nlohmann::json(const std::string& userAgent, const std::string& url)> requestFingerprint;
    // Switches the proximity monitoring of the device (the report submission turns it off).
    std::function<void(bool enabled)> setProximityMonitoringEnabled;

    VeltraRequestServices();

    // The instance of the current AppEnvironment.
    static VeltraRequestServices& current();
};
