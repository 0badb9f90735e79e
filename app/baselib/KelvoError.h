#pragma once
// Errors in the platform's manner (a domain, a code and a dictionary of user information) and the
// base library's own error, which carries a message and any data for the screen that shows it.
#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

// User-information keys of the platform's errors.
inline constexpr std::string_view kErrorFailureReasonKey = "NSLocalizedFailureReason";
inline constexpr std::string_view kErrorRecoveryOptionsKey = "NSLocalizedRecoveryOptions";

struct PlatformError {
    std::string domain;
    long long code = 0;
    nlohmann::json userInfo = nlohmann::json::object();

    virtual ~PlatformError() = default;
};

class KelvoError : public PlatformError {
public:
    static constexpr std::string_view kDomain = "KelvoErrorDomain";

    // initWithMessage: the failure reason is the message, or "" without one.
    explicit KelvoError(std::optional<std::string> message);
    // initWithMessage:data: the recovery options are the data, or "" without any.
    KelvoError(std::optional<std::string> message, nlohmann::json data);

    const std::optional<std::string>& message() const { return m_message; }
    const nlohmann::json& data() const { return m_data; }

private:
    std::optional<std::string> m_message;
    nlohmann::json m_data;
};

// A KelvoError's message; for any other error the text under the failure-reason key.
std::optional<std::string> kelvo_message(const PlatformError& error);
// A KelvoError's data; for any other error the value under the recovery-options key (null without).
nlohmann::json kelvo_data(const PlatformError& error);
