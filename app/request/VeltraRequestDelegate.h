#pragma once
// The receiver of the start-up chain's outcome (the start-up screen). Every call comes on the main
// queue, asynchronously.
#include <cstdint>
#include <string>

// The start-up chain's failure codes, as reqErrorCode holds them when it reports. Transport failures
// report the HTTP status of the response (0 when none came); rejected replies of the version-info and
// app-code steps report the reply's own code.
namespace InitDataErrorCode {
inline constexpr std::int64_t kNone = -1;
inline constexpr std::int64_t kTraceIdMissing = 22;            // "TraceID 未获取"
inline constexpr std::int64_t kModelNotConfigured = 100001;    // the model match's code 100001
inline constexpr std::int64_t kModelNotSupported = 100009;     // any other rejected model match
inline constexpr std::int64_t kChannelNotSupported = 100011;   // a business code of the version info
inline constexpr std::int64_t kNeedsAuthorization = 100012;    // operator QR authorisation needed
inline constexpr std::int64_t kNeedsPrecheck = 100013;         // the pre-check questionnaire comes first
inline constexpr std::int64_t kPrecheckRequired = 100014;      // the model match asks for the pre-check
inline constexpr std::int64_t kChannelParamsInvalid = 1000113; // seven digits
inline constexpr std::int64_t kModelMatchBusy = 9999;
} // namespace InitDataErrorCode

class VeltraRequestDelegate {
public:
    virtual ~VeltraRequestDelegate() = default;
    // Every step is done.
    virtual void mainRequestFinished() = 0;
    // The model match succeeded (comes before the app-code step starts).
    virtual void matchByRulesFinished() = 0;
    // The chain stopped with a code and a reason (an empty reason stands for none).
    virtual void requestFailed(std::int64_t code, const std::string& reason) = 0;
};
