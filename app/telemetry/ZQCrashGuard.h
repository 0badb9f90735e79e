#pragma once
// The crash guard: the misuse of texts and collections that escapes a task of a run loop is caught at
// the task's boundary, logged, announced with kZQCrashGuardNotification (user info: "errorName",
// "errorReason", "errorPlace", "defaultToDo") and the loop keeps running. What it guards:
//   - an index or key out of range (std::out_of_range, nlohmann::json::out_of_range: at(), substr()),
//   - an invalid access to a collection (nlohmann::json::invalid_iterator),
//   - a message the receiver does not implement, for the registered classes: "NSString" and
//     "NSDictionary" stand for the JSON values (a dictionary read as a text, a text asked for a key:
//     nlohmann::json::type_error).
// Every other exception is left to the crash path: it leaves the run loop, the uncaught-exception
// handler logs it and sets "isCrashed", and the next launch uploads the log.
#include <exception>
#include <string>
#include <string_view>
#include <vector>

inline constexpr std::string_view kZQCrashGuardNotification = "ZQCrashGuardNotification";

class ZQCrashGuard {
public:
    // Switches the guard on (for all its protections) or off.
    static void makeAllEffective();
    static void disable();
    static bool isEffective();
    // Class names whose unimplemented messages are guarded ("NSString", "NSDictionary" at start-up).
    static void setupNoneSelClassStringsArr(std::vector<std::string> classNames);
    static std::vector<std::string> noneSelClassStrings();
    // Whether the guard keeps the loop running after this exception (see above).
    static bool guards(const std::exception_ptr& exception);
};
