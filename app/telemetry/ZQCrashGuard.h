#pragma once
// The crash guard: an exception that escapes a task of a run loop is caught at the task's boundary,
// logged, announced with kZQCrashGuardNotification (user info: "errorName", "errorReason",
// "errorPlace", "defaultToDo") and the loop keeps running.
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
    // Class names whose unimplemented messages are guarded; kept for the record ("NSString",
    // "NSDictionary" at start-up).
    static void setupNoneSelClassStringsArr(std::vector<std::string> classNames);
    static std::vector<std::string> noneSelClassStrings();
};
