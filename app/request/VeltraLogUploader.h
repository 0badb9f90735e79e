#pragma once
// The log upload the start-up chain asks for when the channel's configuration is invalid. The log
// manager (app/telemetry, above this library) does it and installs itself at start-up.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

class VeltraLogUploader {
public:
    static constexpr std::string_view kSeamName = "VeltraLogUploader";
    // The file's URL, or nothing and a message.
    using Completion = std::function<void(std::optional<std::string> url, std::optional<std::string> message)>;
    virtual ~VeltraLogUploader() = default;

    // Uploads the current log file announced with a hint and a kind; completion runs on the main thread.
    virtual void uploadLog(const std::string& hint, int kind, Completion completion) = 0;
};
